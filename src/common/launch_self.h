#pragma once
// Starting the program again as a child process.
#include <string>

namespace quillmoor {

// Starts this executable with the arguments (for example "/s /pending") and
// does not wait for it; failures are logged.
bool launchSelf(const std::wstring& arguments);

}  // namespace quillmoor

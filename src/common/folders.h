#pragma once
// The program's folders and the path of its own executable.
#include <string>

namespace quillmoor {

// %LOCALAPPDATA%\Quillmoor, created when missing; "." when the known folder
// cannot be obtained.
std::wstring appDataFolder();
// The Pictures folder (or appDataFolder) followed by "\Quillmoor", created when missing.
std::wstring picturesFolder();
// Full path of the running executable, cut at 520 characters.
std::wstring modulePath();

}  // namespace quillmoor

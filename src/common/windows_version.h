#pragma once
// The Windows version as people name it, from the numbers the system reports.
#include <cstdint>
#include <string>

namespace quillmoor {

// "Windows 7 6.1 build 7601.0", "Windows 11 10.0 build 22631.4602": the name
// that major and minor number (and, for 10.0, the build) stand for, then the
// numbers themselves; numbers without a name give "Windows 5.2 build …".
std::wstring formatWindowsVersion(uint32_t major, uint32_t minor, uint32_t build, uint32_t revision);

}  // namespace quillmoor

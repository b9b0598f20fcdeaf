#pragma once
// Texts that describe the system: error codes and the Windows version.
#include <cstdint>
#include <string>

namespace quillmoor {

// The system's message for the code without its line break, then " (code)".
std::wstring systemErrorText(uint32_t code);
// "Windows 11 10.0 build 22631.4602": the running system's version and revision.
std::wstring windowsVersionText();
// The same text for given numbers; builds from 22000 on are Windows 11.
std::wstring formatWindowsVersion(uint32_t major, uint32_t minor, uint32_t build, uint32_t revision);

}  // namespace quillmoor

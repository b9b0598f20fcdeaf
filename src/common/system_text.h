#pragma once
// Texts that describe the system: error codes and the Windows version.
#include <cstdint>
#include <string>

namespace quillmoor {

// The system's message for the code without its line break, then " (code)".
std::wstring systemErrorText(uint32_t code);
// "Windows 11 10.0 build 22631.4602": the running system's version and revision
// (formatWindowsVersion).
std::wstring windowsVersionText();

}  // namespace quillmoor

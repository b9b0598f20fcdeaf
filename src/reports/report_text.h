#pragma once
// Text helpers of the reports.
#include <string>
#include <string_view>

namespace quillmoor {

// Every line feed preceded by a carriage return, for the edit control and the
// clipboard; files keep the bare line feeds.
std::wstring toCrLf(std::wstring_view text);
// Line breaks, tabs and other control characters become blanks, so that a
// value from the system always stays one row of a report.
std::wstring oneLine(std::wstring_view text);
// Characters from a single-byte source (CPUID brand strings, feature names), each widened.
std::wstring widenBytes(std::string_view text);
// printf of numbers with the C locale's decimal point, widened; up to 63 characters.
std::wstring formatNumbers(const char* pattern, ...);

}  // namespace quillmoor

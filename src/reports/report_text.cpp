/*
 * Stateless helpers that return new strings; number formatting works in a narrow buffer and widens
 * the result.
 */
#include "reports/report_text.h"

#include <cstdarg>
#include <cstdio>

namespace quillmoor {

std::wstring toCrLf(std::wstring_view text) {
    std::wstring converted;
    converted.reserve(text.size() + text.size() / 20);
    for (const wchar_t c : text) {
        // Expects bare line feeds: an existing CR LF would become CR CR LF.
        if (c == L'\n') converted += L'\r';
        converted += c;
    }
    return converted;
}

std::wstring oneLine(std::wstring_view text) {
    std::wstring line(text);
    for (wchar_t& c : line)
        if (c < 0x20 || c == 0x7F || c == 0x85 || c == 0x2028 || c == 0x2029) c = L' ';
    return line;
}

std::wstring widenBytes(std::string_view text) {
    std::wstring wide;
    wide.reserve(text.size());
    // Where char is signed, 0xAE would otherwise sign-extend to 0xFFAE instead of 0x00AE.
    for (const char c : text) wide += wchar_t(static_cast<unsigned char>(c));
    return wide;
}

std::wstring formatNumbers(const char* pattern, ...) {
    char text[64];
    va_list arguments;
    va_start(arguments, pattern);
    // Longer output is cut to fit, still null-terminated.
    std::vsnprintf(text, sizeof text, pattern, arguments);
    va_end(arguments);
    return widenBytes(text);
}

}  // namespace quillmoor

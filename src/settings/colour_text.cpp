/*
 * Both directions work digit by digit with plain character arithmetic. What formatColour writes,
 * parseColour reads back as the same low 24 bits.
 */
#include "settings/colour_text.h"

namespace quillmoor {

namespace {

bool isBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r' || c == L'\v' || c == L'\f'; }

int hexValue(wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    return -1;
}

}  // namespace

std::wstring formatColour(uint32_t colour) {
    static constexpr wchar_t digits[] = L"0123456789ABCDEF";
    std::wstring text(7, L'#');
    // The shift runs from 20 down to 0, so 0xA1B2C3 gives "A" first and "3" last; higher bits
    // never reach the text.
    for (int k = 0; k < 6; ++k) text[size_t(1 + k)] = digits[(colour >> (20 - 4 * k)) & 0xFu];
    return text;
}

std::optional<uint32_t> parseColour(std::wstring_view text) {
    size_t at = 0;
    while (at < text.size() && isBlank(text[at])) ++at;
    if (at == text.size()) return std::nullopt;
    if (text[at] == L'#' && ++at == text.size()) return std::nullopt;
    // This guarantees the digit loop stays inside the text. A seventh digit is refused further
    // down, as the first non-blank left over.
    if (text.size() - at < 6) return std::nullopt;
    uint32_t value = 0;
    for (size_t end = at + 6; at < end; ++at) {
        const int digit = hexValue(text[at]);
        if (digit < 0) return std::nullopt;
        value = value << 4 | uint32_t(digit);
    }
    while (at < text.size() && isBlank(text[at])) ++at;
    if (at != text.size()) return std::nullopt;
    return value;
}

}  // namespace quillmoor

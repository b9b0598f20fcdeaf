/*
 * Reads the text of a number edit into the type of its field. parseNumber scans blanks, sign and
 * digits into a saturated magnitude, and its callers then narrow that to their own range, so that
 * a long number ends at a limit instead of wrapping.
 */
#include "dialog/number_text.h"

#include <algorithm>
#include <cstdint>
#include <cwctype>
#include <limits>

namespace quillmoor {

namespace {

struct ParsedNumber {
    bool negative = false;
    uint64_t magnitude = 0;  // saturated at 2^32, enough for either type
};

std::optional<ParsedNumber> parseNumber(std::wstring_view text) {
    text = text.substr(0, std::min<size_t>(text.size(), 31));
    size_t i = 0;
    while (i < text.size() && std::iswspace(text[i])) ++i;
    ParsedNumber number;
    if (i < text.size() && (text[i] == L'-' || text[i] == L'+')) number.negative = text[i++] == L'-';
    const size_t firstDigit = i;
    // Capping after each digit keeps the product far below the 64-bit limit. Scanning stops at the
    // first other character: "12abc" reads as 12.
    constexpr uint64_t limit = uint64_t(1) << 32;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i)
        number.magnitude = std::min(limit, number.magnitude * 10 + uint64_t(text[i] - L'0'));
    if (i == firstDigit) return std::nullopt;
    return number;
}

}  // namespace

std::optional<int32_t> parseSignedNumber(std::wstring_view text) {
    const auto number = parseNumber(text);
    if (!number) return std::nullopt;
    // The magnitude is at most 2^32, so negating it is exact; "-5000000000" becomes -4294967296
    // and is then clamped to -2147483648.
    const int64_t value = number->negative ? -int64_t(number->magnitude) : int64_t(number->magnitude);
    return int32_t(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

std::optional<uint32_t> parseUnsignedNumber(std::wstring_view text) {
    const auto number = parseNumber(text);
    if (!number) return std::nullopt;
    if (number->negative) return 0u;
    return uint32_t(std::min<uint64_t>(number->magnitude, std::numeric_limits<uint32_t>::max()));
}

int32_t steppedNumber(std::wstring_view text, int32_t step, int32_t low, int32_t high) {
    const auto typed = parseSignedNumber(text);
    if (!typed) return low;
    // Added in 64 bits, since a typed 2147483647 plus a step would overflow int32_t.
    return int32_t(std::clamp<int64_t>(int64_t(*typed) + step, low, high));
}

}  // namespace quillmoor

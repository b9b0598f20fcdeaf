#pragma once
// The text form of one colour: a number sign and six hexadecimal digits,
// red first ("#A1B2C3").
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillmoor {

// Upper-case digits of the low 24 bits.
std::wstring formatColour(uint32_t colour);

// Accepts white space, an optional "#", exactly six hexadecimal digits of
// either case and white space; anything else gives no value.
std::optional<uint32_t> parseColour(std::wstring_view text);

}  // namespace quillmoor

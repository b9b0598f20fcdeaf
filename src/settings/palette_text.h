#pragma once
// The stored text of a custom palette: "#RRGGBB" entries joined by ";".
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillmoor {

// Takes every ";"-separated piece that is one colour, skipping the others,
// and stops after 64 colours.
std::vector<uint32_t> parsePalette(std::wstring_view text);
std::wstring formatPalette(const std::vector<uint32_t>& colours);

}  // namespace quillmoor

#pragma once
#include <cstdint>
#include <vector>

namespace quillmoor {

// n colours 0x00RRGGBB of full brightness with hues evenly spaced from red
// through yellow, green, cyan, blue and magenta; n is clamped to 1..256.
std::vector<uint32_t> hsbRamp(float saturation, int32_t n);

}  // namespace quillmoor

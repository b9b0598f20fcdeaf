#pragma once
// The screen the animation was first written for: the default world and
// capture size, the historical display size and the reference area of
// proportional density.
#include <cstdint>

namespace quillmoor {

inline constexpr int32_t historicalWidth = 1152;
inline constexpr int32_t historicalHeight = 900;

}  // namespace quillmoor

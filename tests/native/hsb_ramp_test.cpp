/*
 * Pins hsbRamp's output to fixed colours: the hue order, the rounding of channels, the effect of
 * saturation and the limits on the entry count.
 */
#include "settings/hsb_ramp.h"

#include <gtest/gtest.h>

namespace quillmoor {
namespace {

TEST(HsbRamp, CheckValuesAtFullSaturation) {
    const auto ramp = hsbRamp(1.0f, 64);
    ASSERT_EQ(ramp.size(), 64u);
    // Entry i lies 6i / 64 sectors round the wheel and channels truncate: entry 1 has green 255 x
    // 6 / 64 = 23.9, so 0x17.
    const std::pair<int, uint32_t> checks[] = {{0, 0xFF0000},  {1, 0xFF1700},  {10, 0xFFEF00}, {11, 0xF7FF00},
                                               {21, 0x07FF00}, {22, 0x00FF0F}, {32, 0x00FFFF}, {42, 0x000FFF},
                                               {43, 0x0700FF}, {53, 0xF700FF}, {54, 0xFF00EF}, {63, 0xFF0017}};
    for (auto [index, colour] : checks) EXPECT_EQ(ramp[size_t(index)], colour) << "entry " << index;
}

TEST(HsbRamp, SaturationAndCounts) {
    const auto half = hsbRamp(0.5f, 64);
    EXPECT_EQ(half[0], 0xFF7F7Fu);
    EXPECT_EQ(half[1], 0xFF8B7Fu);
    EXPECT_EQ(half[32], 0x7FFFFFu);
    for (uint32_t c : hsbRamp(0.0f, 64)) EXPECT_EQ(c, 0xFFFFFFu);
    // Eight steps of 45 degrees end at 315, so red is not repeated.
    EXPECT_EQ(hsbRamp(1.0f, 8), (std::vector<uint32_t>{0xFF0000, 0xFFBF00, 0x7FFF00, 0x00FF3F, 0x00FFFF, 0x003FFF,
                                                         0x7F00FF, 0xFF00BF}));
    // Counts outside 1 to 256 are clamped.
    EXPECT_EQ(hsbRamp(1.0f, 0).size(), 1u);
    EXPECT_EQ(hsbRamp(1.0f, 1000).size(), 256u);
}

}  // namespace
}  // namespace quillmoor

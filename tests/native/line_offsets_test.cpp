#include "raster/line_offsets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "raster/framebuffer.h"
#include "raster/line.h"

namespace quillmoor {
namespace {

// A background in which every byte differs from its neighbours, so a store
// or XOR on the wrong pixel, a missed one or a doubled XOR shows.
void fillPattern(Framebuffer& fb) {
    for (int64_t i = 0; i < fb.size(); ++i) fb.pixels()[i] = uint8_t(i * 37 + 11);
}

TEST(LineOffsets, ShortSegmentsWriteTheBytesOfTheWalkForEveryDeltaAndStride) {
    constexpr int32_t reach = LineOffsets::reach;
    // One past the reach on each side: those deltas take the walk, and must
    // be reported as not covered.
    constexpr int32_t range = reach + 1, origin = range, height = 2 * range + 1;
    static_assert(reach >= 11, "the default bee velocity must be covered");
    Framebuffer fast, slow;
    for (const int32_t width : {2 * range + 1, 100, 320, 1152}) {
        // Recreating the same object checks that the table follows the stride.
        fast.create(width, height);
        slow.create(width, height);
        ASSERT_EQ(fast.lineOffsets().stride(), fast.stride());
        LineTarget walked = lineTarget(slow, 0, height);
        walked.offsets = nullptr;
        const LineTarget table = lineTarget(fast, 0, height);
        for (int32_t dy = -range; dy <= range; ++dy) {
            for (int32_t dx = -range; dx <= range; ++dx) {
                const bool covered = std::abs(dx) <= reach && std::abs(dy) <= reach;
                ASSERT_EQ(fast.lineOffsets().find(dx, dy) != nullptr, covered) << dx << "," << dy;
                const int32_t x1 = origin, y1 = origin, x2 = origin + dx, y2 = origin + dy;
                for (const bool xorMode : {false, true}) {
                    fillPattern(fast);
                    fillPattern(slow);
                    // Forward, then reverse with another value: the reverse
                    // covers the same pixels, so XOR leaves them at 0x5A ^ 0x03.
                    drawLine(table, x1, y1, x2, y2, xorMode, 0x5A);
                    drawLine(walked, x1, y1, x2, y2, xorMode, 0x5A);
                    ASSERT_TRUE(std::equal(fast.pixels(), fast.pixels() + fast.size(), slow.pixels()))
                        << "width " << width << " delta " << dx << "," << dy << (xorMode ? " xor" : " store");
                    drawLine(table, x2, y2, x1, y1, xorMode, 0x03);
                    drawLine(walked, x2, y2, x1, y1, xorMode, 0x03);
                    ASSERT_TRUE(std::equal(fast.pixels(), fast.pixels() + fast.size(), slow.pixels()))
                        << "width " << width << " reverse " << dx << "," << dy << (xorMode ? " xor" : " store");
                }
            }
        }
    }
}

}  // namespace
}  // namespace quillmoor

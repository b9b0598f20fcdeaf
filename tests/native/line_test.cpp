/*
 * Checks the pixels drawSegment writes against two references: a closed form of the line, and the
 * same segment drawn into a larger buffer and cropped. The helpers draw into a fresh framebuffer
 * and read the non-zero pixels back as a set, so comparisons ignore the order of writes and cannot
 * see a pixel written twice; the XOR test covers that. Row bands are half-open, from lo up to but
 * not including hi.
 */
#include "raster/line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "raster/framebuffer.h"

namespace quillmoor {
namespace {

using Pixel = std::pair<int32_t, int32_t>;
using PixelSet = std::set<Pixel>;

struct Segment {
    int32_t x1, y1, x2, y2;
};

// The pixels of a segment from the closed form of the zero-width line: at
// major step k the minor offset is round(k * minor / major), and a tie
// rounds away from the start unless the octant's bias bit says otherwise.
std::vector<Pixel> idealLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    // 64 bits are needed: with int16 end points a delta reaches 65535, and 2 * k * minor then
    // exceeds 32 bits.
    const int64_t adx = std::abs(x2 - x1), ady = std::abs(y2 - y1);
    const int32_t sx = x2 < x1 ? -1 : 1, sy = y2 < y1 ? -1 : 1;
    const bool xMajor = adx > ady;
    // Bit 4 means leftwards, bit 2 upwards and bit 1 y-major; an exact diagonal counts as y-major.
    // Reversing a segment with both deltas non-zero flips bits 4 and 2, pairing 0 with 6, 1 with
    // 7, 2 with 4 and 3 with 5.
    const int octant = (x2 < x1 ? 4 : 0) + (y2 < y1 ? 2 : 0) + (xMajor ? 0 : 1);
    // One octant of each reversed pair has the bias, so both directions settle a tie on the same
    // pixel.
    const int64_t bias = (octant == 3 || octant == 4 || octant == 6 || octant == 7) ? 1 : 0;
    const int64_t major = xMajor ? adx : ady, minor = xMajor ? ady : adx;
    std::vector<Pixel> pixels;
    for (int64_t k = 0; k <= major; ++k) {
        // Subtracting the bias changes the quotient only at an exact tie. From (0,0) to (4,2), k =
        // 1 gives (4 + 4) / 8 = 1, pixel (1,1); from (4,2) back, k = 3 gives (12 + 4 - 1) / 8 = 1,
        // again (1,1). A single point has major 0 and must skip the division.
        const int64_t m = major == 0 ? 0 : (2 * k * minor + major - bias) / (2 * major);
        if (xMajor)
            pixels.emplace_back(int32_t(x1 + sx * k), int32_t(y1 + sy * m));
        else
            pixels.emplace_back(int32_t(x1 + sx * m), int32_t(y1 + sy * k));
    }
    return pixels;
}

// Every non-zero pixel; fails the test if a row's padding was written.
PixelSet coveredPixels(const Framebuffer& fb) {
    PixelSet set;
    for (int32_t y = 0; y < fb.height(); ++y) {
        const uint8_t* row = fb.pixels() + int64_t(y) * fb.stride();
        // Runs to the stride, not the width, to reach the padding bytes.
        for (int32_t x = 0; x < fb.stride(); ++x) {
            if (!row[x]) continue;
            EXPECT_LT(x, fb.width()) << "padding written in row " << y;
            set.emplace(x, y);
        }
    }
    return set;
}

PixelSet drawn(int32_t width, int32_t height, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t lo,
               int32_t hi) {
    Framebuffer fb(width, height);
    // The value must be non-zero, since coveredPixels takes 0 as untouched background.
    drawSegment(fb, x1, y1, x2, y2, false, 7, lo, hi);
    return coveredPixels(fb);
}

// The closed-form pixels inside columns [0, width) and rows [lo, hi) of a frame of the given height.
PixelSet idealInside(int32_t width, int32_t height, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t lo,
                     int32_t hi) {
    PixelSet set;
    for (auto [x, y] : idealLine(x1, y1, x2, y2))
        if (x >= 0 && x < width && y >= std::max(lo, 0) && y < std::min(hi, height)) set.emplace(x, y);
    return set;
}

TEST(Framebuffer, StrideAlignmentClearAndRecreate) {
    Framebuffer fb(100, 3);
    EXPECT_EQ(fb.width(), 100);
    // Strides round up to a multiple of 64: 100 becomes 128, while 64 below stays 64.
    EXPECT_EQ(fb.stride(), 128);
    EXPECT_EQ(fb.size(), 3 * 128);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(fb.pixels()) % 64, 0u);
    EXPECT_TRUE(std::all_of(fb.pixels(), fb.pixels() + fb.size(), [](uint8_t b) { return b == 0; }));
    fb.clear(9);
    EXPECT_TRUE(std::all_of(fb.pixels(), fb.pixels() + fb.size(), [](uint8_t b) { return b == 9; }));
    // The buffer was just filled with 9, so finding zeros shows that create clears it.
    fb.create(64, 2);
    EXPECT_EQ(fb.stride(), 64);
    EXPECT_TRUE(std::all_of(fb.pixels(), fb.pixels() + fb.size(), [](uint8_t b) { return b == 0; }));
    // Sizes below 1 are raised to 1.
    fb.create(0, -5);
    EXPECT_EQ(fb.width(), 1);
    EXPECT_EQ(fb.height(), 1);
    EXPECT_EQ(fb.stride(), 64);
    Framebuffer none;
    EXPECT_EQ(none.size(), 0);
    none.clear(1);  // nothing to fill
    // Nothing to compare here: drawing into an empty framebuffer must simply return without
    // touching memory.
    drawSegment(none, 0, 0, 5, 5, false, 1, 0, 100);
}

TEST(Line, DocumentedExamples) {
    // Columns 1 and 3 are ties, at y = 0.5 and 1.5, and go to rows 1 and 2 in both directions.
    const PixelSet slope{{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}};
    EXPECT_EQ(drawn(16, 16, 0, 0, 4, 2, 0, 16), slope);
    EXPECT_EQ(drawn(16, 16, 4, 2, 0, 0, 0, 16), slope);
    EXPECT_EQ(drawn(16, 16, 0, 0, 3, 3, 0, 16), (PixelSet{{0, 0}, {1, 1}, {2, 2}, {3, 3}}));
    EXPECT_EQ(drawn(16, 16, 5, 6, 5, 6, 0, 16), (PixelSet{{5, 6}}));
    EXPECT_EQ(drawn(4, 16, -5, 10, 5, 10, 0, 16), (PixelSet{{0, 10}, {1, 10}, {2, 10}, {3, 10}}));
}

TEST(Line, EveryDeltaMatchesTheClosedFormInBothDirections) {
    constexpr int32_t range = 24, size = 2 * range + 1;
    for (int32_t dx = -range; dx <= range; ++dx) {
        for (int32_t dy = -range; dy <= range; ++dy) {
            // Starting at the centre (24,24) of a 49 x 49 frame keeps every other end within 0 to
            // 48, so the full-height draws lose no pixels.
            const int32_t x1 = range, y1 = range, x2 = range + dx, y2 = range + dy;
            const PixelSet forward = drawn(size, size, x1, y1, x2, y2, 0, size);
            const PixelSet reverse = drawn(size, size, x2, y2, x1, y1, 0, size);
            const auto ideal = idealLine(x1, y1, x2, y2);
            ASSERT_EQ(forward, PixelSet(ideal.begin(), ideal.end())) << dx << "," << dy;
            // Equal sets let a segment drawn with XOR be erased from either end.
            ASSERT_EQ(reverse, forward) << dx << "," << dy;
            // One pixel per major step, plus the start.
            ASSERT_EQ(forward.size(), size_t(std::max(std::abs(dx), std::abs(dy)) + 1)) << dx << "," << dy;
            ASSERT_TRUE(forward.count({x1, y1}) && forward.count({x2, y2}));
            // A band through the middle takes the clipped walk and keeps exactly its rows.
            ASSERT_EQ(drawn(size, size, x1, y1, x2, y2, range - 3, range + 4),
                      idealInside(size, size, x1, y1, x2, y2, range - 3, range + 4))
                << dx << "," << dy;
        }
    }
}

TEST(Line, ClippingDropsExactlyThePixelsOutside) {
    // Against an unclipped draw of the same segments into a larger buffer.
    constexpr int32_t width = 70, height = 50, margin = 300;
    std::mt19937 rng(5);
    std::uniform_int_distribution<int32_t> coordinate(-margin + 1, width + margin - 2);
    for (int trial = 0; trial < 1500; ++trial) {
        const int32_t x1 = coordinate(rng), y1 = coordinate(rng), x2 = coordinate(rng), y2 = coordinate(rng);
        // The band limits are drawn independently, so lo can exceed hi; the expected set is then
        // empty.
        const int32_t lo = std::uniform_int_distribution<int32_t>(-10, height)(rng);
        const int32_t hi = std::uniform_int_distribution<int32_t>(-10, height + 10)(rng);
        Framebuffer large(width + 2 * margin, height + 2 * margin);
        drawSegment(large, x1 + margin, y1 + margin, x2 + margin, y2 + margin, false, 7, 0, large.height());
        PixelSet expected;
        for (auto [x, y] : coveredPixels(large))
            if (x - margin >= 0 && x - margin < width && y - margin >= std::max(lo, 0) && y - margin < std::min(hi, height))
                expected.emplace(x - margin, y - margin);
        ASSERT_EQ(drawn(width, height, x1, y1, x2, y2, lo, hi), expected)
            << x1 << "," << y1 << " " << x2 << "," << y2 << " band " << lo << ".." << hi;
    }
}

TEST(Line, ClippingHoldsOverTheWholeInt16Range) {
    constexpr int32_t width = 90, height = 60;
    std::mt19937 rng(11);
    // Each coordinate chooses its range separately, giving segments with both ends far away, one
    // end near, or both near.
    std::uniform_int_distribution<int32_t> any(-32768, 32767), near(-40, 130);
    for (int trial = 0; trial < 600; ++trial) {
        // Mix far end points with ones near or inside the framebuffer.
        auto pick = [&] { return (rng() & 1) ? any(rng) : near(rng); };
        const int32_t x1 = pick(), y1 = pick(), x2 = pick(), y2 = pick();
        // Here hi is never below lo, but the two can be equal, and lo can be as low as -5.
        const int32_t lo = int32_t(rng() % 30) - 5, hi = lo + int32_t(rng() % 50);
        ASSERT_EQ(drawn(width, height, x1, y1, x2, y2, lo, hi), idealInside(width, height, x1, y1, x2, y2, lo, hi))
            << x1 << "," << y1 << " " << x2 << "," << y2;
    }
    // A full-length diagonal through the frame, and its reverse.
    EXPECT_EQ(drawn(width, height, -32768, -32768, 32767, 32767, 0, height),
              idealInside(width, height, -32768, -32768, 32767, 32767, 0, height));
    // The expected set keeps the forward order, so this also checks that direction makes no
    // difference after clipping.
    EXPECT_EQ(drawn(width, height, 32767, 32767, -32768, -32768, 0, height),
              idealInside(width, height, -32768, -32768, 32767, 32767, 0, height));
}

TEST(Line, EndPointsJustOutsideTheBandAreDropped) {
    // Each segment has one end on the first column or row outside; the fast
    // path must not be taken for it. Width 64 makes column 64 the next row.
    constexpr int32_t width = 64, height = 40, lo = 10, hi = 30;
    // The sixth segment, (63,10) to (0,29), has both ends on the outermost pixels still inside;
    // the last has both ends outside.
    const Segment cases[] = {{20, 20, width, 25}, {20, 20, -1, 15},  {20, 20, 30, hi},     {20, 20, 25, lo - 1},
                             {width, 12, 0, 28},  {width - 1, lo, 0, hi - 1}, {-1, lo - 1, width, hi}};
    for (const Segment& c : cases)
        EXPECT_EQ(drawn(width, height, c.x1, c.y1, c.x2, c.y2, lo, hi),
                  idealInside(width, height, c.x1, c.y1, c.x2, c.y2, lo, hi))
            << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
}

TEST(Line, BandsOutsideTheFramebufferDrawNothing) {
    // The bands start just below the last row, end just above the first, and are empty, in that
    // order.
    EXPECT_TRUE(drawn(20, 20, 0, 0, 19, 19, 20, 40).empty());
    EXPECT_TRUE(drawn(20, 20, 0, 0, 19, 19, -10, 0).empty());
    EXPECT_TRUE(drawn(20, 20, 0, 0, 19, 19, 8, 8).empty());
    // A negative lo acts as 0, leaving rows 0 to 2.
    EXPECT_EQ(drawn(20, 20, 0, 0, 19, 19, -10, 3), (PixelSet{{0, 0}, {1, 1}, {2, 2}}));
}

// A pixel toggled twice would return to 4 instead of 4 ^ 1 = 5. The start at column -3 brings
// clipping into the check.
TEST(Line, XorTogglesEveryCoveredPixelOnce) {
    Framebuffer fb(40, 40);
    fb.clear(4);
    drawSegment(fb, -3, 2, 30, 17, true, 1, 0, 40);
    const auto ideal = idealInside(40, 40, -3, 2, 30, 17, 0, 40);
    for (int32_t y = 0; y < 40; ++y)
        for (int32_t x = 0; x < 40; ++x) ASSERT_EQ(fb.at(x, y), ideal.count({x, y}) ? 5 : 4);
    // The reversed segment must toggle the same pixels back, restoring 4 throughout, padding
    // included.
    drawSegment(fb, 30, 17, -3, 2, true, 1, 0, 40);
    EXPECT_TRUE(std::all_of(fb.pixels(), fb.pixels() + fb.size(), [](uint8_t b) { return b == 4; }));
}

}  // namespace
}  // namespace quillmoor

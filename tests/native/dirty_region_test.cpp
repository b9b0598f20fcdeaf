/*
 * Checks the per-band record of changed pixels, first with hand-made rectangles and then against
 * real engine ticks. The table tests feed rectangles through add and unite and compare the
 * rectangle kept for each band and the bounds with worked values. The engine tests run ticks on a
 * framebuffer; one copies the picture before a tick and looks up each changed pixel in the
 * rectangle of its own band. Rectangles are half-open: x1 and y1 lie one past the last column and
 * row.
 */
#include "raster/dirty_region.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "settings/settings.h"

namespace quillmoor {
namespace {

// The number of entries in bands is the image height divided by 16 and rounded up: three for 40
// rows, two for 32 and one for a single row. A band nothing touched holds the all-zero rectangle.
struct BandCase {
    const char* name;
    int32_t width, height;
    std::vector<DirtyRect> added;
    std::vector<DirtyRect> bands;  // every band's rectangle, top to bottom
    DirtyRect bounds;
};

// Rows of the 40-row image: bands 0..15, 16..31 and 32..39 (the last one short).
TEST(DirtyRegion, AddedRectanglesFallIntoTheBandsTheyCross) {
    const DirtyRect none{};
    const BandCase cases[] = {
        {"nothing", 50, 40, {}, {none, none, none}, none},
        {"within one band", 50, 40, {{3, 17, 9, 20}}, {none, {3, 17, 9, 20}, none}, {3, 17, 9, 20}},
        {"across all three", 50, 40, {{10, 5, 12, 38}}, {{10, 5, 12, 16}, {10, 16, 12, 32}, {10, 32, 12, 38}},
         {10, 5, 12, 38}},
        {"two in one band unite", 50, 40, {{1, 1, 3, 3}, {20, 10, 25, 12}}, {{1, 1, 25, 12}, none, none},
         {1, 1, 25, 12}},
        {"far apart stay apart", 50, 40, {{1, 1, 3, 3}, {40, 35, 45, 40}}, {{1, 1, 3, 3}, none, {40, 35, 45, 40}},
         {1, 1, 45, 40}},
        {"clipped at every edge", 50, 40, {{-5, -5, 2, 2}, {48, 30, 60, 70}},
         {{0, 0, 2, 2}, {48, 30, 50, 32}, {48, 32, 50, 40}}, {0, 0, 50, 40}},
        {"outside and empty ones are dropped", 50, 40, {{50, 0, 60, 10}, {0, 40, 5, 45}, {5, 5, 5, 9}, {7, 9, 3, 2}},
         {none, none, none}, none},
        {"the last row of an image of whole bands", 8, 32, {{0, 31, 8, 32}}, {none, {0, 31, 8, 32}}, {0, 31, 8, 32}},
        {"one row", 8, 1, {{-1, -1, 9, 9}}, {{0, 0, 8, 1}}, {0, 0, 8, 1}},
    };
    for (const BandCase& c : cases) {
        SCOPED_TRACE(c.name);
        DirtyRegion region(c.width, c.height);
        for (const DirtyRect& r : c.added) region.add(r);
        EXPECT_EQ(region.bands(), c.bands);
        EXPECT_EQ(region.bounds(), c.bounds);
        EXPECT_EQ(region.empty(), c.bounds.empty());
    }
}

struct CutCase {
    const char* name;
    DirtyRect part;
    std::vector<DirtyRect> bands;
    DirtyRect bounds;
};

// Another region's bands cut to a part are added to what a region holds.
TEST(DirtyRegion, UnitingTakesTheOtherRegionCutToAPart) {
    DirtyRegion other(60, 40);
    other.add({5, 2, 15, 6});
    other.add({30, 20, 55, 36});
    const DirtyRect none{};
    // Expected values are intersections: cutting {30, 20, 55, 36} to {10, 4, 40, 25} leaves {30,
    // 20, 40, 25}, which ends above row 32 and so leaves the third band empty.
    const CutCase cases[] = {
        {"all of it", {0, 0, 60, 40}, {{5, 2, 15, 6}, {30, 20, 55, 32}, {30, 32, 55, 36}}, {5, 2, 55, 36}},
        {"the left monitor", {0, 0, 20, 40}, {{5, 2, 15, 6}, none, none}, {5, 2, 15, 6}},
        {"the right monitor, lower", {20, 8, 60, 33}, {none, {30, 20, 55, 32}, {30, 32, 55, 33}}, {30, 20, 55, 33}},
        {"between the two", {16, 0, 29, 40}, {none, none, none}, none},
        {"cutting both", {10, 4, 40, 25}, {{10, 4, 15, 6}, {30, 20, 40, 25}, none}, {10, 4, 40, 25}},
    };
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.name);
        DirtyRegion cut(60, 40);
        cut.unite(other, c.part);
        EXPECT_EQ(cut.bands(), c.bands);
        EXPECT_EQ(cut.bounds(), c.bounds);
    }

    DirtyRegion held(60, 40);
    held.add({0, 0, 2, 2});
    held.add({50, 38, 60, 40});
    held.unite(other);
    EXPECT_EQ(held.bands(), (std::vector<DirtyRect>{{0, 0, 15, 6}, {30, 20, 55, 32}, {30, 32, 60, 40}}));
    EXPECT_EQ(held.bounds(), (DirtyRect{0, 0, 60, 40}));
    // The area is summed over the bands, 90 + 300 + 240 = 630, and is not that of the bounds,
    // which would be 60 * 40 = 2400.
    EXPECT_EQ(held.area(), 15 * 6 + 25 * 12 + 30 * 8);

    // A region of another image (the picture was resized) starts again at that size.
    DirtyRegion stale(30, 20);
    // Filled completely, so old content that survived the change of size would show in the first
    // band, as {0, 0, 30, 16}.
    stale.add({0, 0, 30, 20});
    stale.unite(other, {0, 0, 20, 40});
    EXPECT_EQ(stale.width(), 60);
    EXPECT_EQ(stale.height(), 40);
    EXPECT_EQ(stale.bands(), (std::vector<DirtyRect>{{5, 2, 15, 6}, none, none}));
    // Clearing empties the rectangles but keeps the 60 x 40 size, so three bands remain.
    stale.clear();
    EXPECT_TRUE(stale.empty());
    EXPECT_EQ(stale.bands().size(), 3u);
}

struct TickCase {
    const char* name;
    int32_t variant;
    int32_t bees;
    int32_t trail;
    bool xorDraw;
    int32_t width, height;
    bool beesPassed;  // false: too many bees for the rectangle, which is added whole
};

// Every pixel a tick changes lies in the region the engine reports, within
// the tick's rectangle; a region from the bees' segments is smaller than the
// rectangle's bands.
TEST(DirtyRegion, ATicksRegionHoldsEveryPixelItChanged) {
    const TickCase cases[] = {
        {"default swarm", 0, 100, 3, false, 300, 200, true},
        {"trail 1 shares the rows", 0, 60, 1, false, 257, 131, true},
        {"xor drawing", 1, 40, 6, true, 200, 100, true},
        {"crowded: the rectangle", 0, 20000, 3, false, 120, 80, false},
    };
    for (const TickCase& c : cases) {
        SCOPED_TRACE(c.name);
        Settings settings;
        settings.Variant = c.variant;
        settings.Bees = c.bees;
        settings.Trail = c.trail;
        settings.XorDraw = c.xorDraw;
        settings.PixelScale = 1;
        Engine engine;
        engine.configure(settings, c.width, c.height, 96, false, 11);
        const Framebuffer& fb = engine.framebuffer();
        std::vector<uint8_t> before(size_t(fb.size()));
        DirtyRegion region;
        bool smaller = false;
        for (int32_t t = 0; t < 400; ++t) {
            std::memcpy(before.data(), fb.pixels(), before.size());
            const DirtyRect rect = engine.tick(std::nullopt, &region);
            // The region was built without a size, so the tick has to give it the framebuffer's
            // before the band lookup below can work.
            ASSERT_EQ(region.width(), fb.width());
            // Smaller where a segment off the picture widens the rectangle.
            EXPECT_EQ(unite(region.bounds(), rect), rect) << "tick " << t;
            // The tick's rectangle split into bands is the largest answer allowed; the crowded
            // case must give exactly this.
            DirtyRegion bands(fb.width(), fb.height());
            bands.add(rect);
            if (!c.beesPassed) EXPECT_EQ(region, bands) << "tick " << t;
            smaller = smaller || region.area() < bands.area();
            for (int32_t y = 0; y < fb.height(); ++y) {
                // Looks at the band of row y alone, which is stricter than the bounds: a pixel
                // between two distant bees can be inside the bounds and still be missing from its
                // band.
                const DirtyRect& band = region.bands()[size_t(y / dirtyBandRows)];
                for (int32_t x = 0; x < fb.width(); ++x) {
                    if (before[size_t(y) * size_t(fb.stride()) + size_t(x)] == fb.at(x, y)) continue;
                    ASSERT_TRUE(x >= band.x0 && x < band.x1 && y >= band.y0 && y < band.y1)
                        << "tick " << t << " changed " << x << "," << y << " outside its band";
                }
            }
            region.clear();
        }
        EXPECT_EQ(smaller, c.beesPassed);
    }
}

// Over several ticks the region is the union of theirs, cleared first.
TEST(DirtyRegion, RunTicksUnitesTheTicksRegions) {
    Settings settings;
    settings.Bees = 50;
    // Two engines configured with the same arguments must play the same ticks, so one can run five
    // in a single call and the other one by one.
    Engine a, b;
    a.configure(settings, 200, 150, 96, false, 3);
    b.configure(settings, 200, 150, 96, false, 3);
    // Wrong size and fully marked, so the comparison fails if runTicks keeps either.
    DirtyRegion together(7, 7);
    together.add({0, 0, 7, 7});
    const DirtyRect rect = a.runTicks(5, std::nullopt, &together);
    DirtyRegion oneByOne(200, 150), tick;
    for (int i = 0; i < 5; ++i) {
        b.tick(std::nullopt, &tick);
        oneByOne.unite(tick);
        tick.clear();
    }
    EXPECT_EQ(together, oneByOne);
    // Uniting with rect gives rect back only if the bounds lie inside it.
    EXPECT_EQ(unite(together.bounds(), rect), rect);
}

}  // namespace
}  // namespace quillmoor

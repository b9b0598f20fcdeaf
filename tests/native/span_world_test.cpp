/*
 * Checks how several monitors are joined into one logical world. computeSpanWorld takes the
 * rectangle around the monitors, picks one scale from the primary's DPI or the fixed pixel scale,
 * raises it while the world is too large, and gives each monitor the part of the world it shows.
 * The tests compare these results with worked examples, then check that neighbouring parts meet
 * without a jump, that a single monitor matches the ordinary adaptive layout, and that no world is
 * returned when none fits.
 */
#include "layout/span_world.h"

#include <gtest/gtest.h>

#include <vector>

namespace quillmoor {
namespace {

// The source is in logical pixels of the world. The screen position is in real pixels from the
// monitor's own corner and is negative when the monitor's edge cuts through a logical pixel.
struct ExpectedPart {
    WorldRect source;
    int32_t screenX, screenY;
};

struct SpanCase {
    const char* name;
    // The order matters: the first entry sets the scale, and the parts come back in the same
    // order.
    std::vector<SpanMonitor> monitors;  // the primary first
    int32_t displayMode, pixelScale;
    ScreenRect bounds;
    int32_t scale, width, height;
    std::vector<ExpectedPart> parts;
};

TEST(SpanWorld, Table) {
    // Sources are rounded outwards so that a cut pixel is drawn on both sides. In the 200 % case
    // the primary starts 1365 pixels into the world: 1365 / 2 = 682.5 gives source 682, drawn at
    // 1364 - 1365 = -1. The secondary ends at 683 for the same reason. At 150 % and 40000 pixels,
    // scale 2 leaves 20000 logical pixels, so the scale becomes 3.
    const SpanCase cases[] = {
        {"one monitor", {{{0, 0, 1920, 1080}, 96}}, 0, 0, {0, 0, 1920, 1080}, 1, 1920, 1080,
         {{{0, 0, 1920, 1080}, 0, 0}}},
        {"two side by side", {{{0, 0, 1920, 1080}, 96}, {{1920, 0, 3840, 1080}, 96}}, 0, 0, {0, 0, 3840, 1080}, 1,
         3840, 1080, {{{0, 0, 1920, 1080}, 0, 0}, {{1920, 0, 3840, 1080}, 0, 0}}},
        {"different heights leave a gap", {{{0, 0, 1152, 900}, 96}, {{1152, 150, 1952, 750}, 96}}, 0, 0,
         {0, 0, 1952, 900}, 1, 1952, 900, {{{0, 0, 1152, 900}, 0, 0}, {{1152, 150, 1952, 750}, 0, 0}}},
        {"a secondary left of and above the primary", {{{0, 0, 1920, 1080}, 96}, {{-1280, -200, 0, 824}, 96}}, 0, 0,
         {-1280, -200, 1920, 1080}, 1, 3200, 1280, {{{1280, 200, 3200, 1280}, 0, 0}, {{0, 0, 1280, 1024}, 0, 0}}},
        // The secondary's own 96 DPI plays no part: the primary sets the scale.
        {"150 % primary", {{{0, 0, 3840, 2160}, 144}, {{3840, 0, 5760, 1080}, 96}}, 0, 0, {0, 0, 5760, 2160}, 2,
         2880, 1080, {{{0, 0, 1920, 1080}, 0, 0}, {{1920, 0, 2880, 540}, 0, 0}}},
        // 1365 + 2560 = 3925 pixels: 1962 logical ones and one pixel of
        // border; the primary's left edge cuts a logical pixel in half.
        {"200 % primary off the grid", {{{0, 0, 2560, 1600}, 192}, {{-1365, 101, 0, 869}, 192}}, 0, 0,
         {-1365, 0, 2560, 1600}, 2, 1962, 800, {{{682, 0, 1962, 800}, -1, 0}, {{0, 50, 683, 435}, 0, -1}}},
        {"historical takes the adaptive scale", {{{0, 0, 3840, 2160}, 96}, {{3840, 0, 5760, 1080}, 96}}, 1, 0,
         {0, 0, 5760, 2160}, 1, 5760, 2160, {{{0, 0, 3840, 2160}, 0, 0}, {{3840, 0, 5760, 1080}, 0, 0}}},
        {"pixel scale", {{{0, 0, 1920, 1080}, 96}, {{1920, 0, 3200, 1024}, 96}}, 1, 3, {0, 0, 3200, 1080}, 3, 1066,
         360, {{{0, 0, 640, 360}, 0, 0}, {{640, 0, 1066, 342}, 0, 0}}},
        // 20000 pixels at scale 1 are too wide; at 2 they fit.
        {"beyond 16384 the scale rises",
         {{{0, 0, 10000, 1000}, 96}, {{10000, 0, 20000, 1000}, 96}}, 0, 0, {0, 0, 20000, 1000}, 2, 10000, 500,
         {{{0, 0, 5000, 500}, 0, 0}, {{5000, 0, 10000, 500}, 0, 0}}},
        {"beyond 16384 at 150 %", {{{0, 0, 20000, 1000}, 144}, {{20000, 0, 40000, 1000}, 144}}, 0, 0,
         {0, 0, 40000, 1000}, 3, 13333, 333, {{{0, 0, 6667, 333}, 0, 0}, {{6666, 0, 13333, 333}, -2, 0}}},
    };
    for (const SpanCase& c : cases) {
        SCOPED_TRACE(c.name);
        Settings settings;
        settings.DisplayMode = c.displayMode;
        settings.PixelScale = c.pixelScale;
        const std::optional<SpanWorld> world = computeSpanWorld(c.monitors, settings);
        // Fatal on failure, because the lines below dereference the result.
        ASSERT_TRUE(world);
        EXPECT_EQ(world->bounds, c.bounds);
        EXPECT_EQ(world->scale, c.scale);
        EXPECT_EQ(world->width, c.width);
        EXPECT_EQ(world->height, c.height);
        // Fatal on failure, because the loop indexes both lists together.
        ASSERT_EQ(world->parts.size(), c.parts.size());
        for (size_t i = 0; i < c.parts.size(); ++i) {
            SCOPED_TRACE(i);
            const SpanPart& part = world->parts[i];
            EXPECT_EQ(part.source, c.parts[i].source);
            EXPECT_EQ(part.screenX, c.parts[i].screenX);
            EXPECT_EQ(part.screenY, c.parts[i].screenY);
            // The window's layout puts the source's first pixel at the screen offset.
            const SpanMonitor& m = c.monitors[i];
            // The offset belongs to the world's origin, not to the part. For the primary off the
            // grid it is -1365, and -1365 + 2 x 682 = -1.
            EXPECT_EQ(part.layout.offsetX + part.layout.scale * part.source.x0, part.screenX);
            EXPECT_EQ(part.layout.offsetY + part.layout.scale * part.source.y0, part.screenY);
            EXPECT_EQ(part.layout.clientWidth, m.rect.width());
            EXPECT_EQ(part.layout.clientHeight, m.rect.height());
            // Each window's layout carries the size of the whole world, although the window shows
            // just its own part.
            EXPECT_EQ(part.layout.logicalWidth, world->width);
            EXPECT_EQ(part.layout.logicalHeight, world->height);
        }
    }
}

// Where each monitor shows a world pixel is where the world puts it on the
// desktop: a line over the bezel goes on without a jump.
TEST(SpanWorld, EveryMonitorShowsAWorldPixelWhereTheWorldPutsIt) {
    // The off-grid pair from the table, where a rounding error between the two monitors would
    // show.
    const std::vector<SpanMonitor> monitors{{{0, 0, 2560, 1600}, 192}, {{-1365, 101, 0, 869}, 192}};
    const SpanWorld world = *computeSpanWorld(monitors, Settings{});
    for (size_t i = 0; i < monitors.size(); ++i) {
        const SpanPart& part = world.parts[i];
        // Steps of 97 take samples across the part instead of testing each pixel.
        for (int32_t x = part.source.x0; x < part.source.x1; x += 97) {
            const int32_t clientX = part.layout.offsetX + world.scale * x;
            // Both sides are desktop coordinates: the monitor's left edge plus the position in its
            // window, and the world's left edge plus the scaled pixel.
            EXPECT_EQ(monitors[i].rect.left + clientX, world.bounds.left + world.scale * x);
            EXPECT_LT(clientX, monitors[i].rect.width());
            // The pixel must reach into the window. One that starts at -1 passes, since with scale
            // 2 it ends at 1.
            EXPECT_GT(clientX + world.scale, 0);
        }
    }
}

TEST(SpanWorld, OneMonitorIsItsOwnAdaptiveLayout) {
    for (const uint32_t dpi : {96u, 144u, 192u}) {
        Settings settings;
        settings.DisplayMode = 1;  // the span ignores it
        const SpanWorld world = *computeSpanWorld({{{0, 0, 2560, 1440}, dpi}}, settings);
        Settings adaptive = settings;
        adaptive.DisplayMode = 0;
        // The ordinary layout of the same area is the reference. At 144 DPI, for example, both
        // should give scale 2 and 1280 x 720.
        const DisplayLayout layout = computeLayout(2560, 1440, int32_t(dpi), false, adaptive);
        EXPECT_EQ(world.width, layout.logicalWidth) << dpi;
        EXPECT_EQ(world.height, layout.logicalHeight) << dpi;
        EXPECT_EQ(world.scale, layout.scale) << dpi;
        // The world's engine at that size is configured to exactly that grid.
        const DisplayLayout engine = computeLayout(world.width, world.height, 96, false, spanEngineSettings(settings));
        // The settings still ask for historical mode, which would give a fixed logical size.
        // spanEngineSettings has to undo that, or the engine's grid would not match the world.
        EXPECT_EQ(engine.logicalWidth, world.width) << dpi;
        EXPECT_EQ(engine.logicalHeight, world.height) << dpi;
        EXPECT_EQ(engine.scale, 1) << dpi;
    }
}

TEST(SpanWorld, NothingWhenNoScaleFitsOrNoMonitor) {
    // 271000 pixels: even 16 gives 16937 logical pixels.
    EXPECT_FALSE(computeSpanWorld({{{0, 0, 1000, 1000}, 96}, {{270000, 0, 271000, 1000}, 96}}, Settings{}));
    // Without a monitor there is no primary to take a scale from and no area to cover.
    EXPECT_FALSE(computeSpanWorld({}, Settings{}));
    // 262144 = 16384 x 16 still fits at 16.
    const std::optional<SpanWorld> widest =
        computeSpanWorld({{{0, 0, 1000, 1000}, 96}, {{261144, 0, 262144, 1000}, 96}}, Settings{});
    ASSERT_TRUE(widest);
    EXPECT_EQ(widest->scale, 16);
    // Exactly 16384 is allowed, so the limit is inclusive, and 16 is the highest scale tried.
    EXPECT_EQ(widest->width, 16384);
}

}  // namespace
}  // namespace quillmoor

/*
 * Checks how a client area becomes a scaled, centred logical picture, and how a client point is
 * mapped back into it. A table runs computeLayout through the historical and adaptive modes, the
 * preview and degenerate sizes; a second test takes one such layout and probes clientToLogical on
 * both sides of the picture's borders.
 */
#include "layout/display_layout.h"

#include <gtest/gtest.h>

namespace quillmoor {
namespace {

// A historical size of 0 x 0 leaves the choice to computeLayout: 1152 x 900 if it fits, then 1024
// x 768, then the client's own size.
struct LayoutCase {
    const char* name;
    int32_t clientWidth, clientHeight, dpi;
    bool preview;
    int32_t displayMode, pixelScale, historicalWidth, historicalHeight;
    DisplayLayout expected;  // client, logical, scale, offsets, historical
};

TEST(ComputeLayout, Table) {
    // The offsets are half of what the scaled picture leaves free: 3840 - 2 * 1152 = 1536 gives
    // 768. Adaptive scales are dpi / 96 rounded to nearest, so 120 gives 1, 144 gives 2 and 240
    // gives 3. A pixel scale of 1 caps the historical scale, while 3 sets the adaptive one.
    const LayoutCase cases[] = {
        {"historical 1920x1080", 1920, 1080, 96, false, 1, 0, 0, 0, {1920, 1080, 1152, 900, 1, 384, 90, true}},
        {"historical 2560x1600", 2560, 1600, 96, false, 1, 0, 0, 0, {2560, 1600, 1152, 900, 1, 704, 350, true}},
        {"historical 3840x2160", 3840, 2160, 96, false, 1, 0, 0, 0, {3840, 2160, 1152, 900, 2, 768, 180, true}},
        {"historical scale capped", 3840, 2160, 96, false, 1, 1, 0, 0, {3840, 2160, 1152, 900, 1, 1344, 630, true}},
        {"historical falls to 1024x768", 1280, 800, 96, false, 1, 0, 0, 0, {1280, 800, 1024, 768, 1, 128, 16, true}},
        {"historical nothing fits", 600, 400, 96, false, 1, 0, 0, 0, {600, 400, 600, 400, 1, 0, 0, true}},
        {"historical configured size", 1920, 1080, 96, false, 1, 0, 640, 480, {1920, 1080, 640, 480, 2, 320, 60, true}},
        {"adaptive 144 dpi", 3840, 2160, 144, false, 0, 0, 0, 0, {3840, 2160, 1920, 1080, 2, 0, 0, false}},
        {"adaptive 120 dpi", 1000, 700, 120, false, 0, 0, 0, 0, {1000, 700, 1000, 700, 1, 0, 0, false}},
        {"adaptive 240 dpi", 999, 700, 240, false, 0, 0, 0, 0, {999, 700, 333, 233, 3, 0, 0, false}},
        {"adaptive pixel scale 3", 1000, 700, 96, false, 0, 3, 0, 0, {1000, 700, 333, 233, 3, 0, 0, false}},
        {"adaptive width cap", 40000, 100, 96, false, 0, 0, 0, 0, {40000, 100, 16384, 100, 1, 11808, 0, false}},
        {"scale limited by a tiny client", 2, 5, 480, false, 0, 0, 0, 0, {2, 5, 1, 2, 2, 0, 0, false}},
        {"zero client", 0, -3, 0, false, 0, 0, 0, 0, {1, 1, 1, 1, 1, 0, 0, false}},
        {"preview in historical mode", 152, 112, 192, true, 1, 4, 0, 0, {152, 112, 152, 112, 1, 0, 0, false}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        Settings s;
        s.DisplayMode = c.displayMode;
        s.PixelScale = c.pixelScale;
        s.HistoricalWidth = c.historicalWidth;
        s.HistoricalHeight = c.historicalHeight;
        const DisplayLayout got = computeLayout(c.clientWidth, c.clientHeight, c.dpi, c.preview, s);
        EXPECT_EQ(got.clientWidth, c.expected.clientWidth);
        EXPECT_EQ(got.clientHeight, c.expected.clientHeight);
        EXPECT_EQ(got.logicalWidth, c.expected.logicalWidth);
        EXPECT_EQ(got.logicalHeight, c.expected.logicalHeight);
        EXPECT_EQ(got.scale, c.expected.scale);
        EXPECT_EQ(got.offsetX, c.expected.offsetX);
        EXPECT_EQ(got.offsetY, c.expected.offsetY);
        EXPECT_EQ(got.historical, c.expected.historical);
    }
}

TEST(ClientToLogical, EdgesOfTheLogicalArea) {
    Settings s;
    s.DisplayMode = 1;
    const DisplayLayout layout = computeLayout(3840, 2160, 96, false, s);  // 1152 x 900 at scale 2, offsets 768, 180
    // One column left of the picture. The difference is -1, and -1 / 2 is 0 in integer division,
    // so a mapping that merely divided would report column 0.
    EXPECT_FALSE(clientToLogical(layout, 767, 500));
    EXPECT_FALSE(clientToLogical(layout, 800, 179));
    const auto first = clientToLogical(layout, 768, 180);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->x, 0);
    EXPECT_EQ(first->y, 0);
    // The last client pixel of the picture: (3071 - 768) / 2 = 1151, as both client columns of a
    // doubled pixel map to the same logical one.
    const auto last = clientToLogical(layout, 768 + 2 * 1152 - 1, 180 + 2 * 900 - 1);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->x, 1151);
    EXPECT_EQ(last->y, 899);
    EXPECT_FALSE(clientToLogical(layout, 768 + 2 * 1152, 300));
    EXPECT_FALSE(clientToLogical(layout, 800, 180 + 2 * 900));
}

}  // namespace
}  // namespace quillmoor

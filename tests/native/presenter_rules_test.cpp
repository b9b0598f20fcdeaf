/*
 * Tests the arithmetic between the logical image and the window: clipping rectangles, choosing
 * what GDI converts and copies, finding the visible part of a larger world, joining copies and
 * packing shader data; also the mapping of present results and the GPU timing slots. Two helpers
 * build layouts, layoutOf for a centred image with borders and viewOf for a window onto a world.
 * Rectangles are half-open, with x1 and y1 just outside. Fixed tables pin the edge cases, and a
 * randomised test compares gdiSpan with a model worked out pixel by pixel.
 */
#include "present/presenter_rules.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace quillmoor {
namespace {

// The client size is derived, so the borders are equal on opposite sides: scale 3 with offsets 5
// and 2 on 100 x 50 gives 3 * 100 + 2 * 5 = 310 by 3 * 50 + 2 * 2 = 154.
DisplayLayout layoutOf(int32_t scale, int32_t offsetX, int32_t offsetY, int32_t logicalWidth, int32_t logicalHeight) {
    DisplayLayout layout;
    layout.scale = scale;
    layout.offsetX = offsetX;
    layout.offsetY = offsetY;
    layout.logicalWidth = logicalWidth;
    layout.logicalHeight = logicalHeight;
    layout.clientWidth = scale * logicalWidth + 2 * offsetX;
    layout.clientHeight = scale * logicalHeight + 2 * offsetY;
    return layout;
}

// A rectangle that is outside, inverted or without width must come back as the default DirtyRect
// and not as some other empty shape, since whole rectangles are compared. The case from INT32_MIN
// to INT32_MAX has a width that does not fit in 32 bits, so clipping cannot rest on the width.
TEST(ClipToImage, Table) {
    struct Case {
        const char* name;
        DirtyRect rect;
        DirtyRect expected;
    };
    const Case cases[] = {
        {"inside", {3, 4, 10, 12}, {3, 4, 10, 12}},
        {"the whole image", {0, 0, 100, 50}, {0, 0, 100, 50}},
        {"beyond every edge", {-5, -7, 300, 90}, {0, 0, 100, 50}},
        {"right of the image", {100, 0, 120, 10}, {}},
        {"below the image", {0, 50, 10, 60}, {}},
        {"left of the image", {-20, 0, 0, 10}, {}},
        {"entirely negative", {-9, -9, -1, -1}, {}},
        {"inverted", {20, 20, 10, 30}, {}},
        {"zero width", {5, 5, 5, 9}, {}},
        {"the empty rectangle", {}, {}},
        {"one pixel at the far corner", {99, 49, 100, 50}, {99, 49, 100, 50}},
        {"the widest rectangle", {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, {0, 0, 100, 50}},
    };
    for (const Case& c : cases) EXPECT_EQ(clipToImage(c.rect, 100, 50), c.expected) << c.name;
    EXPECT_EQ(clipToImage({0, 0, 5, 5}, 0, 0), DirtyRect{}) << "a 0 x 0 image";
}

// The expected GdiSpan lists the clipped logical span, the ends xEnd and yEnd of what fits in the
// bitmap, then the copy's position and size in client pixels. For {10, 20, 12, 25} at scale 3
// behind borders of 5 and 2 the copy starts at 5 + 3 * 10 = 35 and 2 + 3 * 20 = 62 and measures 3
// * 2 = 6 by 3 * 5 = 15.
TEST(GdiSpan, Table) {
    struct Case {
        const char* name;
        DirtyRect dirty;
        bool full;
        int32_t fbWidth, fbHeight;
        DisplayLayout layout;
        int32_t dibWidth, dibHeight;
        GdiSpan expected;
    };
    const DisplayLayout plain = layoutOf(1, 0, 0, 100, 50);
    const DisplayLayout scaled = layoutOf(3, 5, 2, 100, 50);  // client 310 x 154
    const Case cases[] = {
        {"full at scale 1", {}, true, 100, 50, plain, 100, 50, {{0, 0, 100, 50}, 100, 50, 0, 0, 100, 50}},
        {"full copies the whole bitmap, borders included", {1, 1, 2, 2}, true, 100, 50, scaled, 310, 154,
         {{0, 0, 100, 50}, 100, 50, 0, 0, 310, 154}},
        {"a rectangle at scale 3 with borders", {10, 20, 12, 25}, false, 100, 50, scaled, 310, 154,
         {{10, 20, 12, 25}, 12, 25, 35, 62, 6, 15}},
        {"beyond the framebuffer is clipped", {90, 40, 130, 70}, false, 100, 50, scaled, 310, 154,
         {{90, 40, 100, 50}, 100, 50, 275, 122, 30, 30}},
        {"negative corner is clipped", {-4, -4, 2, 3}, false, 100, 50, plain, 100, 50,
         {{0, 0, 2, 3}, 2, 3, 0, 0, 2, 3}},
        {"entirely outside: nothing", {100, 0, 110, 10}, false, 100, 50, plain, 100, 50, {}},
        {"negative size: nothing", {10, 10, 5, 20}, false, 100, 50, plain, 100, 50, {}},
        {"the empty rectangle: nothing", {}, false, 100, 50, plain, 100, 50, {}},
        // A bitmap of 200 x 100 cannot hold 100 x 50 at scale 3 behind a 5 x 2 border:
        // (200 - 5) / 3 = 65 columns and (100 - 2) / 3 = 32 rows fit; the copy stays unclipped.
        {"a bitmap smaller than the scaled framebuffer", {60, 30, 80, 40}, false, 100, 50, scaled, 200, 100,
         {{60, 30, 80, 40}, 65, 32, 185, 92, 60, 30}},
        {"full into a small bitmap", {}, true, 100, 50, scaled, 200, 100, {{0, 0, 100, 50}, 65, 32, 0, 0, 200, 100}},
        // (1 - 5) / 3 truncates to -1: no column fits, nothing is converted.
        {"a border wider than the bitmap", {0, 0, 4, 4}, false, 100, 50, scaled, 1, 1,
         {{0, 0, 4, 4}, -1, 0, 5, 2, 12, 12}},
        {"a 0 x 0 framebuffer, full", {}, true, 0, 0, plain, 1, 1, {}},
        {"a 1 x 1 bitmap of a 0 x 0 client", {0, 0, 1, 1}, false, 1, 1, layoutOf(1, 0, 0, 1, 1), 1, 1,
         {{0, 0, 1, 1}, 1, 1, 0, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GdiSpan got = gdiSpan(c.dirty, c.full, c.fbWidth, c.fbHeight, c.layout, c.dibWidth, c.dibHeight);
        EXPECT_EQ(got.span, c.expected.span);
        // With nothing to convert the other fields carry no meaning, so they are not compared.
        if (c.expected.span.empty()) continue;
        EXPECT_EQ(got.xEnd, c.expected.xEnd);
        EXPECT_EQ(got.yEnd, c.expected.yEnd);
        EXPECT_EQ(got.blitX, c.expected.blitX);
        EXPECT_EQ(got.blitY, c.expected.blitY);
        EXPECT_EQ(got.blitWidth, c.expected.blitWidth);
        EXPECT_EQ(got.blitHeight, c.expected.blitHeight);
    }
}

// Against a pixel model: every converted logical pixel is inside the
// framebuffer and the dirty rectangle, its whole scaled square is inside the
// bitmap, and every logical pixel with those properties is converted.
TEST(GdiSpan, ConvertsExactlyWhatFits) {
    // The fixed seed brings up the same trials on each run of the same build, so a failing trial
    // number can be reproduced.
    std::mt19937 random(7);
    auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(random); };
    for (int trial = 0; trial < 400; ++trial) {
        const int32_t fbWidth = pick(1, 12), fbHeight = pick(1, 12), scale = pick(1, 4);
        const DisplayLayout layout = layoutOf(scale, pick(0, 6), pick(0, 6), fbWidth, fbHeight);
        const int32_t dibWidth = pick(1, layout.clientWidth + 4), dibHeight = pick(1, layout.clientHeight + 4);
        // Corners are picked independently, so a rectangle may be inverted, empty or partly
        // outside; changed below is then false for the pixels it does not hold.
        const DirtyRect dirty{pick(-4, 14), pick(-4, 14), pick(-4, 14), pick(-4, 14)};
        const bool full = pick(0, 5) == 0;
        const GdiSpan got = gdiSpan(dirty, full, fbWidth, fbHeight, layout, dibWidth, dibHeight);
        for (int32_t y = 0; y < fbHeight; ++y)
            for (int32_t x = 0; x < fbWidth; ++x) {
                const bool changed = full || (x >= dirty.x0 && x < dirty.x1 && y >= dirty.y0 && y < dirty.y1);
                // A logical pixel fits when the far edge of its scaled square is within the
                // bitmap; x + 1 gives that edge, so a square that is partly inside does not count.
                const bool fits = layout.offsetX + scale * (x + 1) <= dibWidth &&
                                  layout.offsetY + scale * (y + 1) <= dibHeight;
                const bool converted = x >= got.span.x0 && x < got.xEnd && y >= got.span.y0 && y < got.yEnd;
                ASSERT_EQ(converted, changed && fits) << "trial " << trial << " pixel " << x << "," << y;
            }
    }
}

// A window onto a larger world: offsets are the client position of world
// pixel (0, 0), and the window's edges may cut logical pixels.
DisplayLayout viewOf(int32_t scale, int32_t offsetX, int32_t offsetY, int32_t worldWidth, int32_t worldHeight,
                     int32_t clientWidth, int32_t clientHeight) {
    DisplayLayout layout;
    layout.scale = scale;
    layout.offsetX = offsetX;
    layout.offsetY = offsetY;
    layout.logicalWidth = worldWidth;
    layout.logicalHeight = worldHeight;
    layout.clientWidth = clientWidth;
    layout.clientHeight = clientHeight;
    return layout;
}

// For the right monitor the world starts 1152 columns and 150 rows outside the window, so an 800 x
// 600 client shows columns 1152 to 1952 and rows 150 to 750. BitmapMargins gives, for each side,
// the client pixels needed to complete a logical pixel that the window's edge cuts.
TEST(VisibleLogical, Table) {
    struct Case {
        const char* name;
        DisplayLayout layout;
        DirtyRect visible;
        BitmapMargins margins;
    };
    const Case cases[] = {
        {"a centred layout shows everything", layoutOf(3, 5, 2, 100, 50), {0, 0, 100, 50}, {}},
        {"the right monitor of two", viewOf(1, -1152, -150, 1952, 900, 800, 600), {1152, 150, 1952, 750}, {}},
        {"the left monitor of two", viewOf(1, 0, 0, 1952, 900, 1152, 900), {0, 0, 1152, 900}, {}},
        // Client row 0 is the second half of world row 50; 1365 columns end in the first half of column 682.
        {"edges that cut pixels at scale 2", viewOf(2, 0, -101, 1962, 800, 1365, 768), {0, 50, 683, 435},
         {0, 1, 1, 1}},
        {"left of the world's last column", viewOf(2, -1365, 0, 1962, 800, 2560, 1600), {682, 0, 1962, 800},
         {1, 0, 0, 0}},
        {"a window beyond the world", viewOf(1, -3000, 0, 1952, 900, 800, 600), {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(visibleLogical(c.layout), c.visible);
        EXPECT_EQ(cutPixelMargins(c.layout), c.margins);
        // In the bitmap with its margins every visible pixel is whole, and
        // the bitmap sees the same pixels.
        const DisplayLayout bitmap = bitmapLayout(c.layout, cutPixelMargins(c.layout));
        EXPECT_EQ(visibleLogical(bitmap), c.visible);
        if (c.visible.empty()) continue;
        EXPECT_GE(bitmap.offsetX + bitmap.scale * c.visible.x0, 0);
        EXPECT_GE(bitmap.offsetY + bitmap.scale * c.visible.y0, 0);
        EXPECT_LE(bitmap.offsetX + bitmap.scale * c.visible.x1, bitmap.clientWidth);
        EXPECT_LE(bitmap.offsetY + bitmap.scale * c.visible.y1, bitmap.clientHeight);
    }
}

// The GDI span of a window onto a world converts its part only, whole.
TEST(GdiSpan, AWindowOntoAWorldConvertsItsPart) {
    // At scale 2 and offset -1365 the window begins in the second half of column 682, so one extra
    // bitmap column on the left completes it and the bitmap's offset becomes -1364.
    const DisplayLayout view = viewOf(2, -1365, 0, 1962, 800, 2560, 1600);
    const BitmapMargins margins = cutPixelMargins(view);
    const DisplayLayout bitmap = bitmapLayout(view, margins);
    const GdiSpan full = gdiSpan({}, true, 1962, 800, bitmap, bitmap.clientWidth, bitmap.clientHeight);
    EXPECT_EQ(full.span, (DirtyRect{682, 0, 1962, 800}));
    EXPECT_EQ(full.xEnd, 1962);
    EXPECT_EQ(full.yEnd, 800);
    const GdiSpan left = gdiSpan({600, 10, 700, 20}, false, 1962, 800, bitmap, bitmap.clientWidth, bitmap.clientHeight);
    EXPECT_EQ(left.span, (DirtyRect{682, 10, 700, 20}));
    EXPECT_EQ(left.blitX - margins.left, -1) << "the cut pixel starts left of the window";
    // The rectangle ends at column 682, the first visible one, and as the end is exclusive nothing
    // is left.
    EXPECT_TRUE(gdiSpan({0, 0, 682, 800}, false, 1962, 800, bitmap, bitmap.clientWidth, bitmap.clientHeight).span.empty());
}

struct GroupCase {
    const char* name;
    std::vector<BlitRect> bands;
    int64_t pixelsPerCall;
    std::vector<BlitRect> groups;
};

// Joining is judged by the pixels of the common box that neither part needs. Two 10 x 16
// rectangles 32 rows apart have a box of 10 x 64 = 640 pixels and need 320, so 320 are wasted: an
// allowance of 319 keeps them apart and 320 joins them. In the chain, the first two waste 384 -
// 352 = 32 and join under 40; the third would waste 1440 - 832 = 608.
TEST(GroupBlits, NeighboursJoinWhileTheBoxWastesLittle) {
    const GroupCase cases[] = {
        {"none", {}, 100, {}},
        {"one", {{5, 0, 10, 16}}, 100, {{5, 0, 10, 16}}},
        {"the same columns join for free", {{5, 0, 10, 16}, {5, 16, 10, 16}}, 0, {{5, 0, 10, 32}}},
        {"a gap of rows wastes them", {{5, 0, 10, 16}, {5, 48, 10, 16}}, 319, {{5, 0, 10, 16}, {5, 48, 10, 16}}},
        {"a gap within the allowance", {{5, 0, 10, 16}, {5, 48, 10, 16}}, 320, {{5, 0, 10, 64}}},
        {"columns apart", {{0, 0, 4, 16}, {100, 16, 4, 16}}, 100, {{0, 0, 4, 16}, {100, 16, 4, 16}}},
        // The third is measured against the box of the first two and what they need.
        {"a chain", {{0, 0, 10, 16}, {0, 16, 12, 16}, {0, 32, 30, 16}}, 40, {{0, 0, 12, 32}, {0, 32, 30, 16}}},
        {"everything in one", {{0, 0, 10, 16}, {1000, 500, 10, 16}}, INT64_MAX / 2, {{0, 0, 1010, 516}}},
    };
    for (const GroupCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BlitRect> blits = c.bands;
        groupBlits(blits, c.pixelsPerCall);
        EXPECT_EQ(blits, c.groups);
    }
}

// An HRESULT with the top bit clear is a success. Of those in the table only the occluded status
// is told apart; of the failures only device removed and device reset are, and the rest become
// Failed.
TEST(PresentResultOf, Table) {
    struct Case {
        uint32_t hresult;
        PresentResult expected;
    };
    const Case cases[] = {
        {0x00000000, PresentResult::Ok},          // S_OK
        {0x00000001, PresentResult::Ok},          // S_FALSE
        {0x087A0001, PresentResult::Occluded},    // DXGI_STATUS_OCCLUDED
        {0x087A0002, PresentResult::Ok},          // another DXGI status
        {0x887A0005, PresentResult::DeviceLost},  // DXGI_ERROR_DEVICE_REMOVED
        {0x887A0007, PresentResult::DeviceLost},  // DXGI_ERROR_DEVICE_RESET
        {0x887A0006, PresentResult::Failed},      // DXGI_ERROR_DEVICE_HUNG is not a loss the caller can tell apart
        {0x887A0001, PresentResult::Failed},      // DXGI_ERROR_INVALID_CALL
        {0x80070057, PresentResult::Failed},      // E_INVALIDARG
        {0x8007000E, PresentResult::Failed},      // E_OUTOFMEMORY
        {0x80004005, PresentResult::Failed},      // E_FAIL
    };
    for (const Case& c : cases) EXPECT_EQ(presentResultOf(c.hresult), c.expected) << std::hex << c.hresult;
}

TEST(FloatPalette, EachByteComesBack) {
    uint32_t colours[256];
    // Each channel gets its own sequence, so swapped channels show: entry 1 is 0x01FE07, with red
    // 1, green 254 and blue 7.
    for (uint32_t i = 0; i < 256; ++i) colours[i] = (i << 16) | ((255 - i) << 8) | ((i * 7) & 0xFF);
    FloatPalette out;
    floatPalette(colours, out);
    for (uint32_t i = 0; i < 256; ++i) {
        SCOPED_TRACE(i);
        // What a render target of 8-bit unsigned normalised channels stores.
        auto stored = [](float f) { return uint32_t(f * 255.0f + 0.5f); };
        EXPECT_EQ(stored(out[i * 4 + 0]), i);
        EXPECT_EQ(stored(out[i * 4 + 1]), 255 - i);
        EXPECT_EQ(stored(out[i * 4 + 2]), (i * 7) & 0xFF);
        EXPECT_EQ(out[i * 4 + 3], 1.0f);
        EXPECT_EQ(out[i * 4 + 0], float(i) / 255.0f);
    }
    EXPECT_EQ(out[255 * 4 + 0], 1.0f);
    EXPECT_EQ(out[0 * 4 + 0], 0.0f);
}

TEST(ShaderParams, LayoutInItsSlots) {
    const ShaderParams p = shaderParams(layoutOf(3, 7, 9, 333, 233));
    EXPECT_EQ(p, (ShaderParams{7, 9, 3, 0, 333, 233, 0, 0}));
}

TEST(TimingSlots, ReadTwoFramesLate) {
    // Up to three presented frames no slot is old enough to read, and -1 says so.
    for (uint64_t frames = 0; frames < 3; ++frames) EXPECT_EQ(timingSlotToRead(frames + 1), -1) << frames;
    for (uint64_t frames = 4; frames < 40; ++frames) {
        // The frame just presented wrote slot (frames - 1) & 3; the one read is two frames older.
        EXPECT_EQ(timingSlotToRead(frames), timingSlotToWrite(frames - 3)) << frames;
        // The slots of the two latest frames must not be read, as the GPU may not have finished
        // with them.
        EXPECT_NE(timingSlotToRead(frames), timingSlotToWrite(frames - 1));
        EXPECT_NE(timingSlotToRead(frames), timingSlotToWrite(frames - 2));
    }
    // The slot is the frame count's low two bits, also for counts past 32 bits: 6 & 3 = 2.
    EXPECT_EQ(timingSlotToWrite(uint64_t(1) << 40 | 6), 2);
}

TEST(TimestampMilliseconds, Table) {
    // (3501000 - 1000) ticks at 1000000000 per second are 0.0035 s, or 3.5 ms. A frequency of zero
    // or a set last argument yields -1 instead of a time.
    EXPECT_DOUBLE_EQ(timestampMilliseconds(1000, 3501000, 1000000000, false), 3.5);
    EXPECT_DOUBLE_EQ(timestampMilliseconds(5, 5, 10000000, false), 0.0);
    EXPECT_EQ(timestampMilliseconds(0, 100, 1000, true), -1.0);
    EXPECT_EQ(timestampMilliseconds(0, 100, 0, false), -1.0);
}

}  // namespace
}  // namespace quillmoor

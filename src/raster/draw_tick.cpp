#include "raster/draw_tick.h"

#include <algorithm>
#include <limits>

#include "raster/line.h"

namespace quillmoor {

namespace {

constexpr uint8_t backgroundIndex = 0;
constexpr uint8_t xorValue = 1;  // the wasp index; XOR-ing it twice restores a pixel

struct Bounds {
    int16_t lo = std::numeric_limits<int16_t>::max();
    int16_t hi = std::numeric_limits<int16_t>::min();

    // Whole blocks of a fixed length first, which the compiler turns into
    // vector minimum and maximum; then the tail.
    void widen(const int16_t* row, int64_t count) {
        constexpr int64_t block = 32;
        int16_t l = lo, h = hi;
        int64_t i = 0;
        for (; i + block <= count; i += block) {
            for (int64_t j = 0; j < block; ++j) {
                l = std::min(l, row[i + j]);
                h = std::max(h, row[i + j]);
            }
        }
        for (; i < count; ++i) {
            l = std::min(l, row[i]);
            h = std::max(h, row[i]);
        }
        lo = l, hi = h;
    }
};

}  // namespace

bool erasesBees(const SegmentView& segments, const DrawState& state) {
    const uint64_t trail = uint64_t(segments.trail);
    return state.xswarmOrder ? segments.tick >= trail : trail == 1 || segments.tick >= trail;
}

bool erasesOldWasp(const SegmentView& segments, const DrawState& state) {
    return !state.xswarmOrder || segments.tick >= 1;
}

void drawTick(Framebuffer& framebuffer, const SegmentView& segments, const DrawState& state, int32_t lo, int32_t hi) {
    const LineTarget target = lineTarget(framebuffer, lo, hi);
    if (target.empty()) return;

    const int16_t* wx = segments.waspX;
    const int16_t* wy = segments.waspY;
    const int64_t count = segments.count;
    const bool xorMode = state.xorDraw;
    const Plot plot = xorMode ? Plot::Xor : Plot::Store;
    const uint8_t eraseColour = xorMode ? xorValue : backgroundIndex;
    const uint8_t waspColour = xorMode ? xorValue : state.waspIndex;
    const uint8_t beeColour = xorMode ? xorValue : state.beeIndex;

    if (erasesOldWasp(segments, state)) drawLine(target, wx[1], wy[1], wx[2], wy[2], xorMode, eraseColour);
    auto drawNewWasp = [&] { drawLine(target, wx[0], wy[0], wx[1], wy[1], xorMode, waspColour); };
    // In the xswarm order the bee erase comes after the wasp is drawn and may nick it.
    if (state.xswarmOrder) drawNewWasp();
    if (erasesBees(segments, state)) drawLines(target, segments.oldBees, 0, count, 0, 0, plot, eraseColour);
    if (!state.xswarmOrder) drawNewWasp();
    drawLines(target, segments.newBees, 0, count, 0, 0, plot, beeColour);
}

void SegmentBounds::unite(const SegmentBounds& other) {
    x0 = std::min(x0, other.x0);
    x1 = std::max(x1, other.x1);
    y0 = std::min(y0, other.y0);
    y1 = std::max(y1, other.y1);
}

SegmentBounds segmentBounds(const SegmentView& segments, int64_t first, int64_t end) {
    Bounds bx, by;
    const int64_t n = end - first;
    if (n <= 0) return {};
    auto widen = [&](const int16_t* x, const int16_t* y) {
        bx.widen(x + first, n);
        by.widen(y + first, n);
    };
    const SegmentRows& fresh = segments.newBees;
    const SegmentRows& old = segments.oldBees;
    widen(fresh.fromX, fresh.fromY);
    widen(fresh.toX, fresh.toY);
    if (old.fromX != fresh.toX) widen(old.fromX, old.fromY);  // trail 1 shares the row
    widen(old.toX, old.toY);
    return {bx.lo, bx.hi, by.lo, by.hi};
}

DirtyRect tickDirtyRect(const SegmentView& segments, const SegmentBounds& bees, int32_t width, int32_t height) {
    const int16_t* wx = segments.waspX;
    const int16_t* wy = segments.waspY;
    DirtyRect rect{std::min({wx[0], wx[1], wx[2]}), std::min({wy[0], wy[1], wy[2]}),
                   std::max({wx[0], wx[1], wx[2]}) + 1, std::max({wy[0], wy[1], wy[2]}) + 1};
    // Both bee boxes are non-empty, so their union spans the end points of
    // the new and of the old segments.
    if (bees.x0 <= bees.x1) rect = unite(rect, DirtyRect{bees.x0, bees.y0, bees.x1 + 1, bees.y1 + 1});

    rect.x0 = std::max(rect.x0, 0);
    rect.y0 = std::max(rect.y0, 0);
    rect.x1 = std::min(rect.x1, width);
    rect.y1 = std::min(rect.y1, height);
    return rect.empty() ? DirtyRect{} : rect;
}

DirtyRect tickDirtyRect(const SegmentView& segments, int32_t width, int32_t height) {
    return tickDirtyRect(segments, segmentBounds(segments, 0, segments.count), width, height);
}

}  // namespace quillmoor

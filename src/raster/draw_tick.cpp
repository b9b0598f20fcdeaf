#include "raster/draw_tick.h"

#include <algorithm>
#include <limits>

#include "raster/line.h"

namespace quillmoor {

namespace {

constexpr uint8_t backgroundIndex = 0;
constexpr uint8_t xorValue = 1;  // the wasp index; XOR-ing it twice restores a pixel

void drawBees(const LineTarget& target, const SegmentRows& rows, int64_t count, const std::span<const int32_t>* list,
              bool xorMode, uint8_t colour) {
    auto one = [&](int64_t i) {
        drawLine(target, rows.fromX[i], rows.fromY[i], rows.toX[i], rows.toY[i], xorMode, colour);
    };
    if (list) {
        for (const int32_t i : *list) one(i);
    } else {
        for (int64_t i = 0; i < count; ++i) one(i);
    }
}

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

void drawTick(Framebuffer& framebuffer, const SegmentView& segments, const DrawState& state, int32_t lo, int32_t hi,
              const BandLists* lists) {
    const LineTarget target = lineTarget(framebuffer, lo, hi);
    if (target.empty()) return;

    const int16_t* wx = segments.waspX;
    const int16_t* wy = segments.waspY;
    const uint64_t tick = segments.tick;
    const int32_t trail = segments.trail;
    const int64_t count = segments.count;
    const bool xorMode = state.xorDraw;
    const uint8_t eraseColour = xorMode ? xorValue : backgroundIndex;
    const uint8_t waspColour = xorMode ? xorValue : state.waspIndex;
    const uint8_t beeColour = xorMode ? xorValue : state.beeIndex;
    const std::span<const int32_t>* eraseList = lists ? &lists->erase : nullptr;
    const std::span<const int32_t>* drawList = lists ? &lists->draw : nullptr;

    auto eraseOldWasp = [&] { drawLine(target, wx[1], wy[1], wx[2], wy[2], xorMode, eraseColour); };
    auto drawNewWasp = [&] { drawLine(target, wx[0], wy[0], wx[1], wy[1], xorMode, waspColour); };
    auto eraseOldBees = [&] { drawBees(target, segments.oldBees, count, eraseList, xorMode, eraseColour); };

    if (!state.xswarmOrder) {
        eraseOldWasp();
        if (trail == 1 || tick >= uint64_t(trail)) eraseOldBees();
        drawNewWasp();
    } else {
        // The bee erase comes after the wasp is drawn and may nick it.
        if (tick >= 1) eraseOldWasp();
        drawNewWasp();
        if (tick >= uint64_t(trail)) eraseOldBees();
    }
    drawBees(target, segments.newBees, count, drawList, xorMode, beeColour);
}

DirtyRect tickDirtyRect(const SegmentView& segments, int32_t width, int32_t height) {
    const int16_t* wx = segments.waspX;
    const int16_t* wy = segments.waspY;
    DirtyRect rect{std::min({wx[0], wx[1], wx[2]}), std::min({wy[0], wy[1], wy[2]}),
                   std::max({wx[0], wx[1], wx[2]}) + 1, std::max({wy[0], wy[1], wy[2]}) + 1};

    const int64_t count = segments.count;
    if (count > 0) {
        // Both bee boxes are non-empty, so their union spans the end points
        // of the new and of the old segments.
        const SegmentRows& fresh = segments.newBees;
        const SegmentRows& old = segments.oldBees;
        Bounds bx, by;
        auto widen = [&](const int16_t* x, const int16_t* y) {
            bx.widen(x, count);
            by.widen(y, count);
        };
        widen(fresh.fromX, fresh.fromY);
        widen(fresh.toX, fresh.toY);
        if (old.fromX != fresh.toX) widen(old.fromX, old.fromY);  // trail 1 shares the row
        widen(old.toX, old.toY);
        rect = unite(rect, DirtyRect{bx.lo, by.lo, bx.hi + 1, by.hi + 1});
    }

    rect.x0 = std::max(rect.x0, 0);
    rect.y0 = std::max(rect.y0, 0);
    rect.x1 = std::min(rect.x1, width);
    rect.y1 = std::min(rect.y1, height);
    return rect.empty() ? DirtyRect{} : rect;
}

}  // namespace quillmoor

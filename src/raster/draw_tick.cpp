#include "raster/draw_tick.h"

#include <algorithm>
#include <limits>

#include "raster/line.h"

namespace quillmoor {

namespace {

constexpr uint8_t backgroundIndex = 0;
constexpr uint8_t xorValue = 1;  // the wasp index; XOR-ing it twice restores a pixel

// Bee segments from the positions in one pair of ring rows to the next.
struct SegmentRows {
    const int16_t* fromX;
    const int16_t* fromY;
    const int16_t* toX;
    const int16_t* toY;
};

SegmentRows segmentRows(const Swarm& swarm, int32_t newer) {
    return {swarm.xRow(newer), swarm.yRow(newer), swarm.xRow(newer + 1), swarm.yRow(newer + 1)};
}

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

void drawTick(Framebuffer& framebuffer, const Swarm& swarm, const DrawState& state, int32_t lo, int32_t hi,
              const BandLists* lists) {
    const LineTarget target = lineTarget(framebuffer, lo, hi);
    if (target.empty()) return;

    const WaspState& w = swarm.wasp();
    const uint64_t tick = swarm.tick();
    const int32_t trail = swarm.config().trail;
    const int64_t count = swarm.count();
    const bool xorMode = state.xorDraw;
    const uint8_t eraseColour = xorMode ? xorValue : backgroundIndex;
    const uint8_t waspColour = xorMode ? xorValue : state.waspIndex;
    const uint8_t beeColour = xorMode ? xorValue : state.beeIndex;
    const SegmentRows oldBees = segmentRows(swarm, trail);
    const SegmentRows newBees = segmentRows(swarm, 0);
    const std::span<const int32_t>* eraseList = lists ? &lists->erase : nullptr;
    const std::span<const int32_t>* drawList = lists ? &lists->draw : nullptr;

    auto eraseOldWasp = [&] { drawLine(target, w.x1, w.y1, w.x2, w.y2, xorMode, eraseColour); };
    auto drawNewWasp = [&] { drawLine(target, w.x0, w.y0, w.x1, w.y1, xorMode, waspColour); };
    auto eraseOldBees = [&] { drawBees(target, oldBees, count, eraseList, xorMode, eraseColour); };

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
    drawBees(target, newBees, count, drawList, xorMode, beeColour);
}

DirtyRect tickDirtyRect(const Swarm& swarm, int32_t width, int32_t height) {
    const WaspState& w = swarm.wasp();
    DirtyRect rect{std::min({w.x0, w.x1, w.x2}), std::min({w.y0, w.y1, w.y2}),
                   std::max({w.x0, w.x1, w.x2}) + 1, std::max({w.y0, w.y1, w.y2}) + 1};

    const int64_t count = swarm.count();
    if (count > 0) {
        // Both bee boxes are non-empty, so their union spans the rows 0, 1
        // (new segments) and trail, trail + 1 (old segments).
        const int32_t trail = swarm.config().trail;
        Bounds bx, by;
        auto widen = [&](int32_t row) {
            bx.widen(swarm.xRow(row), count);
            by.widen(swarm.yRow(row), count);
        };
        widen(0);
        widen(1);
        for (int32_t row = std::max(2, trail); row <= trail + 1; ++row) widen(row);
        rect = unite(rect, DirtyRect{bx.lo, by.lo, bx.hi + 1, by.hi + 1});
    }

    rect.x0 = std::max(rect.x0, 0);
    rect.y0 = std::max(rect.y0, 0);
    rect.x1 = std::min(rect.x1, width);
    rect.y1 = std::min(rect.y1, height);
    return rect.empty() ? DirtyRect{} : rect;
}

}  // namespace quillmoor

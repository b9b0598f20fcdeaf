/*
 * Draws one tick's erases and plots and works out the rectangle they can touch. drawTick wraps the
 * bee passes as two callbacks for drawInTickOrder, which runs them between the wasp's own erase
 * and draw. Separately, segmentBounds reduces the bees' end points to a box, which tickDirtyRect
 * joins with the wasp's points and clips to the image.
 */
#include "raster/draw_tick.h"

#include <algorithm>
#include <limits>

#include "raster/line.h"

namespace quillmoor {

namespace {

// Starts inverted, lo 32767 above hi -32768, so the first value sets both ends and an unwidened
// range still reads as empty.
struct Bounds {
    int16_t lo = std::numeric_limits<int16_t>::max();
    int16_t hi = std::numeric_limits<int16_t>::min();

    // Whole blocks of a fixed length first, which the compiler turns into
    // vector minimum and maximum; then the tail.
    void widen(const int16_t* row, int64_t count) {
        constexpr int64_t block = 32;
        // Locals keep the running extremes out of memory that row might alias. With count 70, two
        // blocks cover elements 0 to 63 and the tail takes the last six.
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
    // With a trail of 4, ticks 0 to 3 erase no bees. A trail of 1 erases from tick 0 on, except in
    // the xswarm order, which waits for tick 1.
    return state.xswarmOrder ? segments.tick >= trail : trail == 1 || segments.tick >= trail;
}

bool erasesOldWasp(const SegmentView& segments, const DrawState& state) {
    return !state.xswarmOrder || segments.tick >= 1;
}

void drawInTickOrder(const LineTarget& target, const SegmentView& s, const DrawState& state, const BeePasses& bees) {
    const bool xorMode = state.xorDraw;
    auto drawNewWasp = [&] {
        // Points 0 and 1 span the new segment, 1 and 2 the old one. In XOR mode erase and draw
        // plot the same value, as the second plot undoes the first.
        drawLine(target, s.waspX[0], s.waspY[0], s.waspX[1], s.waspY[1], xorMode, xorMode ? xorValue : state.waspIndex);
    };
    if (erasesOldWasp(s, state))
        drawLine(target, s.waspX[1], s.waspY[1], s.waspX[2], s.waspY[2], xorMode, xorMode ? xorValue : backgroundIndex);
    if (state.xswarmOrder) drawNewWasp();
    if (erasesBees(s, state)) bees.erase(bees.context);
    if (!state.xswarmOrder) drawNewWasp();
    bees.draw(bees.context);
}

void drawTick(Framebuffer& framebuffer, const SegmentView& segments, const DrawState& state, int32_t lo, int32_t hi) {
    struct OnePass {
        LineTarget target;
        const SegmentView* segments;
        Plot plot;
        uint8_t eraseColour, beeColour;

        static void erase(void* self) {
            const auto& p = *static_cast<const OnePass*>(self);
            drawLines(p.target, p.segments->oldBees, 0, p.segments->count, 0, 0, p.plot, p.eraseColour);
        }
        static void draw(void* self) {
            const auto& p = *static_cast<const OnePass*>(self);
            drawLines(p.target, p.segments->newBees, 0, p.segments->count, 0, 0, p.plot, p.beeColour);
        }
    };
    const LineTarget target = lineTarget(framebuffer, lo, hi);
    if (target.empty()) return;
    const bool xorMode = state.xorDraw;
    OnePass pass{target, &segments, xorMode ? Plot::Xor : Plot::Store, xorMode ? xorValue : backgroundIndex,
                 xorMode ? xorValue : state.beeIndex};
    drawInTickOrder(target, segments, state, {&OnePass::erase, &OnePass::draw, &pass});
}

// Empty bounds leave the other side unchanged, so ranges of bees can be measured separately and
// joined in any order.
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
    // Only the x pointers are compared, so the y rows must be shared whenever the x rows are.
    if (old.fromX != fresh.toX) widen(old.fromX, old.fromY);  // trail 1 shares the row
    widen(old.toX, old.toY);
    return {bx.lo, bx.hi, by.lo, by.hi};
}

DirtyRect tickDirtyRect(const SegmentView& segments, const SegmentBounds& bees, int32_t width, int32_t height) {
    const int16_t* wx = segments.waspX;
    const int16_t* wy = segments.waspY;
    // Right and bottom edges are exclusive: wasp x of 10, 14 and 12 gives 10 to 15. The sum is an
    // int, so 32767 + 1 does not wrap.
    DirtyRect rect{std::min({wx[0], wx[1], wx[2]}), std::min({wy[0], wy[1], wy[2]}),
                   std::max({wx[0], wx[1], wx[2]}) + 1, std::max({wy[0], wy[1], wy[2]}) + 1};
    // Both bee boxes are non-empty, so their union spans the end points of
    // the new and of the old segments.
    if (bees.x0 <= bees.x1) rect = unite(rect, DirtyRect{bees.x0, bees.y0, bees.x1 + 1, bees.y1 + 1});

    rect.x0 = std::max(rect.x0, 0);
    rect.y0 = std::max(rect.y0, 0);
    rect.x1 = std::min(rect.x1, width);
    rect.y1 = std::min(rect.y1, height);
    // A box wholly left of the image, say -9 to -2, clips to 0 and -2; such inverted results
    // become all zero.
    return rect.empty() ? DirtyRect{} : rect;
}

DirtyRect tickDirtyRect(const SegmentView& segments, int32_t width, int32_t height) {
    return tickDirtyRect(segments, segmentBounds(segments, 0, segments.count), width, height);
}

}  // namespace quillmoor

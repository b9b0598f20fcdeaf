#include "raster/line.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <utility>

namespace quillmoor {

namespace {

// Bit k set: octant code k rounds its error ties the other way. This is the
// sample server's default, and it makes every segment direction-independent.
constexpr uint32_t zeroLineBias = 216;

// The Bresenham walk of one segment, in major/minor axis form.
struct LineSteps {
    int32_t count;       // steps along the major axis; count + 1 pixels
    int32_t error;       // initial error term
    int32_t bias;        // the octant's bias bit
    int32_t majorTwice;  // 2 x major delta
    int32_t minorTwice;  // 2 x minor delta
    int32_t majorX, majorY;
    int32_t minorX, minorY;
};

LineSteps lineSteps(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    const int32_t adx = std::abs(x2 - x1);
    const int32_t ady = std::abs(y2 - y1);
    const int32_t sx = x2 < x1 ? -1 : 1;
    const int32_t sy = y2 < y1 ? -1 : 1;
    const bool xMajor = adx > ady;  // ties (diagonals, single points) are Y-major
    const uint32_t octant = (x2 < x1 ? 4u : 0u) | (y2 < y1 ? 2u : 0u) | (xMajor ? 0u : 1u);
    const int32_t bias = int32_t((zeroLineBias >> octant) & 1u);
    if (xMajor) return {adx, -adx - bias, bias, 2 * adx, 2 * ady, sx, 0, 0, sy};
    return {ady, -ady - bias, bias, 2 * ady, 2 * adx, 0, sy, sx, 0};
}

template <Plot Mode>
inline void plot(uint8_t* p, uint8_t colour) {
    if constexpr (Mode == Plot::Xor) {
        *p ^= colour;
    } else {
        *p = colour;
    }
}

// All ones when a step of the walk also moves along the minor axis. The
// error term's sign is as random as the slopes, so a branch on it would be
// mispredicted at about every other pixel.
inline int32_t minorMask(int32_t error) { return ~(error >> 31); }

// Walks pixels known to lie inside the target: no per-pixel test.
template <Plot Mode>
struct InsideCursor {
    uint8_t* p;
    ptrdiff_t major, minor;
    uint8_t colour;

    InsideCursor(const LineTarget& t, int32_t x, int32_t y, const LineSteps& s, uint8_t c)
        : p(t.pixels + ptrdiff_t(y) * t.stride + x),
          major(s.majorX + ptrdiff_t(s.majorY) * t.stride),
          minor(s.minorX + ptrdiff_t(s.minorY) * t.stride),
          colour(c) {}
    void put() { plot<Mode>(p, colour); }
    void step(int32_t mask) { p += major + (minor & ptrdiff_t(mask)); }
};

// Plots only the pixels inside the target's columns; used for the few
// segments that cross the left or right edge.
template <Plot Mode>
struct ClippedCursor {
    const LineTarget& t;
    int32_t x, y;
    const LineSteps& s;
    uint8_t colour;

    void put() {
        if (uint32_t(x) < uint32_t(t.width)) plot<Mode>(t.pixels + ptrdiff_t(y) * t.stride + x, colour);
    }
    void step(int32_t mask) { x += s.majorX + (s.minorX & mask), y += s.majorY + (s.minorY & mask); }
};

// Records the offset of every pixel from the start of the walk.
struct OffsetCursor {
    int32_t* out;
    int32_t offset, major, minor;

    void put() { *out++ = offset; }
    void step(int32_t mask) { offset += major + (minor & mask); }
};

// Plots the pixel under the cursor and the next `steps` ones.
template <typename Cursor>
inline void walk(Cursor cursor, int32_t error, int32_t steps, const LineSteps& s) {
    for (; steps > 0; --steps) {
        cursor.put();
        error += s.minorTwice;
        const int32_t mask = minorMask(error);
        cursor.step(mask);
        error -= s.majorTwice & mask;
    }
    cursor.put();
}

// Minor steps taken in the first k major steps, in closed form: the error
// term stays in [-2 x major, 0) after every step.
inline int64_t minorSteps(const LineSteps& s, int64_t k) {
    if (k == 0) return 0;
    return (k * s.minorTwice + s.majorTwice / 2 - s.bias) / s.majorTwice;
}

// The fewest major steps after which at least m minor steps have been taken;
// past the end of the walk when there are never that many.
inline int64_t stepsForMinor(const LineSteps& s, int64_t m) {
    if (m <= 0) return 0;
    if (s.minorTwice == 0) return int64_t(s.count) + 1;
    return (m * s.majorTwice - s.majorTwice / 2 + s.bias + s.minorTwice - 1) / s.minorTwice;
}

// The steps [first, last] of a walk whose rows lie in [lo, hi): contiguous,
// since the row moves monotonically. Empty when first > last.
struct StepRange {
    int64_t first, last;
};

StepRange rowsInBand(const LineSteps& s, int32_t y1, int32_t lo, int32_t hi) {
    // Row offsets from y1, in the direction the line moves.
    const int32_t sy = s.majorY + s.minorY;
    const int64_t from = sy < 0 ? int64_t(y1) - (hi - 1) : int64_t(lo) - y1;
    const int64_t to = sy < 0 ? int64_t(y1) - lo : int64_t(hi) - 1 - y1;
    if (s.majorY != 0) return {std::max<int64_t>(from, 0), std::min<int64_t>(to, s.count)};
    return {stepsForMinor(s, from), std::min<int64_t>(stepsForMinor(s, to + 1) - 1, s.count)};
}

// Plots every offset of a padded table entry without a loop, whose exit
// would be mispredicted as often as the segment lengths change. The padding
// repeats the last pixel, which a store may write twice.
template <Plot Mode, size_t... K>
inline void plotUnrolled(uint8_t* p, const int32_t* offsets, uint8_t colour, std::index_sequence<K...>) {
    (plot<Mode>(p + offsets[K], colour), ...);
}

// The pixels of a walk are distinct, so these writes are independent of
// each other and their order does not matter.
template <Plot Mode>
inline void plotOffsets(uint8_t* p, const int32_t* offsets, int32_t count, uint8_t colour) {
    if constexpr (Mode == Plot::Xor) {
        for (int32_t k = 0; k < count; ++k) p[offsets[k]] ^= colour;
    } else {
        plotUnrolled<Mode>(p, offsets, colour, std::make_index_sequence<LineOffsets::pixels>{});
    }
}

// Every segment but the short unclipped ones: the walk, clipped where needed.
template <Plot Mode>
[[gnu::noinline]] void walkLine(const LineTarget& t, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t colour,
                                bool columnsInside) {
    const LineSteps s = lineSteps(x1, y1, x2, y2);
    if (columnsInside && std::min(y1, y2) >= t.lo && std::max(y1, y2) < t.hi) {
        walk(InsideCursor<Mode>(t, x1, y1, s, colour), s.error, s.count, s);
        return;
    }
    // Start the walk at the first step inside the band's rows, with the
    // error term it would have reached there, and stop at the last one.
    const StepRange range = rowsInBand(s, y1, t.lo, t.hi);
    if (range.first > range.last) return;
    const int64_t m = minorSteps(s, range.first);
    const int32_t x = int32_t(x1 + range.first * s.majorX + m * s.minorX);
    const int32_t y = int32_t(y1 + range.first * s.majorY + m * s.minorY);
    const int32_t error = int32_t(s.error + range.first * s.minorTwice - m * s.majorTwice);
    const int32_t steps = int32_t(range.last - range.first);
    if (columnsInside)
        walk(InsideCursor<Mode>(t, x, y, s, colour), error, steps, s);
    else
        walk(ClippedCursor<Mode>{t, x, y, s, colour}, error, steps, s);
}

// Short unclipped segments, nearly all of a swarm's, take the table of
// offsets here, inlined into the caller's loop over the bees.
template <Plot Mode>
[[gnu::always_inline]] inline void drawLineIn(const LineTarget& t, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                              uint8_t colour) {
    const int32_t xmin = std::min(x1, x2), xmax = std::max(x1, x2);
    const int32_t ymin = std::min(y1, y2), ymax = std::max(y1, y2);
    if (ymax < t.lo || ymin >= t.hi || xmax < 0 || xmin >= t.width) return;
    const bool columnsInside = xmin >= 0 && xmax < t.width;
    if (columnsInside && ymin >= t.lo && ymax < t.hi) {
        if (const int32_t* offsets = t.offsets ? t.offsets->find(x2 - x1, y2 - y1) : nullptr) {
            plotOffsets<Mode>(t.pixels + ptrdiff_t(y1) * t.stride + x1, offsets, std::max(xmax - xmin, ymax - ymin) + 1,
                             colour);
            return;
        }
    }
    walkLine<Mode>(t, x1, y1, x2, y2, colour, columnsInside);
}

}  // namespace

LineTarget lineTarget(Framebuffer& framebuffer, int32_t lo, int32_t hi) {
    return {framebuffer.pixels(), framebuffer.stride(), framebuffer.width(), std::max(lo, 0),
            std::min(hi, framebuffer.height()), &framebuffer.lineOffsets()};
}

void walkOffsets(int32_t dx, int32_t dy, int32_t stride, int32_t* offsets) {
    const LineSteps s = lineSteps(0, 0, dx, dy);
    const OffsetCursor cursor{offsets, 0, s.majorX + s.majorY * stride, s.minorX + s.minorY * stride};
    walk(cursor, s.error, s.count, s);
}

void drawLine(const LineTarget& target, int32_t x1, int32_t y1, int32_t x2, int32_t y2, bool xorMode,
              uint8_t colour) {
    if (target.empty()) return;
    if (xorMode)
        drawLineIn<Plot::Xor>(target, x1, y1, x2, y2, colour);
    else
        drawLineIn<Plot::Store>(target, x1, y1, x2, y2, colour);
}

namespace {

// index(k) is the k-th segment drawn.
template <Plot Mode, typename Index>
void drawLinesIn(const LineTarget& t, const SegmentRows& r, int64_t count, Index index, int32_t dx, int32_t dy,
                 uint8_t colour) {
    for (int64_t k = 0; k < count; ++k) {
        const int64_t i = index(k);
        drawLineIn<Mode>(t, r.fromX[i] + dx, r.fromY[i] + dy, r.toX[i] + dx, r.toY[i] + dy, colour);
    }
}

template <typename Index>
void drawLinesAs(Plot mode, const LineTarget& t, const SegmentRows& r, int64_t count, Index index, int32_t dx,
                 int32_t dy, uint8_t colour) {
    if (t.empty()) return;
    if (mode == Plot::Xor)
        drawLinesIn<Plot::Xor>(t, r, count, index, dx, dy, colour);
    else
        drawLinesIn<Plot::Store>(t, r, count, index, dx, dy, colour);
}

}  // namespace

void drawLines(const LineTarget& target, const SegmentRows& rows, int64_t first, int64_t end, int32_t dx, int32_t dy,
               Plot mode, uint8_t colour) {
    drawLinesAs(mode, target, rows, end - first, [first](int64_t k) { return first + k; }, dx, dy, colour);
}

void drawListedLines(const LineTarget& target, const SegmentRows& rows, const int32_t* bees, int64_t count,
                     int32_t dx, int32_t dy, Plot mode, uint8_t colour) {
    drawLinesAs(mode, target, rows, count, [bees](int64_t k) { return int64_t(bees[k]); }, dx, dy, colour);
}

void drawSegment(Framebuffer& framebuffer, int32_t x1, int32_t y1, int32_t x2, int32_t y2, bool xorMode,
                 uint8_t colour, int32_t lo, int32_t hi) {
    drawLine(lineTarget(framebuffer, lo, hi), x1, y1, x2, y2, xorMode, colour);
}

}  // namespace quillmoor

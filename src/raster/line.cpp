#include "raster/line.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>

namespace quillmoor {

namespace {

// Bit k set: octant code k rounds its error ties the other way. This is the
// sample server's default, and it makes every segment direction-independent.
constexpr uint32_t zeroLineBias = 216;

// The Bresenham walk of one segment, in major/minor axis form.
struct LineSteps {
    int32_t count;       // steps along the major axis; count + 1 pixels
    int32_t error;       // initial error term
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
    if (xMajor) return {adx, -adx - bias, 2 * adx, 2 * ady, sx, 0, 0, sy};
    return {ady, -ady - bias, 2 * ady, 2 * adx, 0, sy, sx, 0};
}

template <bool Xor>
inline void plot(uint8_t* p, uint8_t colour) {
    if constexpr (Xor)
        *p ^= colour;
    else
        *p = colour;
}

// Walks pixels known to lie inside the target: no per-pixel test.
template <bool Xor>
struct InsideCursor {
    uint8_t* p;
    ptrdiff_t major, minor;
    uint8_t colour;

    InsideCursor(const LineTarget& t, int32_t x, int32_t y, const LineSteps& s, uint8_t c)
        : p(t.pixels + ptrdiff_t(y) * t.stride + x),
          major(s.majorX + ptrdiff_t(s.majorY) * t.stride),
          minor(s.minorX + ptrdiff_t(s.minorY) * t.stride),
          colour(c) {}
    void put() { plot<Xor>(p, colour); }
    void stepMajor() { p += major; }
    void stepMinor() { p += minor; }
};

// Walks every pixel of the segment and plots only those inside the target.
template <bool Xor>
struct ClippedCursor {
    const LineTarget& t;
    int32_t x, y;
    const LineSteps& s;
    uint8_t colour;

    void put() {
        if (uint32_t(x) < uint32_t(t.width) && y >= t.lo && y < t.hi)
            plot<Xor>(t.pixels + ptrdiff_t(y) * t.stride + x, colour);
    }
    void stepMajor() { x += s.majorX, y += s.majorY; }
    void stepMinor() { x += s.minorX, y += s.minorY; }
};

template <typename Cursor>
inline void walk(Cursor cursor, const LineSteps& s) {
    int32_t e = s.error;
    for (int32_t n = s.count; n > 0; --n) {
        cursor.put();
        e += s.minorTwice;
        if (e >= 0) {
            cursor.stepMinor();
            e -= s.majorTwice;
        }
        cursor.stepMajor();
    }
    cursor.put();  // the far end point
}

template <bool Xor>
void drawLineIn(const LineTarget& t, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t colour) {
    const int32_t xmin = std::min(x1, x2), xmax = std::max(x1, x2);
    const int32_t ymin = std::min(y1, y2), ymax = std::max(y1, y2);
    if (ymax < t.lo || ymin >= t.hi || xmax < 0 || xmin >= t.width) return;
    const LineSteps s = lineSteps(x1, y1, x2, y2);
    if (xmin >= 0 && xmax < t.width && ymin >= t.lo && ymax < t.hi)
        walk(InsideCursor<Xor>(t, x1, y1, s, colour), s);
    else
        walk(ClippedCursor<Xor>{t, x1, y1, s, colour}, s);
}

}  // namespace

LineTarget lineTarget(Framebuffer& framebuffer, int32_t lo, int32_t hi) {
    return {framebuffer.pixels(), framebuffer.stride(), framebuffer.width(), std::max(lo, 0),
            std::min(hi, framebuffer.height())};
}

void drawLine(const LineTarget& target, int32_t x1, int32_t y1, int32_t x2, int32_t y2, bool xorMode,
              uint8_t colour) {
    if (target.empty()) return;
    if (xorMode)
        drawLineIn<true>(target, x1, y1, x2, y2, colour);
    else
        drawLineIn<false>(target, x1, y1, x2, y2, colour);
}

void drawSegment(Framebuffer& framebuffer, int32_t x1, int32_t y1, int32_t x2, int32_t y2, bool xorMode,
                 uint8_t colour, int32_t lo, int32_t hi) {
    drawLine(lineTarget(framebuffer, lo, hi), x1, y1, x2, y2, xorMode, colour);
}

}  // namespace quillmoor

#pragma once
// Zero-width lines with the X11 sample server's rules: Bresenham steps with
// the default zero-line bias, both end points drawn, so a segment covers the
// same pixels in either direction. Clipping drops pixels, never moves them.
#include <cstdint>

#include "raster/framebuffer.h"
#include "raster/line_offsets.h"
#include "raster/segment_view.h"

namespace quillmoor {

// One framebuffer band [lo, hi) of rows prepared for many segments; lo and hi
// are already clamped to the framebuffer (empty when lo >= hi).
struct LineTarget {
    uint8_t* pixels = nullptr;
    int32_t stride = 0;
    int32_t width = 0;
    int32_t lo = 0;
    int32_t hi = 0;
    const LineOffsets* offsets = nullptr;  // short segments for this stride; null: every segment is walked

    bool empty() const { return lo >= hi; }
};

LineTarget lineTarget(Framebuffer& framebuffer, int32_t lo, int32_t hi);

// Draws (x1, y1) to (x2, y2), coordinates in int16 range, storing colour or,
// in XOR mode, XOR-ing it into every covered pixel inside the target.
void drawLine(const LineTarget& target, int32_t x1, int32_t y1, int32_t x2, int32_t y2, bool xorMode,
              uint8_t colour);

// How the pixels a line covers take its colour: stored or XOR-ed.
enum class Plot { Store, Xor };

// drawLine for the segments [first, end) of rows, each moved by (dx, dy),
// which moves the pixels it covers and nothing else; one call for a whole
// pass of bees, so that the walk is inlined into the loop.
void drawLines(const LineTarget& target, const SegmentRows& rows, int64_t first, int64_t end, int32_t dx, int32_t dy,
               Plot mode, uint8_t colour);

// drawLines for the segments whose indices are listed in bees[0, count).
void drawListedLines(const LineTarget& target, const SegmentRows& rows, const int32_t* bees, int64_t count,
                     int32_t dx, int32_t dy, Plot mode, uint8_t colour);

// Writes the offset y * stride + x of every pixel of the segment from (0, 0)
// to (dx, dy), in walk order: max(|dx|, |dy|) + 1 values.
void walkOffsets(int32_t dx, int32_t dy, int32_t stride, int32_t* offsets);

// drawLine restricted to the rows [lo, hi) of the framebuffer.
void drawSegment(Framebuffer& framebuffer, int32_t x1, int32_t y1, int32_t x2, int32_t y2, bool xorMode,
                 uint8_t colour, int32_t lo, int32_t hi);

}  // namespace quillmoor

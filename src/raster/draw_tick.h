#pragma once
// Erase-and-draw of one tick: the oldest visible segment of the wasp and of
// every bee goes back to the background, the newest ones are drawn.
#include <cstdint>

#include "raster/dirty_rect.h"
#include "raster/draw_state.h"
#include "raster/framebuffer.h"
#include "raster/line.h"
#include "raster/segment_view.h"

namespace quillmoor {

// Draws one tick, after the swarm steps and before the tick counter moves,
// restricted to rows [lo, hi).
void drawTick(Framebuffer& framebuffer, const SegmentView& segments, const DrawState& state, int32_t lo, int32_t hi);

// The bee passes of a tick, over all bees, however they are divided.
struct BeePasses {
    void (*erase)(void* context);
    void (*draw)(void* context);
    void* context;
};

// One tick's passes in their order on target: the old wasp's erase, the bee
// erase when the tick has one, the bee draw; the new wasp before the bee
// erase in the xswarm order (which may nick it) and after it otherwise.
void drawInTickOrder(const LineTarget& target, const SegmentView& segments, const DrawState& state,
                     const BeePasses& bees);

// Whether this tick erases the bees' oldest segments, and the wasp's.
bool erasesBees(const SegmentView& segments, const DrawState& state);
bool erasesOldWasp(const SegmentView& segments, const DrawState& state);

// Everything the tick's erase and draw can touch, clipped to width x height.
DirtyRect tickDirtyRect(const SegmentView& segments, int32_t width, int32_t height);

// The smallest and largest coordinates of the bees' end points, old segments
// and new ones, over a range of bees; empty (x0 > x1) for no bees.
struct SegmentBounds {
    int16_t x0 = INT16_MAX, x1 = INT16_MIN;
    int16_t y0 = INT16_MAX, y1 = INT16_MIN;

    void unite(const SegmentBounds& other);
};
SegmentBounds segmentBounds(const SegmentView& segments, int64_t first, int64_t end);
// tickDirtyRect from the bounds of all bees.
DirtyRect tickDirtyRect(const SegmentView& segments, const SegmentBounds& bees, int32_t width, int32_t height);

}  // namespace quillmoor

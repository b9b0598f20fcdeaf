#pragma once
// Erase-and-draw of one tick: the oldest visible segment of the wasp and of
// every bee goes back to the background, the newest ones are drawn. The
// parallel form splits the bees over the worker pool and writes the same bytes.
#include <cstdint>
#include <memory>
#include <vector>

#include "raster/dirty_rect.h"
#include "raster/draw_state.h"
#include "raster/framebuffer.h"
#include "raster/line.h"
#include "raster/line_offsets.h"
#include "raster/segment_view.h"

namespace quillmoor {

class WorkerPool;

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

// Scratch of the parallel tick; it only grows, so a tick allocates nothing
// once it has reached the swarm's needs. Within one pass of a tick every bee
// writes the same value (the background when erasing, the tick's colour when
// drawing, 1 when XOR-ing), so the bytes do not depend on the order in which
// bees are drawn, only on the order of the passes. Every participant draws
// chunks of bees into its own map of the dirty rectangle, which records per
// pixel the latest pass that touched it (or, with XOR, how often it was
// touched), and the maps are then merged into the framebuffer, rows in parallel.
struct BandBins {
    std::vector<SegmentBounds> partBounds;  // of the parts of the bees in the bounds pass
    std::unique_ptr<uint8_t[]> maps;  // map after map, rows of a stride a multiple of 512
    size_t mapBytes = 0;
    LineOffsets offsets;  // the short segments for the maps' stride
};

// drawTick over all rows with `threads` participants; returns the tick's
// dirty rectangle, which it needs anyway. `beeBounds`, when given, are the
// segmentBounds of all bees, found already.
DirtyRect drawTickBanded(WorkerPool& pool, int32_t threads, Framebuffer& framebuffer, const SegmentView& segments,
                         const DrawState& state, BandBins& bins, const SegmentBounds* beeBounds = nullptr);

}  // namespace quillmoor

#pragma once
// drawTick on several threads of the worker pool, writing the same bytes.
#include <cstdint>
#include <memory>
#include <vector>

#include "raster/dirty_rect.h"
#include "raster/draw_state.h"
#include "raster/draw_tick.h"
#include "raster/framebuffer.h"
#include "raster/line_offsets.h"
#include "raster/segment_view.h"

namespace quillmoor {

class WorkerPool;

// Scratch of the parallel drawing; it only grows, so a tick allocates nothing
// once it has reached the swarm's needs. Within one pass of a tick every bee
// writes the same value (the background when erasing, the tick's colour when
// drawing, the XOR value when XOR-ing), so the bytes do not depend on the
// order in which bees are drawn, only on the order of the passes. Every
// participant draws chunks of bees into its own map of the dirty rectangle,
// which records per pixel the latest pass that touched it (or, with XOR, how
// often it was touched), and the maps are then merged into the framebuffer,
// rows in parallel. A swarm spread too wide for a map per participant is
// drawn by all of them straight into the framebuffer instead.
struct ParallelDrawScratch {
    std::vector<SegmentBounds> partBounds;  // of the parts of the bees in the bounds pass
    // Map after map, rows of a stride a multiple of 512; all zero between
    // ticks, since the merge clears what it has read.
    std::unique_ptr<uint8_t[]> maps;
    size_t mapBytes = 0;
    std::vector<uint8_t> mapUsed;  // per participant: its map holds this tick's pixels
    LineOffsets offsets;  // the short segments for the maps' stride
};

// Chunks that run before the drawing in the same fork and find the bees'
// bounds (the engine's bee step): chunk c stores the bounds of the bees it
// covers in bounds[c], and all chunks together cover every bee.
struct BoundsChunks {
    void (*run)(void* context, int64_t chunk) = nullptr;
    void* context = nullptr;
    int64_t chunks = 0;
    int32_t participants = 1;  // at most this many threads take them
    SegmentBounds* bounds = nullptr;
};

// drawTick over all rows with `threads` participants; returns the tick's
// dirty rectangle, which it needs anyway. `beeBounds`, when given, are the
// segmentBounds of all bees, found already.
DirtyRect drawTickParallel(WorkerPool& pool, int32_t threads, Framebuffer& framebuffer, const SegmentView& segments,
                           const DrawState& state, ParallelDrawScratch& scratch,
                           const SegmentBounds* beeBounds = nullptr);

// drawTickParallel after `first` in one fork; `segments` are read only once
// those chunks are done. `firstDone` gets the time (nowMicroseconds) at which
// they were.
DirtyRect drawTickParallelAfter(WorkerPool& pool, int32_t threads, const BoundsChunks& first,
                                Framebuffer& framebuffer, const SegmentView& segments, const DrawState& state,
                                ParallelDrawScratch& scratch, double& firstDone);

}  // namespace quillmoor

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
// once it has reached the swarm's needs. Every participant draws into maps
// of the dirty rectangle that record per pixel the latest pass that touched
// it (or, with XOR, how often it was touched), and the rows of the rectangle
// then merge the maps that cover them into the framebuffer. Within a pass
// every bee writes the same value, so the bytes depend only on the order of
// the passes, never on how the bees are divided. A rectangle small enough
// gets a map per participant, and chunks of bees go to whoever is free. A
// larger one is cut into horizontal bands of about as many bees each, by the
// row where their segments begin; every band is drawn by one participant into
// its own map, which covers the band's rows and those its segments reach.
struct ParallelDrawScratch {
    std::vector<SegmentBounds> partBounds;  // of the parts of the bees in the bounds pass
    // Per part of the bees, per slice of rows: the bees whose segments begin
    // in the slice, then the most rows one of them spans.
    std::vector<int32_t> sliceCounts;
    std::vector<int32_t> sliceBand;  // the band of each slice of the dirty rectangle
    struct Map {
        int32_t top = 0, bottom = 0;  // its rows, from the dirty rectangle's top
        size_t offset = 0;            // in maps
        int32_t firstSlice = 0;       // a band's first slice of rows
        int64_t firstBee = 0;         // a band's first bee in bandBees
        bool used = false;            // holds this tick's pixels
    };
    std::vector<Map> mapList;  // and one more entry for the ends of the last
    std::vector<int64_t> cursors;   // per part and band: where the part lists its next bee of the band
    std::vector<int32_t> bandBees;  // band after band, in ascending order
    // The maps one after another, rows of a stride that is a multiple of 512;
    // all zero between ticks, since the merge clears what it has read.
    std::unique_ptr<uint8_t[]> maps;
    size_t mapBytes = 0;
    // The most all maps together may take: past it a rectangle is cut into
    // bands, and one whose bands' maps do not fit either is drawn on the caller.
    size_t mapBudget = size_t(8) << 20;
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

#pragma once
// Erase-and-draw of one tick: the oldest visible segment of the wasp and of
// every bee goes back to the background, the newest ones are drawn. The
// banded form splits the rows over the worker pool and writes the same bytes.
#include <cstdint>
#include <span>
#include <vector>

#include "raster/dirty_rect.h"
#include "raster/draw_state.h"
#include "raster/framebuffer.h"
#include "raster/segment_view.h"

namespace quillmoor {

class WorkerPool;

// The bees of one band: those whose old segment (erase) or new segment
// (draw) touches its rows, in ascending order.
struct BandLists {
    std::span<const int32_t> erase;
    std::span<const int32_t> draw;
};

// Draws one tick, after the swarm steps and before the tick counter moves,
// restricted to rows [lo, hi); without lists every bee is considered.
void drawTick(Framebuffer& framebuffer, const SegmentView& segments, const DrawState& state, int32_t lo, int32_t hi,
              const BandLists* lists = nullptr);

// Everything the tick's erase and draw can touch, clipped to width x height.
DirtyRect tickDirtyRect(const SegmentView& segments, int32_t width, int32_t height);

// Scratch of the banded tick; it only grows, so a tick allocates nothing once
// it has reached the swarm's needs.
struct BandBins {
    std::vector<uint16_t> rowBand;  // band of each framebuffer row inside the dirty rectangle
    std::vector<int32_t> eraseList;
    std::vector<int32_t> drawList;
    std::vector<int32_t> eraseOffsets;  // bands + 1 offsets into eraseList
    std::vector<int32_t> drawOffsets;
    std::vector<int32_t> cursor;  // fill positions: erase bands, then draw bands
};

// drawTick over all rows, cut into bands drawn by `threads` participants;
// returns the tick's dirty rectangle, which the banding needs anyway.
DirtyRect drawTickBanded(WorkerPool& pool, int32_t threads, Framebuffer& framebuffer, const SegmentView& segments,
                         const DrawState& state, BandBins& bins);

}  // namespace quillmoor

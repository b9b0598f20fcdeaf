#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/swarm.h"
#include "raster/draw_tick.h"
#include "raster/framebuffer.h"
#include "sched/parallel_draw.h"

namespace quillmoor {

class WorkerPool;

// The simulation half of a tick: the wasp (or the caller's position), then
// every bee; on the calling thread when threads <= 1 or there is no pool,
// else in chunks of beeGrain bees with `threads` participants.
void stepSwarm(Swarm& swarm, BeeKernelFn kernel, WorkerPool* pool, int32_t threads,
               const std::optional<WaspPosition>& position = std::nullopt);

// stepSwarm in chunks on `threads` participants (one runs every bee in one
// chunk) that also returns the bounds of the tick's bee segments, which the
// drawing needs: every chunk finds them right after its step, while its bees
// are in the cache. `chunkBounds` is scratch that only grows.
SegmentBounds stepSwarmFindingBounds(Swarm& swarm, BeeKernelFn kernel, WorkerPool& pool, int32_t threads,
                                     const std::optional<WaspPosition>& position,
                                     std::vector<SegmentBounds>& chunkBounds);

// A whole tick in one fork: the wasp steps on the calling thread, then the
// bees on `simulationThreads` participants, finding their bounds, and then
// drawTickParallel's passes on `drawingThreads`. Returns the dirty
// rectangle; `stepDone` gets the time (nowMicroseconds) at which the bees
// had stepped.
DirtyRect stepAndDrawParallel(Swarm& swarm, BeeKernelFn kernel, WorkerPool& pool, int32_t simulationThreads,
                              int32_t drawingThreads, const std::optional<WaspPosition>& position,
                              Framebuffer& framebuffer, const DrawState& state, ParallelDrawScratch& drawScratch,
                              std::vector<SegmentBounds>& chunkBounds, double& stepDone);

// One tick's step and drawing as the engine runs them: in one fork
// (stepAndDrawParallel) when more than one thread draws and there is a pool;
// else the step, finding the bounds when it runs in parallel, then drawTick
// on the caller. Returns the dirty rectangle; `stepDone` gets the time at
// which the bees had stepped.
DirtyRect stepAndDrawTick(Swarm& swarm, BeeKernelFn kernel, WorkerPool* pool, int32_t simulationThreads,
                          int32_t drawingThreads, const std::optional<WaspPosition>& position,
                          Framebuffer& framebuffer, const DrawState& state, ParallelDrawScratch& drawScratch,
                          std::vector<SegmentBounds>& chunkBounds, double& stepDone);

}  // namespace quillmoor

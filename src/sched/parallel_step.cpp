/*
 * Steps the swarm one tick and, when asked, draws it, choosing between the calling thread and the
 * worker pool. Each path steps the wasp first and alone, then the bees, and reads their segments
 * for bounds or drawing only after that. In a parallel step, chunks of bees write their bounds
 * into separate entries of a shared vector. Those entries are either united here after the join or
 * handed to the drawing that runs in the same fork.
 */
#include "sched/parallel_step.h"

#include <algorithm>

#include "common/platform.h"
#include "sched/thread_tuner.h"
#include "sched/worker_pool.h"

namespace quillmoor {

namespace {

// Job context shared by all participants. It lives on the caller's stack, so the fork has to
// finish before the function that built it returns.
struct SimulationChunks {
    Swarm* swarm;
    BeeKernelFn kernel;
    // Per chunk of `grain` bees, when they are wanted, of the segments the
    // view shows once the bees have stepped.
    SegmentBounds* bounds = nullptr;
    const SegmentView* segments = nullptr;
    int64_t grain = 1;

    // Dividing by the grain turns the first bee into a chunk index: with a grain of 256, a range
    // from bee 512 fills entry 2. A single call for all bees starts at 0 and fills entry 0 alone.
    static void run(void* self, int64_t first, int64_t end) {
        auto* chunks = static_cast<SimulationChunks*>(self);
        chunks->swarm->stepBees(first, end, chunks->kernel);
        if (chunks->bounds) chunks->bounds[first / chunks->grain] = segmentBounds(*chunks->segments, first, end);
    }
    // Adapter for callers that count chunks instead of bees. The last chunk may be short: with
    // 1000 bees and a grain of 300, chunk 3 covers bees 900 to 999.
    static void runChunk(void* self, int64_t chunk) {
        auto* chunks = static_cast<SimulationChunks*>(self);
        const int64_t first = chunk * chunks->grain;
        run(self, first, std::min(chunks->swarm->count(), first + chunks->grain));
    }
};

}  // namespace

void stepSwarm(Swarm& swarm, BeeKernelFn kernel, WorkerPool* pool, int32_t threads,
               const std::optional<WaspPosition>& position) {
    swarm.stepWasp(position);
    if (threads <= 1 || !pool) {
        swarm.stepBees(0, swarm.count(), kernel);
        return;
    }
    SimulationChunks chunks{&swarm, kernel};
    pool->parallelFor(swarm.count(), beeGrain(swarm.count(), threads), threads, &SimulationChunks::run, &chunks);
}

SegmentBounds stepSwarmFindingBounds(Swarm& swarm, BeeKernelFn kernel, WorkerPool& pool, int32_t threads,
                                     const std::optional<WaspPosition>& position,
                                     std::vector<SegmentBounds>& chunkBounds) {
    swarm.stepWasp(position);
    const int64_t grain = beeGrain(swarm.count(), threads);
    // Rounded up so that a partial last chunk has an entry: 1000 bees at a grain of 300 give 4. An
    // empty swarm gives 0.
    const size_t chunks = size_t((swarm.count() + grain - 1) / grain);
    // Cleared: a pool without helpers makes one call for all bees.
    chunkBounds.assign(std::max(chunkBounds.size(), chunks), SegmentBounds{});
    const SegmentView segments = swarm.segments();  // rows that do not move while the bees step
    SimulationChunks job{&swarm, kernel, chunkBounds.data(), &segments, grain};
    pool.parallelFor(swarm.count(), grain, threads, &SimulationChunks::run, &job);
    SegmentBounds bounds;
    // Runs after the join, so no entry is still being written.
    for (size_t c = 0; c < chunks; ++c) bounds.unite(chunkBounds[c]);
    return bounds;
}

DirtyRect stepAndDrawParallel(Swarm& swarm, BeeKernelFn kernel, WorkerPool& pool, int32_t simulationThreads,
                              int32_t drawingThreads, const std::optional<WaspPosition>& position,
                              Framebuffer& framebuffer, const DrawState& state, ParallelDrawScratch& drawScratch,
                              std::vector<SegmentBounds>& chunkBounds, double& stepDone) {
    swarm.stepWasp(position);
    const int64_t grain = beeGrain(swarm.count(), simulationThreads);
    const int64_t chunks = (swarm.count() + grain - 1) / grain;
    // Grown before data() is taken below, since a resize can move the storage. Old entries need no
    // clearing here, because runChunk overwrites the entry of its own chunk even when one thread
    // takes them all.
    if (chunkBounds.size() < size_t(chunks)) chunkBounds.resize(size_t(chunks));
    const SegmentView segments = swarm.segments();  // rows that do not move while the bees step
    SimulationChunks job{&swarm, kernel, chunkBounds.data(), &segments, grain};
    const BoundsChunks first{&SimulationChunks::runChunk, &job, chunks, std::max(simulationThreads, 1),
                             chunkBounds.data()};
    return drawTickParallelAfter(pool, drawingThreads, first, framebuffer, segments, state, drawScratch, stepDone);
}

DirtyRect stepAndDrawTick(Swarm& swarm, BeeKernelFn kernel, WorkerPool* pool, int32_t simulationThreads,
                          int32_t drawingThreads, const std::optional<WaspPosition>& position,
                          Framebuffer& framebuffer, const DrawState& state, ParallelDrawScratch& drawScratch,
                          std::vector<SegmentBounds>& chunkBounds, double& stepDone) {
    if (pool && drawingThreads > 1)
        return stepAndDrawParallel(swarm, kernel, *pool, simulationThreads, drawingThreads, position, framebuffer,
                                   state, drawScratch, chunkBounds, stepDone);
    // A parallel step still finds the bounds, sparing the dirty rectangle a
    // pass over every bee.
    const bool findBounds = pool && simulationThreads > 1;
    SegmentBounds beeBounds;
    if (findBounds)
        beeBounds = stepSwarmFindingBounds(swarm, kernel, *pool, simulationThreads, position, chunkBounds);
    else
        stepSwarm(swarm, kernel, pool, simulationThreads, position);
    // Taken between step and drawing, so the drawing does not count towards the step.
    stepDone = platform::nowMicroseconds();
    const SegmentView segments = swarm.segments();
    drawTick(framebuffer, segments, state, 0, framebuffer.height());
    const int32_t width = framebuffer.width(), height = framebuffer.height();
    return findBounds ? tickDirtyRect(segments, beeBounds, width, height) : tickDirtyRect(segments, width, height);
}

}  // namespace quillmoor

// The report's scaling cells time what a running saver draws: a swarm that
// has closed in on its wasp, not the fresh one of the first ticks, whose
// dirty rectangle is nearly the whole world and makes every plan of several
// drawing threads look slower than one.
#include "reports/benchmark_swarm.h"

#include <gtest/gtest.h>

#include "engine/bee_kernels.h"
#include "raster/draw_tick.h"
#include "sched/parallel_step.h"
#include "sched/worker_pool.h"

namespace quillmoor {
namespace {

constexpr int32_t worldWidth = 5120;
constexpr int32_t worldHeight = 1440;

// The share of the world that the next tick's dirty rectangle covers.
double nextTickShare(Swarm& swarm, WorkerPool& pool) {
    stepSwarm(swarm, beeKernelFunction(1), &pool, 2);
    const DirtyRect rect = tickDirtyRect(swarm.segments(), worldWidth, worldHeight);
    swarm.finishTick();
    return double(rect.x1 - rect.x0) * double(rect.y1 - rect.y0) / (double(worldWidth) * double(worldHeight));
}

TEST(BenchmarkSwarm, ClosedInSwarmDirtiesASmallPartOfTheWorld) {
    WorkerPool pool(1);
    for (const int32_t bees : {25, 10000, 100000}) {
        SCOPED_TRACE(bees);
        Swarm fresh;
        fresh.init(benchmarkSwarm(worldWidth, worldHeight, bees));
        const double freshShare = nextTickShare(fresh, pool);
        Swarm closed;
        closed.init(benchmarkSwarm(worldWidth, worldHeight, bees));
        closeIn(closed, beeKernelFunction(1), pool, 2);
        const double closedShare = nextTickShare(closed, pool);
        EXPECT_GT(freshShare, 0.5);
        EXPECT_LT(closedShare, 0.1);
    }
}

}  // namespace
}  // namespace quillmoor

/*
 * Fixes the settings of the measured swarm and brings a fresh one to its steady state by stepping
 * it undrawn.
 */
#include "reports/benchmark_swarm.h"

#include "sched/parallel_step.h"

namespace quillmoor {

SwarmConfig benchmarkSwarm(int32_t width, int32_t height, int32_t bees) {
    SwarmConfig config;
    config.variant = 0;
    config.width = width;
    config.height = height;
    config.bees = bees;
    config.beeAcceleration = 3;
    config.beeVelocity = 11;
    config.waspAcceleration = 5;
    config.waspVelocity = 12;
    config.border = 50;
    config.trail = 1;
    config.seed = 20251122;
    config.driftEvery = 0;
    config.driftPercent = 35;
    config.driftTicks = 180;
    return config;
}

void closeIn(Swarm& swarm, BeeKernelFn kernel, WorkerPool& pool, int32_t threads) {
    // The end is a tick count, not a test of positions, so every kernel and thread count runs the
    // same 400 ticks.
    for (int32_t tick = 0; tick < closeInTicks; ++tick) {
        stepSwarm(swarm, kernel, &pool, threads);
        swarm.finishTick();
    }
}

}  // namespace quillmoor

#pragma once
// The swarm that the processor sections of the benchmark report measure.
#include <cstdint>

#include "engine/bee_step.h"
#include "engine/swarm.h"

namespace quillmoor {

class WorkerPool;

// `bees` bees on a world of width x height: fixed seed, trail 1, no drift.
SwarmConfig benchmarkSwarm(int32_t width, int32_t height, int32_t bees);

// Ticks a fresh swarm takes to close in on its wasp. Until then its bees lie
// all over the world and draw long segments into a dirty rectangle of nearly
// the whole world, which a running saver shows only in its first seconds.
constexpr int32_t closeInTicks = 400;

// Steps a fresh swarm until it has closed in, on up to `threads`
// participants, drawing nothing.
void closeIn(Swarm& swarm, BeeKernelFn kernel, WorkerPool& pool, int32_t threads);

}  // namespace quillmoor

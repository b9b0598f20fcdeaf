#pragma once
#include <cstdint>

#include "engine/swarm.h"

namespace quillmoor {

class WorkerPool;

// The bee half of a tick over all bees: on the calling thread when threads <= 1
// or there is no pool, else in chunks of beeGrain bees with `threads` participants.
void stepAllBees(Swarm& swarm, BeeKernelFn kernel, WorkerPool* pool, int32_t threads);

}  // namespace quillmoor

#pragma once
#include <cstdint>
#include <optional>

#include "engine/swarm.h"

namespace quillmoor {

class WorkerPool;

// The simulation half of a tick: the wasp (or the caller's position), then
// every bee; on the calling thread when threads <= 1 or there is no pool,
// else in chunks of beeGrain bees with `threads` participants.
void stepSwarm(Swarm& swarm, BeeKernelFn kernel, WorkerPool* pool, int32_t threads,
               const std::optional<WaspPosition>& position = std::nullopt);

}  // namespace quillmoor

#include "sched/parallel_step.h"

#include "sched/thread_tuner.h"
#include "sched/worker_pool.h"

namespace quillmoor {

namespace {

struct SimulationChunks {
    Swarm* swarm;
    BeeKernelFn kernel;

    static void run(void* self, int64_t first, int64_t end) {
        auto* chunks = static_cast<SimulationChunks*>(self);
        chunks->swarm->stepBees(first, end, chunks->kernel);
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

}  // namespace quillmoor

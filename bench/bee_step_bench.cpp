// The bee step of a converged swarm on one thread, per kernel: stepBees over
// all bees, as the engine calls it when it simulates on one thread; the wasp
// step and the end of the tick around it are not timed.
#include <benchmark/benchmark.h>

#include "converged_swarm.h"
#include "cpu/cpu_features.h"

namespace quillmoor::bench {
namespace {

// Arguments: bees, kernel id 1 .. 4.
void BM_BeeStep(benchmark::State& state) {
    const auto bees = int32_t(state.range(0));
    const auto id = int32_t(state.range(1));
    if (!kernelUsable(id)) {
        state.SkipWithError("AVX2 not usable");
        return;
    }
    Swarm& swarm = cachedWorld(bees, 1, false).swarm;
    const BeeKernelFn kernel = beeKernelFunction(id);
    for (auto _ : state) {
        swarm.stepWasp();
        state.SetIterationTime(secondsOf([&] { swarm.stepBees(0, swarm.count(), kernel); }));
        swarm.finishTick();
    }
    state.SetLabel(beeKernelName(id));
}

// Bees outer, so that the four kernels share one converged swarm.
BENCHMARK(BM_BeeStep)
    ->ArgNames({"bees", "kernel"})
    ->ArgsProduct({{10000, 100000, 1000000}, {1, 2, 3, 4}})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quillmoor::bench

BENCHMARK_MAIN();

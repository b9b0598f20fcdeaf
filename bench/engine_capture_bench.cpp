// The work of a headless capture without the process around it: an engine
// without a scheduler, configured at the capture's default size and seed,
// then 600 ticks on the calling thread. Argument: the bee count.
#include <benchmark/benchmark.h>

#include "engine/engine.h"
#include "settings/historical_size.h"

namespace quillmoor::bench {
namespace {

constexpr int32_t captureTicks = 600;

void BM_CaptureTicks(benchmark::State& state) {
    Settings settings;
    settings.Bees = int32_t(state.range(0));
    for (auto _ : state) {
        Engine engine;
        engine.configure(settings, historicalWidth, historicalHeight, 96, false, settings.Seed);
        engine.runTicks(captureTicks);
        benchmark::DoNotOptimize(engine.framebuffer().pixels());
    }
}
BENCHMARK(BM_CaptureTicks)
    ->Arg(100)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace
}  // namespace quillmoor::bench

BENCHMARK_MAIN();

// Bee-step and palette-expansion kernels: time per bee or per pixel.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "engine/bee_kernels.h"
#include "raster/expand_kernels.h"

namespace quillmoor::bench {
namespace {

// Reports the mean time per item (bee or pixel) as the counter "per_item",
// shown in seconds with an SI prefix ("4.4ns").
void reportTimePerItem(benchmark::State& state, int64_t itemsPerIteration) {
    state.counters["per_item"] = benchmark::Counter(
        double(itemsPerIteration), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// A swarm of state.range(1) bees with the default settings around a wasp in
// the middle of a 1152 x 900 world; each iteration is one bee step.
void BM_BeeKernel(benchmark::State& state) {
    const auto id = int32_t(state.range(0));
    const int64_t bees = state.range(1);
    if (!kernelUsable(id)) {
        state.SkipWithError("AVX2 not usable");
        return;
    }
    std::mt19937 random(1);
    const auto n = static_cast<size_t>(bees);
    std::vector<int16_t> x(n), y(n), newX(n), newY(n), vx(n), vy(n);
    for (size_t i = 0; i < n; ++i) {
        x[i] = int16_t(random() % 1152);
        y[i] = int16_t(random() % 900);
        vx[i] = int16_t(int(random() % 7) - 3);
        vy[i] = int16_t(int(random() % 7) - 3);
    }
    const BeeKernelFn kernel = beeKernelFunction(id);
    const BeeStepJob job{x.data(), y.data(), newX.data(), newY.data(), vx.data(), vy.data(), bees, 576, 450, 3, 11};
    for (auto _ : state) {
        kernel(job);
        benchmark::DoNotOptimize(newX.data());
        benchmark::ClobberMemory();
    }
    state.SetLabel(beeKernelName(id));
    reportTimePerItem(state, bees);
}

// Expands state.range(1) random indices through a grey palette per iteration.
void BM_ExpandKernel(benchmark::State& state) {
    const auto id = int32_t(state.range(0));
    const int64_t count = state.range(1);
    if (!kernelUsable(id)) {
        state.SkipWithError("AVX2 not usable");
        return;
    }
    std::mt19937 random(1);
    std::vector<uint8_t> indices(static_cast<size_t>(count));
    for (uint8_t& index : indices) index = uint8_t(random());
    std::vector<uint32_t> pixels(indices.size()), palette(256);
    for (uint32_t i = 0; i < 256; ++i) palette[i] = i * 0x010101u;
    const ExpandFn expand = expandKernelFunction(id);
    for (auto _ : state) {
        benchmark::DoNotOptimize(expand(indices.data(), pixels.data(), count, palette.data()));
        benchmark::ClobberMemory();
    }
    state.SetLabel(expandKernelName(id));
    reportTimePerItem(state, count);
}

// 1 000 bees stay in the first-level cache, 1 000 000 (the settings' maximum) do not.
BENCHMARK(BM_BeeKernel)->ArgNames({"kernel", "bees"})->ArgsProduct({{1, 2, 3, 4}, {1000, 100000, 1000000}});
// One 1152-pixel row (the default world), and a whole 5120 x 1440 frame.
BENCHMARK(BM_ExpandKernel)->ArgNames({"kernel", "pixels"})->ArgsProduct({{1, 2, 3, 4}, {1152, 5120 * 1440}});

}  // namespace
}  // namespace quillmoor::bench

BENCHMARK_MAIN();

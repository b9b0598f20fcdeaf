// Expansion of a whole 5120 x 1440 frame to 32-bit pixels, per expansion
// kernel row by row as the presenter and the capture call it, beside memset
// of the destination (the memory's limit) and pixman's conversion of an
// indexed 8-bit image (the peer). Three frames: the trails of 2000 bees that
// the CPU benchmark report expands, nearly all background; the trails of a
// converged swarm of 100 000 bees; and random indices, which have no runs.
// A plain loop of eight lookups per 64-bit load is the reference row: the
// kernels' shortcuts must not cost more than they save on any frame.
// Each row is the fastest of its runs (peer_bench.sh interleaves them): a
// frame takes a millisecond, and the other work on the machine moves a single
// run by more than the kernels differ.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "common/aligned_buffer.h"
#include "converged_swarm.h"
#include "raster/expand_kernels.h"
#include "cpu/cpu_features.h"

namespace quillmoor::bench {
namespace {

int64_t framePixels() { return int64_t(benchWidth) * benchHeight; }

// Entry i = i x 0x010203, as in the CPU benchmark report, kept to 0x00RRGGBB.
const uint32_t* palette() {
    static const std::vector<uint32_t> colours = [] {
        std::vector<uint32_t> c(256);
        for (uint32_t i = 0; i < 256; ++i) c[i] = i * 0x010203u & 0x00FFFFFFu;
        return c;
    }();
    return colours.data();
}

// A fresh swarm of 2000 bees drawn for 200 ticks, the bees in colours
// 2 .. 65: about 2000 short segments, as the CPU benchmark report draws them.
const Framebuffer& shortTrailsFrame() {
    static const Framebuffer frame = [] {
        Framebuffer f;
        f.create(benchWidth, benchHeight);
        SwarmConfig config;
        config.width = benchWidth;
        config.height = benchHeight;
        config.bees = 2000;
        config.seed = 20251122;
        Swarm swarm;
        swarm.init(config);
        DrawState state;
        for (int32_t tick = 0; tick < 200; ++tick) {
            swarm.stepWasp();
            swarm.stepBees(0, swarm.count(), beeKernelFunction(1));
            state.beeIndex = uint8_t(tick % 64 + 2);
            drawTick(f, swarm.segments(), state, 0, f.height());
            swarm.finishTick();
        }
        return f;
    }();
    return frame;
}

// 100 000 bees with trail 8 drawn for convergeTicks ticks: the swarm of a
// large running saver.
const Framebuffer& swarmFrame() { return cachedWorld(100000, 8, true).framebuffer; }

// Random indices in the trail frame's layout.
const Framebuffer& randomFrame() {
    static const Framebuffer frame = [] {
        Framebuffer f;
        f.create(benchWidth, benchHeight);
        std::mt19937 random(1991);
        for (int64_t i = 0; i < f.size(); ++i) f.pixels()[i] = uint8_t(random());
        return f;
    }();
    return frame;
}

// Argument: 0 the trails of 2000 bees, 1 random indices, 2 the swarm of 100 000.
const Framebuffer& frame(int64_t which) {
    return which == 0 ? shortTrailsFrame() : which == 1 ? randomFrame() : swarmFrame();
}
const char* frameName(int64_t which) { return which == 0 ? "trails" : which == 1 ? "random" : "swarm"; }

double fastest(const std::vector<double>& runs) { return *std::min_element(runs.begin(), runs.end()); }

AlignedBuffer<uint32_t>& destination() {
    static AlignedBuffer<uint32_t> pixels{size_t(framePixels())};
    return pixels;
}

void reportFrame(benchmark::State& state) {
    state.counters["Gpixel_s"] = benchmark::Counter(double(framePixels()) / 1e9, benchmark::Counter::kIsIterationInvariantRate);
}

void expandRows(benchmark::State& state, const Framebuffer& source, ExpandFn expand) {
    uint32_t* pixels = destination().data();
    for (auto _ : state) {
        for (int32_t y = 0; y < benchHeight; ++y)
            expand(source.pixels() + int64_t(y) * source.stride(), pixels + int64_t(y) * benchWidth, benchWidth,
                   palette());
        finishExpansion();
        benchmark::ClobberMemory();
    }
    reportFrame(state);
}

// Arguments: the frame, the expansion kernel id 1 .. 4.
void BM_ExpandFrame(benchmark::State& state) {
    const auto id = int32_t(state.range(1));
    if (!kernelUsable(id)) {
        state.SkipWithError("AVX2 not usable");
        return;
    }
    expandRows(state, frame(state.range(0)), expandKernelFunction(id));
    state.SetLabel(expandKernelName(id));
}

BENCHMARK(BM_ExpandFrame)
    ->ComputeStatistics("min", fastest)
    ->ArgsProduct({{0, 1, 2}, {1, 2, 3, 4}})
    ->MinTime(0.1)
    ->Unit(benchmark::kMillisecond);

// The reference row: eight pixels from one 64-bit load of indices, no runs
// looked for. A kernel slower than this on a frame pays more for its
// shortcuts there than they save.
int64_t expandPlainEights(const uint8_t* indices, uint32_t* pixels, int64_t count, const uint32_t* table) {
    const int64_t whole = count - count % 8;
    int64_t i = 0;
    for (; i < whole; i += 8) {
        uint64_t eight;
        std::memcpy(&eight, indices + i, sizeof eight);
        for (int k = 0; k < 8; ++k) pixels[i + k] = table[(eight >> (8 * k)) & 0xFF];
    }
    for (; i < count; ++i) pixels[i] = table[indices[i]];
    return count;
}

// Argument: the frame.
void BM_ExpandPlainLoop(benchmark::State& state) {
    expandRows(state, frame(state.range(0)), expandPlainEights);
    state.SetLabel("plain loop");
}

BENCHMARK(BM_ExpandPlainLoop)
    ->ComputeStatistics("min", fastest)
    ->DenseRange(0, 2)
    ->MinTime(0.1)
    ->Unit(benchmark::kMillisecond);

void BM_Memset(benchmark::State& state) {
    uint32_t* pixels = destination().data();
    for (auto _ : state) {
        std::memset(pixels, 0, size_t(framePixels()) * sizeof(uint32_t));
        benchmark::ClobberMemory();
    }
    reportFrame(state);
}

BENCHMARK(BM_Memset)->ComputeStatistics("min", fastest)->MinTime(0.1)->Unit(benchmark::kMillisecond);

struct PixmanImageDeleter {
    void operator()(pixman_image_t* image) const { pixman_image_unref(image); }
};
using PixmanImage = std::unique_ptr<pixman_image_t, PixmanImageDeleter>;

// pixman's PIXMAN_c8 source with an indexed palette, composited with SRC into
// x8r8g8b8; the output is checked against the reference kernel once.
// Argument: the frame.
void BM_PixmanIndexed(benchmark::State& state) {
    const Framebuffer& sourceFrame = frame(state.range(0));
    auto indexed = std::make_unique<pixman_indexed_t>();
    indexed->color = 1;
    for (int i = 0; i < 256; ++i) indexed->rgba[i] = 0xFF000000u | palette()[i];
    // pixman only reads the indices; its interface takes a writable pointer.
    auto* indices = reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(sourceFrame.pixels()));
    PixmanImage source(pixman_image_create_bits(PIXMAN_c8, benchWidth, benchHeight, indices, sourceFrame.stride()));
    uint32_t* pixels = destination().data();
    PixmanImage target(pixman_image_create_bits(PIXMAN_x8r8g8b8, benchWidth, benchHeight, pixels, benchWidth * 4));
    if (!source || !target) {
        state.SkipWithError("pixman could not create the images");
        return;
    }
    pixman_image_set_indexed(source.get(), indexed.get());
    auto convert = [&] {
        pixman_image_composite32(PIXMAN_OP_SRC, source.get(), nullptr, target.get(), 0, 0, 0, 0, 0, 0, benchWidth,
                                 benchHeight);
    };

    convert();
    AlignedBuffer<uint32_t> expected{size_t(framePixels())};
    expandReference(sourceFrame.pixels(), expected.data(), framePixels(), palette());
    for (int64_t i = 0; i < framePixels(); ++i) {
        if ((pixels[i] & 0x00FFFFFFu) != expected[size_t(i)]) {
            state.SkipWithError("pixman's output differs from the reference expansion");
            return;
        }
    }

    for (auto _ : state) {
        convert();
        benchmark::ClobberMemory();
    }
    state.SetLabel(frameName(state.range(0)));
    reportFrame(state);
}

BENCHMARK(BM_PixmanIndexed)
    ->ComputeStatistics("min", fastest)
    ->DenseRange(0, 2)
    ->MinTime(0.1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillmoor::bench

BENCHMARK_MAIN();

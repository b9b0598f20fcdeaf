// Drawing one tick of a converged swarm on a 5120 x 1440 framebuffer: drawTick
// per segment beside SDL2's software renderer drawing the same segments into an
// 8-bit surface (the peer), and drawTickParallel over 1 .. all logical processors.
#include <benchmark/benchmark.h>
#include <SDL.h>

#include <memory>
#include <thread>
#include <vector>

#include "converged_swarm.h"
#include "sched/parallel_draw.h"
#include "sched/worker_pool.h"

namespace quillmoor::bench {
namespace {

// One tick draws the erase and the new segment of the wasp and of every bee.
int64_t segmentsPerTick(const Swarm& swarm) { return 2 * swarm.count() + 2; }

void reportSegments(benchmark::State& state, const Swarm& swarm) {
    state.counters["segments"] = double(segmentsPerTick(swarm));
}

int32_t logicalProcessors() { return int32_t(std::max(1u, std::thread::hardware_concurrency())); }

// Argument: bees.
void BM_DrawTick(benchmark::State& state) {
    SwarmWorld& world = cachedWorld(int32_t(state.range(0)), 1, false);
    for (auto _ : state) {
        world.stepTick();
        state.SetIterationTime(
            secondsOf([&] {
                drawTick(world.framebuffer, world.swarm.segments(), world.state, 0, world.framebuffer.height());
            }));
        world.swarm.finishTick();
    }
    reportSegments(state, world.swarm);
}

BENCHMARK(BM_DrawTick)->Arg(100000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMicrosecond);

struct SdlSurfaceDeleter {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
struct SdlRendererDeleter {
    void operator()(SDL_Renderer* renderer) const { SDL_DestroyRenderer(renderer); }
};

// The segments of drawTick in its order (default variant, no XOR): old wasp,
// old bees in the background colour, new wasp, new bees in the bee colour.
void drawTickWithSdl(SDL_Renderer* renderer, const SwarmWorld& world) {
    const Swarm& swarm = world.swarm;
    const WaspState& w = swarm.wasp();
    const int32_t trail = swarm.config().trail;
    const int64_t count = swarm.count();
    auto setColour = [&](uint8_t index) {
        const uint32_t c = world.palette.colours[index];
        SDL_SetRenderDrawColor(renderer, uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), 255);
    };
    auto bees = [&](int32_t newer) {
        const int16_t *x1 = swarm.xRow(newer), *y1 = swarm.yRow(newer);
        const int16_t *x2 = swarm.xRow(newer + 1), *y2 = swarm.yRow(newer + 1);
        for (int64_t i = 0; i < count; ++i) SDL_RenderDrawLine(renderer, x1[i], y1[i], x2[i], y2[i]);
    };
    setColour(0);
    SDL_RenderDrawLine(renderer, w.x1, w.y1, w.x2, w.y2);
    bees(trail);
    setColour(world.state.waspIndex);
    SDL_RenderDrawLine(renderer, w.x0, w.y0, w.x1, w.y1);
    setColour(world.state.beeIndex);
    bees(0);
    SDL_RenderFlush(renderer);
}

// Argument: bees.
void BM_SdlDrawTick(benchmark::State& state) {
    SwarmWorld& world = cachedWorld(int32_t(state.range(0)), 1, false);
    std::unique_ptr<SDL_Surface, SdlSurfaceDeleter> surface(
        SDL_CreateRGBSurfaceWithFormat(0, benchWidth, benchHeight, 8, SDL_PIXELFORMAT_INDEX8));
    if (!surface) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    std::vector<SDL_Color> colours(256);
    for (size_t i = 0; i < colours.size(); ++i) {
        const uint32_t c = world.palette.colours[i];
        colours[i] = SDL_Color{uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), 255};
    }
    SDL_SetPaletteColors(surface->format->palette, colours.data(), 0, 256);
    std::unique_ptr<SDL_Renderer, SdlRendererDeleter> renderer(SDL_CreateSoftwareRenderer(surface.get()));
    if (!renderer) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    for (auto _ : state) {
        world.stepTick();
        state.SetIterationTime(secondsOf([&] { drawTickWithSdl(renderer.get(), world); }));
        world.swarm.finishTick();
    }
    reportSegments(state, world.swarm);
}

BENCHMARK(BM_SdlDrawTick)->Arg(100000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMicrosecond);

// One tick of a million bees on `threads` participants; 1 is plain drawTick.
void BM_DrawTickThreads(benchmark::State& state) {
    static WorkerPool pool(logicalProcessors() - 1);
    static ParallelDrawScratch scratch;
    const auto threads = int32_t(state.range(0));
    SwarmWorld& world = cachedWorld(1000000, 1, false);
    for (auto _ : state) {
        world.stepTick();
        state.SetIterationTime(secondsOf([&] {
            if (threads == 1)
                drawTick(world.framebuffer, world.swarm.segments(), world.state, 0, world.framebuffer.height());
            else
                benchmark::DoNotOptimize(
                    drawTickParallel(pool, threads, world.framebuffer, world.swarm.segments(), world.state, scratch));
        }));
        world.swarm.finishTick();
    }
    reportSegments(state, world.swarm);
}

void threadCounts(benchmark::internal::Benchmark* b) {
    const int32_t all = logicalProcessors();
    for (int32_t t : {1, 2, 4, 8})
        if (t < all) b->Arg(t);
    b->Arg(all);
}

BENCHMARK(BM_DrawTickThreads)->Apply(threadCounts)->ArgName("threads")->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quillmoor::bench

BENCHMARK_MAIN();

#pragma once
// Swarms that have closed in on their wasp, for the benchmarks that compare
// the kernels and the rasteriser with their peers: a swarm that is still
// spreading out steps and draws far longer segments than a running saver.
#include <chrono>
#include <cstdint>
#include <memory>

#include "engine/bee_kernels.h"
#include "engine/swarm.h"
#include "raster/draw_state.h"
#include "raster/draw_tick.h"
#include "raster/framebuffer.h"
#include "raster/palette.h"
#include "sched/parallel_step.h"
#include "settings/settings.h"

namespace quillmoor::bench {

constexpr int32_t benchWidth = 5120;
constexpr int32_t benchHeight = 1440;
constexpr int32_t convergeTicks = 400;

// A swarm with its framebuffer and drawing parameters, as an engine holds them.
struct SwarmWorld {
    Swarm swarm;
    Framebuffer framebuffer;
    Palette palette;
    DrawState state;

    // The simulation half of a tick and the tick's bee colour; every kernel
    // gives the same positions, so the fastest usable one is used.
    void stepTick() {
        stepSwarm(swarm, beeKernelFunction(4), nullptr, 1);
        state.beeIndex = beeColourIndex(state);
    }

    // Runs `ticks` ticks; with draw, every tick is drawn as the engine draws
    // it, so the framebuffer holds the trails of a running saver.
    void run(int32_t ticks, bool draw) {
        for (int32_t t = 0; t < ticks; ++t) {
            stepTick();
            if (draw) drawTick(framebuffer, swarm.segments(), state, 0, framebuffer.height());
            swarm.finishTick();
        }
    }
};

// A default swarm of `bees` bees on a 5120 x 1440 world after convergeTicks ticks.
inline std::unique_ptr<SwarmWorld> convergedWorld(int32_t bees, int32_t trail, bool draw) {
    auto world = std::make_unique<SwarmWorld>();
    SwarmConfig config;
    config.width = benchWidth;
    config.height = benchHeight;
    config.bees = bees;
    config.trail = trail;
    config.seed = 19920801;
    world->swarm.init(config);
    world->framebuffer.create(benchWidth, benchHeight);
    world->palette = buildPalette(Settings{}, false);
    world->state.palette = &world->palette;
    world->run(convergeTicks, draw);
    return world;
}

// The latest world is kept for the repeated calls that Google Benchmark
// makes with the same arguments.
inline SwarmWorld& cachedWorld(int32_t bees, int32_t trail, bool draw) {
    static std::unique_ptr<SwarmWorld> world;
    static int32_t key[3] = {0, 0, 0};
    if (!world || key[0] != bees || key[1] != trail || key[2] != int32_t(draw)) {
        world.reset();
        world = convergedWorld(bees, trail, draw);
        key[0] = bees, key[1] = trail, key[2] = int32_t(draw);
    }
    return *world;
}

// The seconds that fn takes, for benchmarks that time one part of a tick
// (UseManualTime): the swarm moves on between iterations, as it does in the
// saver, so that no branch sees the same tick twice.
template <typename Fn>
double secondsOf(Fn&& fn) {
    const auto start = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace quillmoor::bench

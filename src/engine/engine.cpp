/*
 * Runs one swarm world from settings to pixels. configure builds the layout, swarm, framebuffer
 * and palette and ends with a thread plan; each tick then asks the two tuners for thread counts,
 * steps and draws the swarm, and feeds the measured times back to the tuners. Simulation and
 * drawing are tuned separately, from one shared candidate list that is cut down for drawing by the
 * framebuffer height. A tick before configure finds no bees and does nothing.
 */
#include "engine/engine.h"

#include <algorithm>
#include <cmath>

#include "common/platform.h"
#include "engine/bee_kernels.h"
#include "settings/historical_size.h"
#include "sched/parallel_step.h"
#include "sched/worker_pool.h"

namespace quillmoor {

namespace {

double profileMargin(const Scheduler* scheduler) { return scheduler ? scheduler->tolerance() : 1.1; }

// More drawing threads than one per 16 rows are never used, so they are not
// offered to the tuner: a probe of an unusable count could never complete.
std::vector<int32_t> drawingCandidates(std::vector<int32_t> candidates, int32_t height) {
    // A height of 100 rows allows 6 threads; fewer than 16 rows still allow 1, so a candidate of 1
    // is never removed.
    const int32_t usable = std::max(1, height / 16);
    std::erase_if(candidates, [&](int32_t c) { return c > usable; });
    return candidates;
}

}  // namespace

Engine::Engine(const Scheduler* scheduler) : scheduler_(scheduler) {}

// Only Density 1 scales the count, by logical area over historical area: twice the area gives
// twice the bees. The product is formed in double so that large sizes cannot overflow an int, and
// the result is held to 1 .. 1 000 000.
int32_t effectiveBees(const Settings& settings, const DisplayLayout& layout) {
    if (settings.Density != 1) return settings.Bees;
    const double historicalArea = double(historicalWidth) * historicalHeight;
    const double bees = double(layout.logicalHeight) * layout.logicalWidth * settings.Bees / historicalArea;
    return int32_t(std::clamp(std::nearbyint(bees), 1.0, 1000000.0));
}

void Engine::configure(const Settings& settings, int32_t clientWidth, int32_t clientHeight, int32_t dpi,
                       bool preview, uint32_t seed) {
    settings_ = settings;
    // Validation works on the engine's own copy. Everything below must read settings_ and not the
    // argument, whose values may be out of range.
    validateSettings(settings_);
    preview_ = preview;
    dpi_ = dpi;
    layout_ = computeLayout(clientWidth, clientHeight, dpi, preview, settings_);

    const Settings& s = settings_;
    SwarmConfig config;
    config.variant = s.Variant;
    config.width = layout_.logicalWidth;
    config.height = layout_.logicalHeight;
    config.bees = effectiveBees(s, layout_);
    config.beeAcceleration = s.BeeAcceleration;
    config.beeVelocity = s.BeeVelocity;
    config.waspAcceleration = s.WaspAcceleration;
    config.waspVelocity = s.WaspVelocity;
    config.border = s.Border;
    // Proportional density scales the count after validation, so the history
    // cap is applied again to the count that runs.
    config.trail = trailWithinMemory(config.bees, s.Trail);
    config.seed = seed;
    // Seconds become ticks here: 60 ticks a second and 10 seconds give 600. In the other branch
    // driftEvery 0 switches drift off in the swarm, and the other two values then have no effect.
    if (s.Drift) {
        const int32_t hz = std::max(1, s.TickRateHz);
        config.driftEvery = hz * s.DriftEverySeconds;
        config.driftPercent = s.DriftPercent;
        config.driftTicks = hz * s.DriftSeconds;
    } else {
        config.driftEvery = 0;
        config.driftPercent = 35;
        config.driftTicks = 180;
    }
    swarm_.init(config);

    framebuffer_.create(layout_.logicalWidth, layout_.logicalHeight);
    palette_ = buildPalette(s, s.Variant != 0);
    drawState_ = DrawState{};
    // The draw state refers to this engine's own palette_, so the palette is built first and the
    // pointer set again after each reset of the state.
    drawState_.palette = &palette_;
    drawState_.xswarmOrder = s.Variant != 0;
    drawState_.xorDraw = s.XorDraw && s.Variant != 0;

    simulationMicroseconds_ = drawingMicroseconds_ = 0.0;
    lastSimulationThreads_ = lastDrawingThreads_ = 1;
    ticksTimed_ = 0;
    // Must come last: the plan is made from the swarm's final config and the framebuffer's size.
    replan();
}

// Without a scheduler the plan is the default one and the candidates are built for a cap of one
// participant.
void Engine::replan() {
    plan_ = scheduler_ ? scheduler_->planThreads(swarm_.config(), framebuffer_.width(), framebuffer_.height())
                       : ThreadPlan{};
    const std::vector<int32_t> candidates =
        threadCandidates(scheduler_ ? scheduler_->participantCap() : 1);
    simulationTuner_.init(candidates, plan_.simThreads, profileMargin(scheduler_), plan_.measured);
    drawingTuner_.init(drawingCandidates(candidates, framebuffer_.height()), plan_.rasterThreads,
                       profileMargin(scheduler_), plan_.measured);
}

bool Engine::resize(int32_t clientWidth, int32_t clientHeight, int32_t dpi) {
    dpi_ = dpi;
    const DisplayLayout layout = computeLayout(clientWidth, clientHeight, dpi, preview_, settings_);
    // A change of window size or dpi can leave the logical size as it was. The new layout is then
    // stored, but swarm and picture stay untouched.
    const bool sameSize =
        layout.logicalWidth == layout_.logicalWidth && layout.logicalHeight == layout_.logicalHeight;
    layout_ = layout;
    if (sameSize) return false;
    swarm_.resize(layout_.logicalWidth, layout_.logicalHeight);
    framebuffer_.create(layout_.logicalWidth, layout_.logicalHeight);
    std::vector<int32_t> candidates = drawingCandidates(simulationTuner_.candidates(), framebuffer_.height());
    // The drawing tuner restarts only when the height changes its usable candidates, so otherwise
    // it keeps what it has learned. The simulation tuner is left alone because a resize does not
    // change the number of bees.
    if (candidates != drawingTuner_.candidates())
        drawingTuner_.init(std::move(candidates), plan_.rasterThreads, profileMargin(scheduler_), plan_.measured);
    return true;
}

DirtyRect Engine::tick(const std::optional<WaspPosition>& position, DirtyRegion* region) {
    if (swarm_.count() == 0) return {};  // never configured: no swarm to step
    const double t0 = platform::nowMicroseconds();
    const int32_t simulationThreads = simulationTuner_.threadsForTick();
    // Repeats the limit of one thread per 16 rows used for the candidates, so the count recorded
    // below is one that drawing can use.
    const int32_t drawingThreads = std::min(std::max(1, framebuffer_.height() / 16), drawingTuner_.threadsForTick());
    const BeeKernelFn kernel = beeKernelFunction(scheduler_ ? scheduler_->beeKernelId() : 1);
    WorkerPool* pool = scheduler_ ? scheduler_->pool() : nullptr;
    // The colour depends on the drawing's state alone, so it is taken first.
    drawState_.beeIndex = beeColourIndex(drawState_);
    const int32_t width = framebuffer_.width(), height = framebuffer_.height();
    double t1 = 0.0;
    // t1 marks the end of the simulation part: t1 - t0 is booked as simulation and t2 - t1 as
    // drawing.
    const DirtyRect dirty = stepAndDrawTick(swarm_, kernel, pool, simulationThreads, drawingThreads, position,
                                            framebuffer_, drawState_, drawScratch_, chunkBounds_, t1);
    const double t2 = platform::nowMicroseconds();
    if (region) {
        if (region->width() != width || region->height() != height) region->clear(width, height);
        // Taken before finishTick, while the segments still describe the tick just drawn.
        addTick(*region, swarm_.segments(), dirty);
    }
    swarm_.finishTick();

    simulationTuner_.recordTick(simulationThreads, t1 - t0);
    drawingTuner_.recordTick(drawingThreads, t2 - t1);
    simulationMicroseconds_ += t1 - t0;
    drawingMicroseconds_ += t2 - t1;
    ++ticksTimed_;
    lastSimulationThreads_ = simulationThreads;
    lastDrawingThreads_ = drawingThreads;
    return dirty;
}

// The time sums restart, so afterwards they cover this batch alone. With n of 0 or less no tick
// runs, but a given region is still cleared.
DirtyRect Engine::runTicks(int32_t n, const std::optional<WaspPosition>& position, DirtyRegion* region) {
    simulationMicroseconds_ = drawingMicroseconds_ = 0.0;
    if (region) region->clear(framebuffer_.width(), framebuffer_.height());
    DirtyRect dirty;
    for (int32_t i = 0; i < n; ++i) dirty = unite(dirty, tick(position, region));
    return dirty;
}

}  // namespace quillmoor

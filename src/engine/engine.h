#pragma once
// One running swarm world: the simulation, its framebuffer and palette, the
// layout that maps it onto a window, and the thread plan. Its output depends
// only on the settings, the logical size, the seed, the tick count and the
// caller's wasp positions — never on threads, kernels or timing.
#include <cstdint>
#include <optional>

#include "engine/swarm.h"
#include "layout/display_layout.h"
#include "raster/dirty_rect.h"
#include "raster/dirty_region.h"
#include "raster/draw_state.h"
#include "raster/draw_tick.h"
#include "raster/framebuffer.h"
#include "raster/palette.h"
#include "sched/parallel_draw.h"
#include "sched/scheduler.h"
#include "sched/thread_tuner.h"
#include "settings/settings.h"

namespace quillmoor {

class Engine {
public:
    // Without a scheduler everything runs on the calling thread with the reference kernel.
    explicit Engine(const Scheduler* scheduler = nullptr);

    void configure(const Settings& settings, int32_t clientWidth, int32_t clientHeight, int32_t dpi, bool preview,
                   uint32_t seed);
    // Asks the scheduler for a new thread plan for the same world, and starts
    // the tuners afresh from it; the swarm and the picture stay.
    void replan();
    // True when the logical size changed (the picture is then cleared).
    bool resize(int32_t clientWidth, int32_t clientHeight, int32_t dpi);
    // One tick; returns what it changed and, given a region, adds it there
    // (a region of another size than the framebuffer is cleared to its size first).
    DirtyRect tick(const std::optional<WaspPosition>& position = std::nullopt, DirtyRegion* region = nullptr);
    // The union of what the ticks changed; a region given is cleared and gets
    // the union of the ticks' regions.
    DirtyRect runTicks(int32_t n, const std::optional<WaspPosition>& position = std::nullopt,
                       DirtyRegion* region = nullptr);

    const Settings& settings() const { return settings_; }
    const DisplayLayout& layout() const { return layout_; }
    const Swarm& swarm() const { return swarm_; }
    const Framebuffer& framebuffer() const { return framebuffer_; }
    const Palette& palette() const { return palette_; }
    const ThreadPlan& plan() const { return plan_; }
    const ThreadTuner& simulationTuner() const { return simulationTuner_; }
    const ThreadTuner& drawingTuner() const { return drawingTuner_; }
    double simulationMicroseconds() const { return simulationMicroseconds_; }
    double drawingMicroseconds() const { return drawingMicroseconds_; }
    int32_t lastSimulationThreads() const { return lastSimulationThreads_; }
    int32_t lastDrawingThreads() const { return lastDrawingThreads_; }
    int64_t ticksTimed() const { return ticksTimed_; }

private:
    const Scheduler* scheduler_;
    Settings settings_;
    DisplayLayout layout_;
    bool preview_ = false;
    int32_t dpi_ = 96;
    Swarm swarm_;
    Framebuffer framebuffer_;
    Palette palette_;
    DrawState drawState_;
    double simulationMicroseconds_ = 0.0;
    double drawingMicroseconds_ = 0.0;
    int32_t lastSimulationThreads_ = 1;
    int32_t lastDrawingThreads_ = 1;
    int64_t ticksTimed_ = 0;
    ThreadPlan plan_;
    ThreadTuner simulationTuner_;
    ThreadTuner drawingTuner_;
    ParallelDrawScratch drawScratch_;
    std::vector<SegmentBounds> chunkBounds_;  // scratch of the parallel step
};

// The bee count that configure would use for this layout.
int32_t effectiveBees(const Settings& settings, const DisplayLayout& layout);

}  // namespace quillmoor

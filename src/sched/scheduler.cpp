#include "sched/scheduler.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "common/platform.h"
#include "engine/bee_kernels.h"
#include "raster/draw_tick.h"
#include "raster/expand_kernels.h"
#include "raster/framebuffer.h"
#include "cpu/cpu_features.h"
#include "sched/parallel_draw.h"
#include "sched/parallel_step.h"
#include "sched/power_plan.h"
#include "sched/thread_tuner.h"
#include "sched/worker_pool.h"
#include "settings/historical_size.h"
#include "settings/settings.h"

namespace quillmoor {

namespace {

constexpr double unusableCost = 1e300;

template <typename Fn>
double medianMicroseconds(int samples, Fn&& work) {
    std::vector<double> times(static_cast<size_t>(samples));
    for (double& t : times) {
        const double start = platform::nowMicroseconds();
        work();
        t = platform::nowMicroseconds() - start;
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

double finiteOr(double cost) { return std::isfinite(cost) ? cost : unusableCost; }

SwarmConfig calibrationWorld() {
    SwarmConfig c;
    c.variant = 0;
    c.width = historicalWidth;
    c.height = historicalHeight;
    c.bees = 8192;
    c.seed = 12345;
    c.driftEvery = 0;
    return c;
}

void busyWait(void*, int64_t first, int64_t end) {
    for (int64_t i = first; i < end; ++i) {
        const double until = platform::nowMicroseconds() + 20.0;
        while (platform::nowMicroseconds() < until) {
        }
    }
}

struct KernelChoice {
    int32_t id;
    double cost;  // ns per item of the chosen kernel
};

// The same rule for both kernel families: every usable id 1 .. 4 is timed
// in order, a later one wins only when strictly cheaper than the best so far
// (`start` while nothing finite was measured), and a setting that names a
// usable kernel overrides the measurement.
template <typename CostFn>
KernelChoice chooseKernel(int32_t setting, int32_t start, CostFn&& costOf) {
    double costs[5] = {unusableCost, unusableCost, unusableCost, unusableCost, unusableCost};
    int32_t best = start;
    double bestCost = unusableCost;
    for (int32_t id = 1; id <= 4; ++id) {
        if (!kernelUsable(id)) continue;
        costs[id] = finiteOr(costOf(id));
        if (costs[id] < bestCost) {
            bestCost = costs[id];
            best = id;
        }
    }
    if (setting >= 1 && setting <= 4 && kernelUsable(setting)) best = setting;
    return {best, costs[best]};
}

// Pseudo-random indices: no two neighbours alike more often than by chance.
void fillDense(Framebuffer& frame) {
    uint64_t state = 0x9E3779B97F4A7C15u;
    for (int64_t i = 0; i < frame.size(); ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        frame.pixels()[i] = uint8_t(state >> 56);
    }
}

DrawState calibrationDrawState() {
    DrawState state;
    state.beeIndex = 2;
    return state;
}

}  // namespace

Scheduler::Scheduler(int32_t profile, int32_t manualWorkers, int32_t cap, WorkerPool* pool)
    : profile_(profile),
      manualWorkers_(manualWorkers),
      participantCap_(pool ? std::max(1, std::min(cap, pool->workerCount() + 1)) : 1),
      pool_(pool),
      plan_(profile) {}

bool Scheduler::setPowerStatus(const platform::PowerStatus& power) {
    const auto planned = uint32_t(plannedProfile(profile_, power));
    uint32_t word = plan_.word.load(std::memory_order_acquire);
    // Only the UI thread writes; the loop keeps the word whole all the same.
    while ((word & 0xFF) != planned) {
        if (plan_.word.compare_exchange_weak(word, (word & ~0xFFu) + 0x100u + planned, std::memory_order_acq_rel))
            return true;
    }
    return false;
}

int32_t Scheduler::planningProfile() const { return int32_t(plan_.word.load(std::memory_order_acquire) & 0xFF); }

uint32_t Scheduler::planGeneration() const { return plan_.word.load(std::memory_order_acquire) >> 8; }

double Scheduler::tolerance() const {
    switch (profile_) {
        case 2: return 1.25;  // Balanced
        case 3: return 1.0;   // Maximum Performance
        default: return 1.1;
    }
}

void Scheduler::calibrate(int32_t beeKernelSetting, int32_t expandKernelSetting) {
    Swarm swarm;
    swarm.init(calibrationWorld());
    Framebuffer drawn(historicalWidth, historicalHeight);
    measureBeeKernels(swarm, beeKernelSetting);
    measureRaster(swarm, drawn);
    measureExpansion(expandKernelSetting, drawn);
    measureForkJoin();
}

void Scheduler::measureBeeKernels(Swarm& swarm, int32_t beeKernelSetting) {
    const double bees = double(swarm.count());
    const KernelChoice choice = chooseKernel(beeKernelSetting, 1, [&](int32_t id) {
        const BeeKernelFn kernel = beeKernelFunction(id);
        return medianMicroseconds(9, [&] {
                   stepSwarm(swarm, kernel, nullptr, 1);
                   swarm.finishTick();
               }) * 1000.0 / bees;
    });
    beeKernelId_ = choice.id;
    nsPerBee_ = choice.cost;
}

void Scheduler::measureRaster(Swarm& swarm, Framebuffer& framebuffer) {
    const DrawState state = calibrationDrawState();
    const BeeKernelFn chosen = beeKernelFunction(beeKernelId_);
    const double tickAndDraw = medianMicroseconds(7, [&] {
        stepSwarm(swarm, chosen, nullptr, 1);
        drawTick(framebuffer, swarm.segments(), state, 0, framebuffer.height());
        swarm.finishTick();
    });
    nsPerSegment_ = std::max(tickAndDraw * 1000.0 / double(swarm.count()) - nsPerBee_, 0.1);
}

void Scheduler::measureExpansion(int32_t expandKernelSetting, const Framebuffer& drawn) {
    // The frames a saver shows: segments on background (a historical swarm,
    // nearly every row one run of one index) and a dense frame (a large
    // swarm at pixel scale 1, where no run is long). A kernel chosen on
    // background alone took 1.5 times as long on the dense frame as eight
    // plain lookups a load.
    Framebuffer dense(drawn.width(), drawn.height());
    fillDense(dense);
    const Framebuffer* frames[] = {&drawn, &dense};
    uint32_t grey[256];
    for (uint32_t i = 0; i < 256; ++i) grey[i] = i * 0x010101u;
    std::vector<uint32_t> row(size_t(drawn.width()));
    const double pixels = double(drawn.width()) * drawn.height() * (sizeof frames / sizeof frames[0]);
    expandKernelId_ = chooseKernel(expandKernelSetting, 2, [&](int32_t id) {
                          const ExpandFn expand = expandKernelFunction(id);
                          return medianMicroseconds(7, [&] {
                                     for (const Framebuffer* frame : frames) {
                                         for (int32_t y = 0; y < frame->height(); ++y)
                                             expand(frame->pixels() + int64_t(y) * frame->stride(), row.data(),
                                                    frame->width(), grey);
                                     }
                                     finishExpansion();
                                 }) * 1000.0 / pixels;
                      }).id;
}

void Scheduler::measureForkJoin() {
    forkJoin_.clear();
    if (!pool_ || participantCap_ <= 1) return;
    for (int32_t p : threadCandidates(participantCap_)) {
        if (p < 2) continue;
        const double us = medianMicroseconds(31, [&] { pool_->parallelFor(p, 1, p, busyWait, nullptr); });
        forkJoin_.push_back({p, std::max(us * 1000.0 - 20000.0, 0.0)});
    }
}

std::wstring Scheduler::description() const {
    std::wostringstream text;
    text << L"profile " << profileName(profile_) << L", cap " << participantCap_ << L" participant(s), bee kernel "
         << beeKernelName(beeKernelId_) << L" (" << nsPerBee_ << L" ns/bee), raster " << nsPerSegment_
         << L" ns/segment, expand " << expandKernelName(expandKernelId_);
    for (const ForkJoinCost& f : forkJoin_)
        text << L", fork/join x" << f.participants << L' ' << int64_t(std::floor(f.overheadNs / 1000.0 + 0.5)) << L" us";
    return text.str();
}

int32_t Scheduler::manualThreads(ThreadPhase phase, int64_t items) const {
    const int64_t perThread = items >> (phase == ThreadPhase::Simulation ? 8 : 6);
    return int32_t(std::min<int64_t>(participantCap_, std::max<int64_t>(1, perThread)));
}

ThreadPlan Scheduler::planThreads(const SwarmConfig& world, int32_t framebufferWidth,
                                  int32_t framebufferHeight) const {
    ThreadPlan plan;
    if (participantCap_ <= 1 || !pool_) {
        plan.reason = L"single thread (profile)";
        return plan;
    }
    if (planningProfile() != profile_) {  // Automatic as Low Power
        plan.reason = L"single thread (saving power)";
        return plan;
    }
    if (profile_ == 4) {
        plan.simThreads = manualThreads(ThreadPhase::Simulation, world.bees);
        plan.rasterThreads = manualThreads(ThreadPhase::Raster, 2 * int64_t(world.bees));
        plan.reason = L"manual limit";
        return plan;
    }
    if (world.bees < 2000) {
        plan.reason = L"historical-size swarm: single thread";
        return plan;
    }

    // Let the scratch swarm close in on the wasp first: a spread-out swarm
    // draws long segments and would overstate the raster cost. It steps on
    // every participant, so that a million bees get the few hundred ticks
    // they need within the time bound; one thread gives them a few dozen.
    Swarm swarm;
    swarm.init(world);
    const BeeKernelFn kernel = beeKernelFunction(beeKernelId_);
    const double warmUpStart = platform::nowMicroseconds();
    for (int t = 0; t < 600 && platform::nowMicroseconds() - warmUpStart < 60000.0; ++t) {
        stepSwarm(swarm, kernel, pool_, participantCap_);
        swarm.finishTick();
    }

    Framebuffer framebuffer(framebufferWidth, framebufferHeight);
    ParallelDrawScratch drawScratch;
    std::vector<SegmentBounds> chunkBounds;
    const DrawState state = calibrationDrawState();
    const std::vector<int32_t> candidates = threadCandidates(participantCap_);
    std::vector<double> simTime, rasterTime;
    // Per candidate, the median of its counted iterations: a million bees
    // give one thread only three, and one tick the system delays must not
    // decide alone.
    auto median = [](std::vector<double>& times) {
        std::sort(times.begin(), times.end());
        const size_t n = times.size();
        return n % 2 ? times[n / 2] : 0.5 * (times[n / 2 - 1] + times[n / 2]);
    };
    // The candidates take turns, a tick each, so that a burst of load on a
    // shared machine falls on all of them alike instead of deciding against
    // whichever was being timed. Each stops once its own ticks have taken
    // more than 25 ms and at least 3 of them count, or after 40.
    struct Timing {
        int32_t threads;
        int iterations = 0;
        double spent = 0.0;
        std::vector<double> sims, rasters;

        bool done() const { return iterations >= 40 || (sims.size() >= 3 && spent > 25000.0); }
    };
    std::vector<Timing> timings;
    for (int32_t c : candidates) timings.push_back({c, 0, 0.0, {}, {}});
    for (bool running = true; running;) {
        running = false;
        for (Timing& timing : timings) {
            if (timing.done()) continue;
            running = true;
            const int32_t c = timing.threads;
            const int32_t drawingThreads = std::min(std::max(1, framebuffer.height() / 16), c);
            // Stepped and drawn as the engine's tick does it.
            const double t0 = platform::nowMicroseconds();
            double t1 = t0;
            stepAndDrawTick(swarm, kernel, pool_, c, drawingThreads, std::nullopt, framebuffer, state, drawScratch,
                            chunkBounds, t1);
            const double t2 = platform::nowMicroseconds();
            swarm.finishTick();
            timing.spent += t2 - t0;
            // Each candidate's first two ticks warm its threads and caches.
            if (timing.iterations++ < 2) continue;
            timing.sims.push_back(t1 - t0);
            timing.rasters.push_back(t2 - t1);
        }
    }
    for (Timing& timing : timings) {
        simTime.push_back(median(timing.sims));
        rasterTime.push_back(median(timing.rasters));
    }

    plan.simThreads = fewestThreadsWithin(candidates, simTime, tolerance());
    plan.rasterThreads = fewestThreadsWithin(candidates, rasterTime, tolerance());
    plan.measured = true;
    for (size_t i = 0; i < candidates.size(); ++i) {
        wchar_t piece[96];
        std::swprintf(piece, 96, L"%ls%dT sim %.0f/raster %.0f us", i == 0 ? L"measured " : L", ", candidates[i],
                      simTime[i], rasterTime[i]);
        plan.reason += piece;
    }
    return plan;
}

int32_t fewestThreadsWithin(const std::vector<int32_t>& candidates, const std::vector<double>& times,
                            double tolerance) {
    const double best = *std::min_element(times.begin(), times.end());
    for (size_t i = 0; i < times.size(); ++i)
        if (times[i] <= tolerance * best) return candidates[i];
    return candidates.front();
}

}  // namespace quillmoor

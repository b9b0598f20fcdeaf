// The whole engine on a 5120 x 1440 world with Google Benchmark: the tick
// (simulation and drawing) with the Maximum Performance plan on all logical
// processors, on 8, 4, 2 and one, and with the Balanced plan; the
// scheduler's calibration before the first frame; and the memory an engine
// of a million bees costs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <utility>
#include <vector>
#include <unistd.h>

#include "common/platform.h"
#include "engine/engine.h"
#include "cpu/cpu_topology.h"
#include "sched/scheduler.h"
#include "sched/worker_pool.h"

namespace quillmoor::bench {
namespace {

constexpr int32_t worldWidth = 5120;
constexpr int32_t worldHeight = 1440;
constexpr int32_t maximumPerformance = 3;
// Enough for the swarm to close in on the wasp: a spread-out swarm draws
// long segments that a running saver rarely sees.
constexpr int32_t warmUpTicks = 400;

int32_t allProcessors() { return profileThreadCap(maximumPerformance, 1); }

// The engines compared: the Maximum Performance scheduler on all logical
// processors, capped at one, 2, 4 and 8 threads, and the Balanced one.
enum Mode : int32_t { allThreads = 0, oneThread = 1, twoThreads = 2, fourThreads = 3, eightThreads = 4, balanced = 5 };

int32_t modeCap(int32_t mode) {
    switch (mode) {
        case oneThread: return 1;
        case twoThreads: return 2;
        case fourThreads: return 4;
        case eightThreads: return 8;
        case balanced: return profileThreadCap(2, 1);
        default: return allProcessors();
    }
}

// One pool for the run, as in the program, and one calibrated scheduler per
// mode on it, all with the kernels the first one chose, so that the engines
// differ only in their thread counts.
struct Schedulers {
    WorkerPool pool{allProcessors() - 1};
    std::vector<std::unique_ptr<Scheduler>> byMode;

    Schedulers() {
        for (int32_t mode = allThreads; mode <= balanced; ++mode) {
            const int32_t profile = mode == balanced ? 2 : maximumPerformance;
            byMode.push_back(std::make_unique<Scheduler>(profile, 1, std::min(modeCap(mode), allProcessors()), &pool));
            if (mode == allThreads)
                byMode.back()->calibrate(0, 0);
            else
                byMode.back()->calibrate(byMode[0]->beeKernelId(), byMode[0]->expandKernelId());
        }
    }
};

Schedulers& schedulers() {
    static Schedulers instance;
    return instance;
}

Settings swarmOf(int32_t bees) {
    Settings s;
    s.Bees = bees;
    s.PerformanceProfile = maximumPerformance;
    return s;
}

// Engines are costly to warm up, so every one is kept for the repeated and
// interleaved calls that Google Benchmark makes with the same arguments.
Engine& warmEngine(int32_t bees, int32_t mode) {
    static std::map<std::pair<int32_t, int32_t>, std::unique_ptr<Engine>> engines;
    std::unique_ptr<Engine>& engine = engines[{bees, mode}];
    if (!engine) {
        engine = std::make_unique<Engine>(schedulers().byMode[size_t(mode)].get());
        engine->configure(swarmOf(bees), worldWidth, worldHeight, 96, false, 19920801);
        engine->runTicks(warmUpTicks);
    }
    return *engine;
}

// One tick per iteration as the render loop asks for it, dirty rectangle
// included. Arguments: bees, and the mode.
void BM_EngineTick(benchmark::State& state) {
    const auto mode = int32_t(state.range(1));
    if (modeCap(mode) >= allProcessors() && mode != allThreads && mode != balanced) {
        state.SkipWithError("no more threads than all processors");
        return;
    }
    Engine& engine = warmEngine(int32_t(state.range(0)), mode);
    double simulation = 0.0, drawing = 0.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine.runTicks(1));
        simulation += engine.simulationMicroseconds();
        drawing += engine.drawingMicroseconds();
    }
    const auto perTick = benchmark::Counter::kAvgIterations;
    state.counters["sim_us"] = benchmark::Counter(simulation, perTick);
    state.counters["draw_us"] = benchmark::Counter(drawing, perTick);
    state.counters["plan_sim"] = engine.plan().simThreads;
    state.counters["plan_raster"] = engine.plan().rasterThreads;
    state.counters["tuned_sim"] = engine.simulationTuner().current();
    state.counters["tuned_raster"] = engine.drawingTuner().current();
}

// The fastest of several runs per row: the small swarms take a few
// microseconds a tick, and a run moves by a tenth with what else the machine
// does meanwhile; the runs of all rows are interleaved (engine_bench.sh), so
// that no row has the machine to itself.
double fastest(const std::vector<double>& runs) { return *std::min_element(runs.begin(), runs.end()); }

const std::vector<int64_t> allModes{allThreads, oneThread, twoThreads, fourThreads, eightThreads, balanced};

// A swarm of historical size runs the same single-thread code in every mode
// (no plan, no tuner), so its rows differ only by the machine's noise: many
// short runs, each still thousands of ticks, give every row a quiet moment.
BENCHMARK(BM_EngineTick)
    ->ComputeStatistics("min", fastest)
    ->ArgNames({"bees", "mode"})
    ->ArgsProduct({{100}, allModes})
    ->MinTime(0.05)
    ->Repetitions(20)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EngineTick)
    ->ComputeStatistics("min", fastest)
    ->ArgNames({"bees", "mode"})
    ->ArgsProduct({{10000, 100000, 1000000}, allModes})
    ->Unit(benchmark::kMicrosecond);

// Creating the run's pool and scheduler and calibrating it, which happens
// before the first frame; the pool's destruction is not timed.
void BM_Calibration(benchmark::State& state) {
    const int32_t cap = allProcessors();
    for (auto _ : state) {
        const double start = platform::nowMicroseconds();
        auto pool = std::make_unique<WorkerPool>(cap - 1);
        Scheduler scheduler(maximumPerformance, 1, cap, pool.get());
        scheduler.calibrate(0, 0);
        state.SetIterationTime((platform::nowMicroseconds() - start) / 1e6);
    }
}

BENCHMARK(BM_Calibration)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

double residentBytes() {
    long pages = 0, resident = 0;
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm) return 0.0;
    const bool read = std::fscanf(statm, "%ld %ld", &pages, &resident) == 2;
    std::fclose(statm);
    return read ? double(resident) * double(sysconf(_SC_PAGESIZE)) : 0.0;
}

// What a million-bee engine adds to the resident memory of the process once
// its band lists have grown: run it alone (--benchmark_filter), so that no
// memory freed by an earlier benchmark is reused unseen.
void BM_EngineMemory(benchmark::State& state) {
    Schedulers& s = schedulers();
    for (auto _ : state) {
        const double before = residentBytes();
        Engine engine(s.byMode[allThreads].get());
        engine.configure(swarmOf(1000000), worldWidth, worldHeight, 96, false, 19920801);
        engine.runTicks(60);
        state.counters["rss_MB"] = (residentBytes() - before) / (1024.0 * 1024.0);
    }
}

BENCHMARK(BM_EngineMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillmoor::bench

BENCHMARK_MAIN();

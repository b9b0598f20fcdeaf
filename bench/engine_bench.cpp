// The whole engine on a 5120 x 1440 world with Google Benchmark: the tick
// (simulation and drawing) with the Maximum Performance plan and forced to
// one thread, the scheduler's calibration before the first frame, and the
// memory an engine of a million bees costs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <unistd.h>

#include "common/platform.h"
#include "engine/engine.h"
#include "reports/cpu_topology.h"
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

// One pool for the run, as in the program, with a calibrated Maximum
// Performance scheduler and one capped at a single thread that uses the same
// kernels, so that the two differ only in their thread counts.
struct Schedulers {
    WorkerPool pool{allProcessors() - 1};
    Scheduler all{maximumPerformance, 1, allProcessors(), &pool};
    Scheduler one{maximumPerformance, 1, 1, &pool};

    Schedulers() {
        all.calibrate(0, 0);
        one.calibrate(all.beeKernelId(), all.expandKernelId());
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

// Engines are costly to warm up, so the latest one is kept for the repeated
// calls that Google Benchmark makes with the same arguments.
Engine& warmEngine(int32_t bees, bool oneThread) {
    static std::unique_ptr<Engine> engine;
    static int32_t engineBees = 0;
    static bool engineOneThread = false;
    if (!engine || engineBees != bees || engineOneThread != oneThread) {
        engine.reset();
        Schedulers& s = schedulers();
        engine = std::make_unique<Engine>(oneThread ? &s.one : &s.all);
        engine->configure(swarmOf(bees), worldWidth, worldHeight, 96, false, 19920801);
        engine->runTicks(warmUpTicks);
        engineBees = bees;
        engineOneThread = oneThread;
    }
    return *engine;
}

// One tick per iteration as the render loop asks for it, dirty rectangle
// included. Arguments: bees, and 0 for the Maximum Performance plan or 1 for
// one thread.
void BM_EngineTick(benchmark::State& state) {
    Engine& engine = warmEngine(int32_t(state.range(0)), state.range(1) != 0);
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

BENCHMARK(BM_EngineTick)
    ->ArgNames({"bees", "one_thread"})
    ->ArgsProduct({{100, 10000, 100000, 1000000}, {0, 1}})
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
        Engine engine(&s.all);
        engine.configure(swarmOf(1000000), worldWidth, worldHeight, 96, false, 19920801);
        engine.runTicks(60);
        state.counters["rss_MB"] = (residentBytes() - before) / (1024.0 * 1024.0);
    }
}

BENCHMARK(BM_EngineMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillmoor::bench

BENCHMARK_MAIN();

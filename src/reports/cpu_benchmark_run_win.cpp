// The processor half of the benchmark report, measured: every section builds
// its own swarms, framebuffers, pools, schedulers and engines and destroys
// them before the next one.
#include <ctime>

#include "common/platform.h"
#include "engine/bee_kernels.h"
#include "engine/engine.h"
#include "raster/draw_tick.h"
#include "raster/expand_kernels.h"
#include "reports/benchmark_swarm.h"
#include "reports/cpu_benchmark.h"
#include "reports/cpu_benchmark_run.h"
#include "reports/process_meters.h"
#include "sched/parallel_draw.h"
#include "sched/parallel_step.h"
#include "sched/worker_pool.h"

namespace quillmoor {

namespace {

// The section titles and the pixel rate in the formatter repeat this size as literals, so a change
// here must be made there too.
constexpr int32_t largeWidth = 5120;
constexpr int32_t largeHeight = 1440;
constexpr int32_t sectionBees[] = {25, 100, 500, 1000, 10000, 100000};
constexpr int32_t profileBees[] = {100, 10000, 100000};
constexpr int32_t profileOrder[] = {1, 2, 0, 3};  // Low Power, Balanced, Automatic, Maximum Performance

// The factor is computed once, on the first call. A reading has no meaning by itself; callers use
// differences.
double wallSeconds() {
    static const double secondsPerCount = 1.0 / double(platform::performanceFrequency());
    return double(platform::performanceCounter()) * secondsPerCount;
}

std::wstring localDateTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // The Windows form takes the result first and the time second, the reverse of the C standard's
    // function of that name.
    localtime_s(&local, &now);
    wchar_t text[32] = {};
    std::wcsftime(text, 32, L"%Y-%m-%d %H:%M:%S", &local);
    return text;
}

DrawState benchmarkDrawState() {
    DrawState state;
    state.xswarmOrder = false;
    state.xorDraw = false;
    state.waspIndex = 1;
    state.beeIndex = 1;
    return state;
}

// Seconds per repetition after the warm-up.
double measure(int32_t warmUp, int64_t atLeast, double limit, const std::function<void()>& repetition) {
    for (int32_t i = 0; i < warmUp; ++i) repetition();
    return timedLoop(wallSeconds, atLeast, limit, repetition).perRepetition();
}

std::vector<KernelTimes> measureKernels(double limit) {
    std::vector<KernelTimes> rows;
    for (const int32_t bees : sectionBees) {
        KernelTimes row{bees, {}};
        for (int32_t id = 1; id <= 4; ++id) {
            // A kernel this processor can't run leaves its entry empty, which the table shows as
            // n/a.
            if (!kernelUsable(id)) continue;
            Swarm swarm;
            // Each kernel gets a fresh swarm from the same configuration and seed, so the kernels
            // start from equal positions.
            swarm.init(benchmarkSwarm(historicalWidth, historicalHeight, bees));
            const BeeKernelFn kernel = beeKernelFunction(id);
            // Ten ticks of warm-up, then at least 20 timed ones. The whole tick is timed, with the
            // wasp's step and finishTick, not the kernel alone.
            row.microseconds[size_t(id - 1)] = 1e6 * measure(10, 20, limit, [&] {
                swarm.stepWasp();
                swarm.stepBees(0, swarm.count(), kernel);
                swarm.finishTick();
            });
        }
        rows.push_back(row);
    }
    return rows;
}

std::array<std::optional<double>, 4> measureExpansion(double limit) {
    Framebuffer frame(largeWidth, largeHeight);
    {
        Swarm swarm;
        swarm.init(benchmarkSwarm(largeWidth, largeHeight, 2000));
        DrawState state = benchmarkDrawState();
        const BeeKernelFn reference = beeKernelFunction(1);
        for (int32_t tick = 0; tick < 200; ++tick) {
            swarm.stepWasp();
            swarm.stepBees(0, swarm.count(), reference);
            // Cycles through the indices 2 to 65, so that the expanded frame holds many different
            // colours instead of one.
            state.beeIndex = uint8_t(tick % 64 + 2);
            drawTick(frame, swarm.segments(), state, 0, frame.height());
            swarm.finishTick();
        }
    }
    std::vector<uint32_t> pixels(size_t(largeWidth) * largeHeight, 0);
    uint32_t palette[256];
    // Gives each index its own colour: index 2 becomes 0x020406.
    for (uint32_t i = 0; i < 256; ++i) palette[i] = i * 0x010203u;
    std::array<std::optional<double>, 4> seconds;
    for (int32_t id = 1; id <= 4; ++id) {
        if (!kernelUsable(id)) continue;
        const ExpandFn expand = expandKernelFunction(id);
        // One repetition is a whole frame, expanded row by row because the framebuffer's stride
        // may differ from its width. The result stays in seconds; the formatter turns it into
        // milliseconds.
        seconds[size_t(id - 1)] = measure(3, 5, limit, [&] {
            for (int32_t y = 0; y < largeHeight; ++y)
                expand(frame.pixels() + int64_t(y) * frame.stride(), pixels.data() + size_t(y) * largeWidth,
                       largeWidth, palette);
        });
    }
    return seconds;
}

// Both scaling sections use the one kernel that a single-threaded scheduler reports once it has
// calibrated, so their rows differ by bees and threads and not by kernel.
int32_t benchmarkKernel() {
    WorkerPool pool(0);
    Scheduler scheduler(1, 1, profileThreadCap(1, 1), &pool);
    scheduler.calibrate(0, 0);
    return scheduler.beeKernelId();
}

// Microseconds per tick of the measured phase alone, the simulation or the
// drawing, of a swarm that has closed in, as a running saver's has.
double scalingCell(bool raster, int32_t bees, int32_t threads, BeeKernelFn kernel, double limit) {
    // The calling thread takes part itself, so the pool needs one worker fewer; for one thread it
    // has none.
    WorkerPool pool(threads - 1);
    Swarm swarm;
    swarm.init(benchmarkSwarm(largeWidth, largeHeight, bees));
    closeIn(swarm, kernel, pool, threads);
    Framebuffer frame(largeWidth, largeHeight);
    const DrawState state = benchmarkDrawState();
    ParallelDrawScratch scratch;
    // The drawing section simulates on the calling thread, untimed, and
    // finds the bees' bounds on the way, as the engine's tick does for a
    // parallel drawing.
    std::vector<SegmentBounds> chunkBounds;
    // Written by simulate and read by draw within the same repetition, so a parallel drawing must
    // follow the simulation of its own tick.
    SegmentBounds bounds;
    const auto simulate = [&] {
        if (raster)
            bounds = stepSwarmFindingBounds(swarm, kernel, pool, 1, std::nullopt, chunkBounds);
        else
            stepSwarm(swarm, kernel, &pool, threads);
    };
    // A single thread draws directly instead of through the parallel path, so the baseline of the
    // speed-ups carries no cost of splitting the work.
    const auto draw = [&] {
        if (threads == 1)
            drawTick(frame, swarm.segments(), state, 0, frame.height());
        else
            drawTickParallel(pool, threads, frame, swarm.segments(), state, scratch, &bounds);
    };
    const auto nothing = [] {};
    const auto finish = [&] { swarm.finishTick(); };
    // Ten untimed ticks in the same order as the measured ones.
    for (int32_t i = 0; i < 10; ++i) {
        simulate();
        if (raster) draw();
        finish();
    }
    // The drawing section passes the simulation as the untimed step before the phase; the
    // simulation section passes it as the phase itself and has nothing before it. finishTick stays
    // outside the timed phase in both, yet must run to complete each tick.
    const PhaseLoop loop = raster ? timedPhaseLoop(wallSeconds, 20, limit, simulate, draw, finish)
                                  : timedPhaseLoop(wallSeconds, 20, limit, nothing, simulate, finish);
    return loop.phaseMicroseconds();
}

std::vector<ScalingTimes> measureScaling(bool raster, const std::vector<int32_t>& threadCounts, int32_t kernelId,
                                         double limit, const BenchmarkProgress& progress) {
    std::vector<ScalingTimes> rows;
    const BeeKernelFn kernel = beeKernelFunction(kernelId);
    for (const int32_t bees : sectionBees) {
        ScalingTimes row{bees, {}};
        // Pushed in the order of threadCounts, which is how the formatter matches cells to
        // columns. Each cell builds and closes in its own swarm, so no cell depends on the one
        // before it.
        for (const int32_t threads : threadCounts) row.microseconds.push_back(scalingCell(raster, bees, threads, kernel, limit));
        rows.push_back(row);
        progress.stepStatus(std::wstring(scalingTitle(raster)) + L": " + std::to_wstring(bees) + L" bees done");
    }
    return rows;
}

// Measures one profile with a pool, scheduler and engine of its own, so that thread counts tuned
// for one row don't carry over to the next.
ProfileTimes profileRow(int32_t bees, int32_t profile, double limit, double convergeSeconds) {
    const int32_t cap = profileThreadCap(profile, 1);
    WorkerPool pool(cap - 1);
    Scheduler scheduler(profile, 1, cap, &pool);
    scheduler.calibrate(0, 0);
    Engine engine(&scheduler);
    Settings settings;
    settings.Bees = bees;
    settings.RandomSeed = false;
    engine.configure(settings, largeWidth, largeHeight, 96, false, 77);
    const double start = wallSeconds();
    // Ends after 1500 ticks or convergeSeconds, whichever comes first. With 4 s the time decides
    // once a tick takes longer than about 2.7 ms, so slow rows converge for fewer ticks.
    for (int32_t tick = 0; tick < 1500 && wallSeconds() - start < convergeSeconds; ++tick) engine.runTicks(1);
    // Read right around the loop, so that CPU and wall time cover the same ticks and can be
    // divided by the same count. The CPU time sums all threads: four busy ones can use 400 µs in a
    // tick of 100 µs.
    const double cpuBefore = processCpuSeconds();
    const TimedLoop loop = timedLoop(wallSeconds, 60, 2 * limit, [&] { engine.runTicks(1); });
    const double cpu = processCpuSeconds() - cpuBefore;
    ProfileTimes row;
    row.bees = bees;
    row.profile = profile;
    // Read after the loop because the tuners may change the counts while the engine runs; these
    // are the last values.
    row.simulationThreads = engine.simulationTuner().current();
    row.rasterThreads = engine.drawingTuner().current();
    row.tuned = engine.simulationTuner().enabled();
    row.wallMicroseconds = 1e6 * loop.perRepetition();
    row.cpuMicroseconds = loop.repetitions > 0 ? 1e6 * cpu / double(loop.repetitions) : 0.0;
    return row;
}

std::vector<ProfileTimes> measureProfiles(double limit, double convergeSeconds) {
    std::vector<ProfileTimes> rows;
    for (const int32_t bees : profileBees)
        for (const int32_t profile : profileOrder) rows.push_back(profileRow(bees, profile, limit, convergeSeconds));
    return rows;
}

std::wstring overheadSection() {
    const int32_t cap = profileThreadCap(3, 1);
    WorkerPool pool(cap - 1);
    Scheduler scheduler(3, 1, cap, &pool);
    // The costs read below are this calibration's results, so it must come first.
    scheduler.calibrate(0, 0);
    return formatOverheadSection(scheduler.forkJoin(), scheduler.nsPerBee(), scheduler.nsPerSegment());
}

double measureMemory() {
    const int64_t before = processPrivateBytes();
    Engine engine;
    Settings settings;
    settings.Bees = 100000;
    engine.configure(settings, largeWidth, largeHeight, 96, false, 1);
    engine.runTicks(10);
    // The engine is still alive while this is evaluated, so its memory is counted; the ten ticks
    // before it include what ticking allocates. The divisor turns bytes into units of 1048576.
    return double(processPrivateBytes() - before) / 1048576.0;
}

}  // namespace

void runCpuBenchmark(bool quick, BenchmarkProgress& progress) {
    // The least time of each measurement. Minimum repetitions and warm-ups are the same in both
    // modes, so slow cells shrink by less than a fifth.
    const double limit = quick ? 0.05 : 0.25;
    CpuBenchmarkHeader header;
    header.quick = quick;
    header.dateTime = localDateTime();
    header.features = cpuFeatures();
    header.topology = cpuTopology();
    header.compiler = compilerText();
    progress.addSection(formatCpuHeader(header));

    // The calls of beginStep from here on, two of them in the scaling loop, must add up to
    // cpuBenchmarkSteps, or the status would count to a wrong total.
    progress.beginStep(L"Bee-step kernels\u2026");
    progress.addSection(formatKernelSection(measureKernels(limit)));
    progress.beginStep(L"Palette expansion kernels\u2026");
    progress.addSection(formatExpansionSection(measureExpansion(limit)));

    const int32_t kernel = benchmarkKernel();
    const std::vector<int32_t> threadCounts = benchmarkThreadCounts(header.topology.logicalProcessors);
    // false comes first, so the simulation is section 3 and the drawing section 4.
    for (const bool raster : {false, true}) {
        progress.beginStep(raster ? L"Raster scaling\u2026" : L"Bee-step scaling\u2026");
        progress.addSection(formatScalingSection(raster, kernel, threadCounts,
                                                 measureScaling(raster, threadCounts, kernel, limit, progress)));
    }

    progress.beginStep(L"Profiles\u2026");
    progress.addSection(formatProfileSection(measureProfiles(limit, quick ? 1.0 : 4.0)));
    progress.beginStep(L"Scheduling overhead\u2026");
    progress.addSection(overheadSection());
    // Memory has no step of its own: it is measured under the number of the scheduling step and
    // joins the report together with the footer.
    progress.addSection(formatMemorySection(measureMemory()) + formatCpuFooter());
    progress.status(L"Done.");
}

}  // namespace quillmoor

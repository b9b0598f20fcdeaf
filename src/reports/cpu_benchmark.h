#pragma once
// The processor half of the benchmark report: every section measured into
// numbers (cpu_benchmark_run_win.cpp), and its text written from those
// numbers alone, so that the formats can be checked at fixed numbers.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cpu/cpu_features.h"
#include "cpu/cpu_topology.h"
#include "reports/report_producer.h"
#include "sched/scheduler.h"

namespace quillmoor {

// The rule of every measurement: after the warm-up the clock is read once;
// then one repetition after another until at least `atLeast` are done and
// `limit` seconds have passed since that reading.
struct TimedLoop {
    int64_t repetitions = 0;
    double seconds = 0.0;
    double perRepetition() const { return repetitions > 0 ? seconds / double(repetitions) : 0.0; }
};
TimedLoop timedLoop(const std::function<double()>& clockSeconds, int64_t atLeast, double limit,
                    const std::function<void()>& repetition);

// The same rule where only one phase of each repetition counts: the loop's
// own clock decides when to stop, and the phase's readings alone are summed.
struct PhaseLoop {
    int64_t repetitions = 0;
    double phaseSeconds = 0.0;
    double phaseMicroseconds() const { return repetitions > 0 ? 1e6 * phaseSeconds / double(repetitions) : 0.0; }
};
PhaseLoop timedPhaseLoop(const std::function<double()>& clockSeconds, int64_t atLeast, double limit,
                         const std::function<void()>& before, const std::function<void()>& phase,
                         const std::function<void()>& after);

// 1, 2, 4, 8, 16 and the processor count, none above it, ascending, no repeats.
std::vector<int32_t> benchmarkThreadCounts(int32_t logicalProcessors);
// The compiler that built the program, such as "GCC 120000".
std::wstring compilerText();

struct KernelTimes {
    int32_t bees = 0;
    std::array<std::optional<double>, 4> microseconds;  // kernel ids 1 to 4; nothing when not usable
};
struct ScalingTimes {
    int32_t bees = 0;
    std::vector<double> microseconds;  // per thread count
};
struct ProfileTimes {
    int32_t bees = 0;
    int32_t profile = 0;
    int32_t simulationThreads = 1;
    int32_t rasterThreads = 1;
    bool tuned = false;
    double wallMicroseconds = 0.0;
    double cpuMicroseconds = 0.0;
};

// What the header says about the run and the machine.
struct CpuBenchmarkHeader {
    bool quick = false;
    std::wstring dateTime;  // local, "%Y-%m-%d %H:%M:%S"
    CpuFeatures features;
    CpuTopology topology;
    std::wstring compiler;
};

// Each section's text from its measured numbers; the report is the header,
// the sections 1 to 7 in order and the footer.
std::wstring formatCpuHeader(const CpuBenchmarkHeader& header);
std::wstring formatKernelSection(const std::vector<KernelTimes>& rows);
std::wstring formatExpansionSection(const std::array<std::optional<double>, 4>& secondsPerFrame);
// Section 3 (simulation) or 4 (drawing).
std::wstring formatScalingSection(bool raster, int32_t benchmarkKernel, const std::vector<int32_t>& threadCounts,
                                  const std::vector<ScalingTimes>& rows);
std::wstring formatScalingRow(const ScalingTimes& row);
std::wstring formatProfileSection(const std::vector<ProfileTimes>& rows);
std::wstring formatOverheadSection(const std::vector<ForkJoinCost>& forkJoin, double nsPerBee, double nsPerSegment);
std::wstring formatMemorySection(double megabytes);
std::wstring formatCpuFooter();

// The titles of sections 3 and 4, which the progress texts repeat.
const wchar_t* scalingTitle(bool raster);

}  // namespace quillmoor

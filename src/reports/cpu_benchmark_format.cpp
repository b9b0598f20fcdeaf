/*
 * Holds the timing loops and turns measured numbers into the Markdown text of the report. The
 * loops take their clock as a function and the formatters read just their arguments, so both can
 * run on made-up values. A kernel time that is absent prints as n/a, and divisions by a measured
 * time are guarded against zero.
 */
#include <algorithm>
#include <cstdio>

#include "common/version.h"
#include "engine/bee_kernels.h"
#include "reports/cpu_benchmark.h"
#include "reports/report_text.h"
#include "settings/settings.h"

namespace quillmoor {

namespace {

std::wstring number(int64_t value) { return std::to_wstring(value); }

// In the order of kernel ids 1 to 4, so index i names kernel i + 1, as in the array of times.
constexpr const wchar_t* expansionNames[4] = {L"Reference C++", L"Optimized C++", L"AVX2 intrinsics (loads)",
                                              L"AVX2 MASM (gather)"};

}  // namespace

// The clock is read before each test and never in the middle of a repetition, so the seconds cover
// whole repetitions, including the one that overran the limit. With atLeast 20 and limit 0.25,
// repetitions of 0.1 s stop at 20 after 2 s, while those of 1 ms go on to about 250. If both
// bounds are zero, nothing runs and perRepetition gives 0.
TimedLoop timedLoop(const std::function<double()>& clockSeconds, int64_t atLeast, double limit,
                    const std::function<void()>& repetition) {
    const double start = clockSeconds();
    TimedLoop loop;
    for (;;) {
        loop.seconds = clockSeconds() - start;
        if (loop.repetitions >= atLeast && loop.seconds >= limit) return loop;
        repetition();
        ++loop.repetitions;
    }
}

// Runs on timedLoop, whose limit also counts the time of before and after, so the summed phase can
// be much shorter than the limit. With 9 ms around a phase of 1 ms and a limit of 0.25 s, about 25
// repetitions give only 25 ms of phase time. The inner start is separate from the loop's own.
PhaseLoop timedPhaseLoop(const std::function<double()>& clockSeconds, int64_t atLeast, double limit,
                         const std::function<void()>& before, const std::function<void()>& phase,
                         const std::function<void()>& after) {
    PhaseLoop loop;
    loop.repetitions = timedLoop(clockSeconds, atLeast, limit, [&] {
                           before();
                           const double start = clockSeconds();
                           phase();
                           loop.phaseSeconds += clockSeconds() - start;
                           after();
                       }).repetitions;
    return loop;
}

std::vector<int32_t> benchmarkThreadCounts(int32_t logicalProcessors) {
    std::vector<int32_t> counts;
    // For 12 processors this gives 1, 2, 4, 8, 12. For 8 the value 8 enters twice and unique drops
    // one. A count of 0 or less still gives 1, so the list is never empty.
    for (const int32_t t : {1, 2, 4, 8, 16, logicalProcessors})
        if (t >= 1 && t <= std::max(logicalProcessors, 1)) counts.push_back(t);
    std::sort(counts.begin(), counts.end());
    counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
    return counts;
}

// Clang is tested first because it defines __GNUC__ as well. The version is packed into one number
// with two digits each for minor and patch: GCC 12.3.1 becomes 120301.
std::wstring compilerText() {
#if defined(__clang__)
    return L"Clang " + number(10000 * __clang_major__ + 100 * __clang_minor__ + __clang_patchlevel__);
#elif defined(__GNUC__)
    return L"GCC " + number(10000 * __GNUC__ + 100 * __GNUC_MINOR__ + __GNUC_PATCHLEVEL__);
#else
    return L"unknown compiler";
#endif
}

std::wstring formatCpuHeader(const CpuBenchmarkHeader& r) {
    std::wstring text = L"# Quillmoor \u2014 CPU benchmark\n\n";
    text += L"All numbers below were **measured** on this machine by `Quillmoor.scr /benchmark`";
    if (r.quick) text += L" (quick mode)";
    text += L" at " + r.dateTime + L". Nothing is estimated.\n\n";
    text += L"* CPU: " + oneLine(widenBytes(r.features.brand)) + L"\n";
    text += L"* Features: " + widenBytes(featureList(r.features)) + L"\n";
    text += L"* Topology: " + describe(r.topology) + L"\n";
    text += L"* Build: " QUILLMOOR_VERSION_WIDE L", " + r.compiler + L"\n\n";
    return text;
}

std::wstring formatKernelSection(const std::vector<KernelTimes>& rows) {
    std::wstring text = L"## 1. Bee-step kernels, single thread\n\nTime per simulation tick (\u00B5s). Speed-up is "
                        L"relative to the reference C++ transcription of the 1991 loop.\n\n| Bees |";
    for (int32_t id = 1; id <= 4; ++id) text += L" " + widenBytes(beeKernelName(id)) + L" |";
    text += L" Best speed-up |\n|---:|---:|---:|---:|---:|---:|\n";
    for (const KernelTimes& row : rows) {
        text += L"| " + number(row.bees) + L" |";
        // The best is the smallest time present, the reference included. Times of 40, 20, n/a and
        // 10 give 40 / 10, a speed-up of 4.00.
        std::optional<double> best;
        for (const std::optional<double>& t : row.microseconds) {
            text += t ? formatNumbers(" %.2f |", *t) : std::wstring(L" n/a |");
            if (t && (!best || *t < *best)) best = t;
        }
        const double reference = row.microseconds[0].value_or(0.0);
        text += formatNumbers(" %.2f", best && *best > 0.0 ? reference / *best : 1.0) + L"\u00D7 |\n";
    }
    return text;
}

std::wstring formatExpansionSection(const std::array<std::optional<double>, 4>& seconds) {
    std::wstring text = L"\n## 2. Indexed \u2192 BGRX palette expansion (GDI path), 5120 \u00D7 1440 frame, single "
                        L"thread\n\n| Kernel | ms / frame | Gpixel/s | vs reference |\n|---|---:|---:|---:|\n";
    const double reference = seconds[0].value_or(0.0);
    for (size_t i = 0; i < seconds.size(); ++i) {
        text += L"| " + std::wstring(expansionNames[i]);
        const std::optional<double>& t = seconds[i];
        // A time of zero counts as not measured, since it is the divisor of both the rate and the
        // speed-up.
        if (!t || *t <= 0.0) {
            text += L" | n/a | | |\n";
            continue;
        }
        // 7.3728e6 is the pixel count 5120 * 1440 of the title, so the two must change together. A
        // frame of 0.002 s prints as 2.000 ms and 7.3728e6 / 0.002 / 1e9 = 3.69 Gpixel/s.
        text += formatNumbers(" | %.3f | %.2f | %.2f", *t * 1000.0, 7.3728e6 / *t / 1e9, reference / *t) + L"\u00D7 |\n";
    }
    return text;
}

const wchar_t* scalingTitle(bool raster) {
    return raster ? L"4. Rasterisation scaling across threads (horizontal bands)"
                  : L"3. Bee simulation scaling across threads";
}

std::wstring formatScalingRow(const ScalingTimes& row) {
    std::wstring text = L"| " + number(row.bees) + L" |";
    // The first time is the baseline, so the row must start with the single-thread time, as it
    // does for counts from benchmarkThreadCounts. Times of 80 and 40 print speed-ups of 1.00 and
    // 2.00.
    const double single = row.microseconds.empty() ? 0.0 : row.microseconds.front();
    for (const double t : row.microseconds)
        text += formatNumbers(" %.1f (%.2f", t, t > 0.0 ? single / t : 1.0) + L"\u00D7) |";
    return text + L"\n";
}

// Columns are matched by position alone: each row needs one time per thread count, in the same
// order, or its cells stand under the wrong heading.
std::wstring formatScalingSection(bool raster, int32_t benchmarkKernel, const std::vector<int32_t>& threadCounts,
                                  const std::vector<ScalingTimes>& rows) {
    std::wstring text = L"\n## " + std::wstring(scalingTitle(raster)) +
                        L"\n\n\u00B5s per tick (speed-up vs 1 thread). World 5120 \u00D7 1440, bee kernel " +
                        widenBytes(beeKernelName(benchmarkKernel)) + L".\n\n| Bees |";
    for (const int32_t t : threadCounts) text += L" " + number(t) + (t == 1 ? L" thread |" : L" threads |");
    text += L"\n|---:|";
    for (size_t i = 0; i < threadCounts.size(); ++i) text += L"---:|";
    text += L"\n";
    for (const ScalingTimes& row : rows) text += formatScalingRow(row);
    return text;
}

std::wstring formatProfileSection(const std::vector<ProfileTimes>& rows) {
    std::wstring text =
        L"\n## 5. Performance profiles, full engine tick (simulation + rasterisation), 5120 \u00D7 1440\n\n"
        L"*Wall* = \u00B5s per tick; *CPU* = process CPU \u00B5s per tick (all threads). Lower CPU at equal wall time "
        L"= better efficiency. Measured after the swarm has converged on the wasp (the steady state). Thread "
        L"counts: chosen at start-up by measuring a converged scratch copy, then refined on-line (\"tuned\") by "
        L"probing alternatives every ~4 s; Low Power never uses extra threads.\n\n"
        L"| Bees | Profile | Threads chosen (sim / raster) | Wall \u00B5s | CPU \u00B5s |\n|---:|---|---|---:|---:|\n";
    // The thread counts and the tuned mark are printed as given; they describe the end of the
    // measurement, not an average over it.
    for (const ProfileTimes& row : rows) {
        text += L"| " + number(row.bees) + L" | " + widenBytes(profileName(row.profile)) + L" | " +
                number(row.simulationThreads) + L" / " + number(row.rasterThreads) +
                (row.tuned ? L" (tuned)" : L"") +
                formatNumbers(" | %.1f | %.1f |", row.wallMicroseconds, row.cpuMicroseconds) + L"\n";
    }
    return text;
}

std::wstring formatOverheadSection(const std::vector<ForkJoinCost>& forkJoin, double nsPerBee, double nsPerSegment) {
    std::wstring text = L"\n## 6. Fork/join (scheduling) overhead of the persistent pool\n\nMedian time of an empty "
                        L"parallel-for, including wake-up of sleeping workers.\n\n| Participants | \u00B5s |\n"
                        L"|---:|---:|\n";
    // Costs come in nanoseconds and are shown in microseconds, so 2500 prints as 2.5.
    for (const ForkJoinCost& cost : forkJoin)
        text += L"| " + number(cost.participants) + formatNumbers(" | %.1f |", cost.overheadNs / 1000.0) + L"\n";
    text += L"\nCalibrated serial costs: " + formatNumbers("%.2f ns per bee, ", nsPerBee) +
            formatNumbers("%.1f ns per segment raster.", nsPerSegment) + L"\n";
    return text;
}

// Only megabytes is measured. The other sizes are fixed text for this surface: 5120 * 1440 bytes
// are 7.03 units of 1048576.
std::wstring formatMemorySection(double megabytes) {
    return L"\n## 7. Memory\n\nOne 5120 \u00D7 1440 surface with 100 000 bees adds " + formatNumbers("%.1f MB", megabytes) +
           L" of private memory (8-bit framebuffer 7.0 MB + bee history). The historical 100-bee surface needs the "
           L"framebuffer plus ~1 KB.\n";
}

std::wstring formatCpuFooter() {
    return L"\nGPU time, presentation cost and power are not measured here; see the presentation section produced "
           L"by the app.\n";
}

}  // namespace quillmoor

/*
 * Drives the timing loops with a fake clock and checks the report formatters on fixed numbers, so
 * no result depends on the speed of the machine. The clock is a local variable that the timed
 * callbacks move on and the loop reads through a lambda, which makes repetition counts and sums
 * predictable. The report is the header, the sections and the footer, formatted separately and
 * joined; one comparison of the whole text fixes their order, units, rounding and blank lines. The
 * later tests vary single parts, starting from fixedHeader where a header is needed.
 */
#include "reports/cpu_benchmark.h"

#include <gtest/gtest.h>

namespace quillmoor {
namespace {

TEST(CpuBenchmark, TimedLoopNeedsBothTheRepetitionsAndTheTime) {
    // The loop goes on until the repetitions and the time are both reached. At 0.001 s each, 0.25
    // s takes 250 repetitions, more than the 20 asked for. At 0.1 s each the time is over after
    // three, so the 20 decide.
    const struct {
        double repetitionSeconds;
        int64_t atLeast;
        double limit;
        int64_t repetitions;
    } cases[] = {
        {0.001, 20, 0.25, 250},  // the time decides
        {0.1, 20, 0.25, 20},     // the repetitions decide
        {0.25, 1, 0.25, 1},      // both met after one
        {0.3, 0, 0.0, 0},        // nothing asked for: nothing done
    };
    for (const auto& c : cases) {
        // The clock does not start at 0, so a loop that took a reading for an elapsed time would
        // fail.
        double now = 100.0;
        int64_t reads = 0;
        // The first lambda is the clock and counts its own readings; the last is the work, whose
        // whole effect is to move that clock on.
        const TimedLoop loop = timedLoop([&] { ++reads; return now; }, c.atLeast, c.limit,
                                         [&] { now += c.repetitionSeconds; });
        EXPECT_EQ(loop.repetitions, c.repetitions) << c.repetitionSeconds;
        EXPECT_NEAR(loop.seconds, double(c.repetitions) * c.repetitionSeconds, 1e-9);
        // Without repetitions the mean has to be 0 and not the result of a division by zero.
        EXPECT_NEAR(loop.perRepetition(), c.repetitions ? c.repetitionSeconds : 0.0, 1e-9);
        EXPECT_EQ(reads, c.repetitions + 2);  // the start, then one check before each repetition and the last
    }
}

// A scaling cell counts only its phase of each tick: the simulation with
// the bookkeeping after it untimed, or the drawing with the simulation
// before it untimed. The loop still stops by its own clock.
TEST(CpuBenchmark, PhaseLoopSumsOnlyThePhase) {
    // A tick costs before + phase + after on the loop's clock, but the result counts the phase
    // alone. In the first case a tick takes 8 + 2 + 1 = 11 parts of 1/2048 s and the limit is 512
    // such parts: 512 / 11 = 46.5, so 47 ticks. The phase of 1/1024 s is 976.5625 µs. In the
    // second case 5 parts a tick give 102.4, so 103. In the third the time is reached after 4
    // ticks and the minimum of 20 decides.
    const struct {
        const char* name;
        double before, phase, after;
        int64_t atLeast;
        double limit;
        int64_t repetitions;
        double phaseMicroseconds;
    } cases[] = {
        // Steps of powers of two keep the fake clock exact.
        {"drawing after an untimed simulation", 1.0 / 256, 1.0 / 1024, 1.0 / 2048, 20, 0.25, 47, 976.5625},
        {"simulation with untimed bookkeeping", 0.0, 1.0 / 512, 1.0 / 2048, 20, 0.25, 103, 1953.125},
        {"the repetitions decide", 1.0 / 128, 1.0 / 4096, 0.0, 20, 1.0 / 32, 20, 244.140625},
        {"a phase that reads no time", 1.0 / 1024, 0.0, 0.0, 20, 0.25, 256, 0.0},
        {"nothing asked for", 0.001, 0.001, 0.001, 0, 0.0, 0, 0.0},
    };
    for (const auto& c : cases) {
        double now = 50.0;
        std::vector<char> order;
        // Each callback moves the clock by its own share and leaves a letter, so the test sees
        // both the sums and the order of the calls.
        const PhaseLoop loop = timedPhaseLoop(
            [&] { return now; }, c.atLeast, c.limit, [&] { now += c.before; order.push_back('b'); },
            [&] { now += c.phase; order.push_back('p'); }, [&] { now += c.after; order.push_back('a'); });
        SCOPED_TRACE(c.name);
        EXPECT_EQ(loop.repetitions, c.repetitions);
        EXPECT_NEAR(loop.phaseSeconds, double(c.repetitions) * c.phase, 1e-9);
        EXPECT_NEAR(loop.phaseMicroseconds(), c.phaseMicroseconds, 1e-6);
        std::vector<char> expected;
        // The last repetition runs its after step too, so the order consists of whole groups: 47
        // ticks leave 141 letters. Stopping between phase and after would cut the last group
        // short.
        for (int64_t i = 0; i < c.repetitions; ++i) expected.insert(expected.end(), {'b', 'p', 'a'});
        EXPECT_EQ(order, expected);
    }
}

// The counts are powers of two up to 16, followed by the processor count unless it is already
// there: 6 gives 1, 2, 4, 6, and 16 is not listed twice. With 64 processors 32 is passed over.
TEST(CpuBenchmark, ThreadCountsUpToTheProcessors) {
    const struct {
        int32_t processors;
        std::vector<int32_t> counts;
    } cases[] = {
        {1, {1}}, {2, {1, 2}}, {6, {1, 2, 4, 6}}, {15, {1, 2, 4, 8, 15}}, {16, {1, 2, 4, 8, 16}},
        {64, {1, 2, 4, 8, 16, 64}},
    };
    for (const auto& c : cases) EXPECT_EQ(benchmarkThreadCounts(c.processors), c.counts) << c.processors;
}

TEST(CpuBenchmark, CompilerNameAndFullVersion) {
    const std::wstring text = compilerText();
#if defined(__clang__)
    // Searching backwards from position 0 can match at the start alone, so this is a prefix test;
    // the version after it is left open.
    EXPECT_EQ(text.rfind(L"Clang ", 0), 0u) << text;
#else
    // The three version parts are packed into one decimal number: 12, 0 and 0 give 120000, the
    // form used in fixedHeader.
    EXPECT_EQ(text, L"GCC " + std::to_wstring(10000 * __GNUC__ + 100 * __GNUC_MINOR__ + __GNUC_PATCHLEVEL__));
#endif
}

// Describes a six-core processor without SMT. The line size of 64 B, the 0 parked CPU sets and the
// absent quick mode in the expected text are not set here: they come from the defaults of the
// records, so a changed default shows in the whole report.
CpuBenchmarkHeader fixedHeader() {
    CpuBenchmarkHeader r;
    r.dateTime = L"2026-01-02 03:04:05";
    // osSavesYmm goes with the two AVX flags, because featureList leaves out AVX and AVX2 without
    // it.
    r.features.sse2 = r.features.avx = r.features.avx2 = r.features.osSavesYmm = true;
    r.features.brand = "Example CPU";
    r.topology.logicalProcessors = 6;
    r.topology.physicalCores = 6;
    r.topology.performanceCores = 6;
    r.topology.packages = r.topology.numaNodes = r.topology.processorGroups = 1;
    r.topology.cpuSets = r.topology.hardwareConcurrency = 6;
    r.topology.l1dKB = 32, r.topology.l2KB = 512, r.topology.l3KB = 16384;
    r.compiler = L"GCC 120000";
    return r;
}

// The report as the benchmark puts it together: the header, sections 1 to 7, the footer.
TEST(CpuBenchmark, WholeReportAtFixedNumbers) {
    const std::vector<int32_t> threads = {1, 2, 4, 6};
    // Input units differ by section. Kernel, scaling and profile times are in µs and printed as
    // they are. Expansion times are seconds per frame: 0.02 prints as 20.000 ms, and 5120 x 1440 =
    // 7372800 pixels in that time make 0.37 Gpixel/s. Overhead is in ns, so 2240.0 prints as 2.2
    // µs. An empty optional becomes n/a and takes no part in the best speed-up, as in 8000 / 2000
    // = 4.00.
    const std::wstring report =
        formatCpuHeader(fixedHeader()) +
        formatKernelSection({{25, {2.5, 1.25, 0.5, 0.6251}}, {100000, {8000.0, 2000.0, std::nullopt, std::nullopt}}}) +
        formatExpansionSection({0.02, 0.01, std::nullopt, 0.004}) +
        formatScalingSection(false, 3, threads, {{1000, {40.0, 25.0, 20.0, 16.0}}}) +
        formatScalingSection(true, 3, threads, {{1000, {12.0, 12.5, 6.0, 3.0}}}) +
        formatProfileSection({{100, 1, 1, 1, false, 55.26, 54.0}, {100000, 3, 6, 4, true, 900.0, 4321.04}}) +
        formatOverheadSection({{2, 1500.0}, {4, 2240.0}, {6, 3000.0}}, 0.876, 17.26) + formatMemorySection(12.34) +
        formatCpuFooter();
    // The flag of formatScalingSection picks section 3 or 4. A speed-up there may fall below one:
    // 12.0 / 12.5 gives 0.96, which is shown as measured. In the profile rows the numbers 1 and 3
    // turn into Low Power and Maximum Performance, and the flag before the times adds the word
    // tuned.
    const std::wstring expected =
        L"# Quillmoor \u2014 CPU benchmark\n"
        L"\n"
        L"All numbers below were **measured** on this machine by `Quillmoor.scr /benchmark` at 2026-01-02 03:04:05. "
        L"Nothing is estimated.\n"
        L"\n"
        L"* CPU: Example CPU\n"
        L"* Features: SSE2 AVX AVX2\n"
        L"* Topology: 6 logical processors, 6 physical cores, SMT off, 1 package(s), 1 NUMA node(s), 1 processor "
        L"group(s); L1d 32 KB, L2 512 KB, L3 16384 KB, line 64 B; CPU sets 6 (0 parked); "
        L"std::thread::hardware_concurrency 6\n"
        L"* Build: 1.1.0, GCC 120000\n"
        L"\n"
        L"## 1. Bee-step kernels, single thread\n"
        L"\n"
        L"Time per simulation tick (\u00B5s). Speed-up is relative to the reference C++ transcription of the 1991 "
        L"loop.\n"
        L"\n"
        L"| Bees | Reference C++ | Optimized C++ | AVX2 intrinsics | AVX2 MASM | Best speed-up |\n"
        L"|---:|---:|---:|---:|---:|---:|\n"
        L"| 25 | 2.50 | 1.25 | 0.50 | 0.63 | 5.00\u00D7 |\n"
        L"| 100000 | 8000.00 | 2000.00 | n/a | n/a | 4.00\u00D7 |\n"
        L"\n"
        L"## 2. Indexed \u2192 BGRX palette expansion (GDI path), 5120 \u00D7 1440 frame, single thread\n"
        L"\n"
        L"| Kernel | ms / frame | Gpixel/s | vs reference |\n"
        L"|---|---:|---:|---:|\n"
        L"| Reference C++ | 20.000 | 0.37 | 1.00\u00D7 |\n"
        L"| Optimized C++ | 10.000 | 0.74 | 2.00\u00D7 |\n"
        L"| AVX2 intrinsics (loads) | n/a | | |\n"
        L"| AVX2 MASM (gather) | 4.000 | 1.84 | 5.00\u00D7 |\n"
        L"\n"
        L"## 3. Bee simulation scaling across threads\n"
        L"\n"
        L"\u00B5s per tick (speed-up vs 1 thread). World 5120 \u00D7 1440, bee kernel AVX2 intrinsics.\n"
        L"\n"
        L"| Bees | 1 thread | 2 threads | 4 threads | 6 threads |\n"
        L"|---:|---:|---:|---:|---:|\n"
        L"| 1000 | 40.0 (1.00\u00D7) | 25.0 (1.60\u00D7) | 20.0 (2.00\u00D7) | 16.0 (2.50\u00D7) |\n"
        L"\n"
        L"## 4. Rasterisation scaling across threads (horizontal bands)\n"
        L"\n"
        L"\u00B5s per tick (speed-up vs 1 thread). World 5120 \u00D7 1440, bee kernel AVX2 intrinsics.\n"
        L"\n"
        L"| Bees | 1 thread | 2 threads | 4 threads | 6 threads |\n"
        L"|---:|---:|---:|---:|---:|\n"
        L"| 1000 | 12.0 (1.00\u00D7) | 12.5 (0.96\u00D7) | 6.0 (2.00\u00D7) | 3.0 (4.00\u00D7) |\n"
        L"\n"
        L"## 5. Performance profiles, full engine tick (simulation + rasterisation), 5120 \u00D7 1440\n"
        L"\n"
        L"*Wall* = \u00B5s per tick; *CPU* = process CPU \u00B5s per tick (all threads). Lower CPU at equal wall "
        L"time = better efficiency. Measured after the swarm has converged on the wasp (the steady state). Thread "
        L"counts: chosen at start-up by measuring a converged scratch copy, then refined on-line (\"tuned\") by "
        L"probing alternatives every ~4 s; Low Power never uses extra threads.\n"
        L"\n"
        L"| Bees | Profile | Threads chosen (sim / raster) | Wall \u00B5s | CPU \u00B5s |\n"
        L"|---:|---|---|---:|---:|\n"
        L"| 100 | Low Power | 1 / 1 | 55.3 | 54.0 |\n"
        L"| 100000 | Maximum Performance | 6 / 4 (tuned) | 900.0 | 4321.0 |\n"
        L"\n"
        L"## 6. Fork/join (scheduling) overhead of the persistent pool\n"
        L"\n"
        L"Median time of an empty parallel-for, including wake-up of sleeping workers.\n"
        L"\n"
        L"| Participants | \u00B5s |\n"
        L"|---:|---:|\n"
        L"| 2 | 1.5 |\n"
        L"| 4 | 2.2 |\n"
        L"| 6 | 3.0 |\n"
        L"\n"
        L"Calibrated serial costs: 0.88 ns per bee, 17.3 ns per segment raster.\n"
        L"\n"
        L"## 7. Memory\n"
        L"\n"
        L"One 5120 \u00D7 1440 surface with 100 000 bees adds 12.3 MB of private memory (8-bit framebuffer 7.0 MB + "
        L"bee history). The historical 100-bee surface needs the framebuffer plus ~1 KB.\n"
        L"\n"
        L"GPU time, presentation cost and power are not measured here; see the presentation section produced by "
        L"the app.\n";
    EXPECT_EQ(report, expected);
}

TEST(CpuBenchmark, QuickHeaderAndOverheadWithoutRows) {
    CpuBenchmarkHeader r = fixedHeader();
    r.quick = true;
    EXPECT_NE(formatCpuHeader(r).find(L"`Quillmoor.scr /benchmark` (quick mode) at 2026-01-02 03:04:05. "),
              std::wstring::npos);
    // An empty list keeps the table heading, and the calibrated costs still follow after one blank
    // line.
    EXPECT_EQ(formatOverheadSection({}, 1.0, 2.0),
              L"\n## 6. Fork/join (scheduling) overhead of the persistent pool\n\nMedian time of an empty "
              L"parallel-for, including wake-up of sleeping workers.\n\n| Participants | \u00B5s |\n|---:|---:|\n\n"
              L"Calibrated serial costs: 1.00 ns per bee, 2.0 ns per segment raster.\n");
}

// A hybrid machine names its core classes in the header's topology line.
TEST(CpuBenchmark, HybridMachineHeader) {
    CpuBenchmarkHeader r = fixedHeader();
    // The figures agree with each other: six cores with two threads each and eight with one make 6
    // x 2 + 8 = 20 logical processors. The split in brackets belongs to hybrid machines; the same
    // header without the flag shows the core count alone.
    r.topology.logicalProcessors = r.topology.cpuSets = r.topology.hardwareConcurrency = 20;
    r.topology.physicalCores = 14;
    r.topology.performanceCores = 6;
    r.topology.efficiencyCores = 8;
    r.topology.hybrid = r.topology.smt = true;
    const std::wstring header = formatCpuHeader(r);
    EXPECT_NE(header.find(L"\n* Topology: 20 logical processors, 14 physical cores (6 performance + 8 efficiency), "
                          L"SMT on, 1 package(s), "),
              std::wstring::npos)
        << header;
}

// The memory figure is a difference of two readings: private usage may shrink
// meanwhile, and the sign then stays in the text.
TEST(CpuBenchmark, MemoryDifferenceKeepsItsSign) {
    const struct {
        double megabytes;
        const wchar_t* figure;
    } cases[] = {{12.34, L" adds 12.3 MB of "}, {0.0, L" adds 0.0 MB of "}, {-2.46, L" adds -2.5 MB of "}};
    // The words around each figure are part of the search, so a lost minus sign or a further
    // decimal cannot match. -2.46 is rounded to -2.5.
    for (const auto& c : cases) {
        const std::wstring text = formatMemorySection(c.megabytes);
        EXPECT_NE(text.find(c.figure), std::wstring::npos) << text;
    }
}

TEST(CpuBenchmark, SpeedUpOfTheBestUsableKernelNeverBelowOne) {
    // The reference counts among the candidates for the best kernel. The optimized one would give
    // 3.0 / 4.0 = 0.75 here, but the reference against itself gives 1.00, and the two unusable
    // kernels are left out. A tie, as in the second row, also gives 1.00.
    const std::wstring text = formatKernelSection({{500, {3.0, 4.0, std::nullopt, std::nullopt}},
                                                   {1000, {6.0, 6.0, 6.0, 6.0}}});
    EXPECT_NE(text.find(L"| 500 | 3.00 | 4.00 | n/a | n/a | 1.00\u00D7 |\n"), std::wstring::npos) << text;
    EXPECT_NE(text.find(L"| 1000 | 6.00 | 6.00 | 6.00 | 6.00 | 1.00\u00D7 |\n"), std::wstring::npos) << text;
}

}  // namespace
}  // namespace quillmoor

/*
 * Checks how the scheduler chooses thread counts for simulation and raster work. Fixed rules on
 * profile, pool and swarm size answer first; otherwise the plan rests on measured times, and the
 * tests call calibrate before they ask for one. Measured numbers differ between machines, so those
 * tests compare the shape of a text or a range instead of exact values. A pool is declared before
 * the schedulers that point to it and so outlives them.
 */
#include "sched/scheduler.h"

#include <gtest/gtest.h>


#include "sched/worker_pool.h"

namespace quillmoor {
namespace {

SwarmConfig world(int32_t bees) {
    SwarmConfig c;
    c.bees = bees;
    c.width = 640;
    c.height = 480;
    return c;
}

struct PlanCase {
    const char* name;
    int32_t profile, cap, bees;
    int32_t sim, raster;
    const wchar_t* reason;
};

// The text with every number (digits and decimal points) replaced by "#".
std::wstring shapeOf(const std::wstring& text) {
    // A run of digits and points becomes a single mark, so both 7 and 12.5 turn into "#" and the
    // length of a number does not matter.
    std::wstring shape;
    for (wchar_t c : text) {
        const bool numeric = (c >= L'0' && c <= L'9') || c == L'.';
        if (!numeric)
            shape += c;
        else if (shape.empty() || shape.back() != L'#')
            shape += L'#';
    }
    return shape;
}

TEST(PlanThreads, RulesBeforeMeasuring) {
    const PlanCase cases[] = {
        {"historical size on many cores", 3, 16, 100, 1, 1, L"historical-size swarm: single thread"},
        {"low power", 1, 1, 100000, 1, 1, L"single thread (profile)"},
        {"manual, capped", 4, 8, 3000, 8, 8, L"manual limit"},
        {"manual before the size test", 4, 3, 100, 1, 3, L"manual limit"},
        {"manual, one per 256 bees", 4, 16, 1300, 5, 16, L"manual limit"},
    };
    for (const PlanCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The calling thread takes part as well, so a cap of 8 needs 7 workers and a cap of 1
        // needs none.
        WorkerPool pool(c.cap - 1);
        const Scheduler scheduler(c.profile, c.cap, c.cap, &pool);
        EXPECT_EQ(scheduler.participantCap(), c.cap);
        // No calibration has run here, so these plans come from the rules alone. Manual simulation
        // threads are one per 256 bees: 1300 gives 5, 3000 gives 11 and is capped at 8, and 100 is
        // raised to 1.
        const ThreadPlan plan = scheduler.planThreads(world(c.bees), 640, 480);
        EXPECT_EQ(plan.simThreads, c.sim);
        EXPECT_EQ(plan.rasterThreads, c.raster);
        EXPECT_FALSE(plan.measured);
        EXPECT_EQ(plan.reason, c.reason);
    }
}

TEST(PlanThreads, WithoutPoolIsSingleThreaded) {
    // A cap of 16 is asked for, but without workers only the caller remains, however large the
    // swarm.
    const Scheduler scheduler(3, 4, 16, nullptr);
    EXPECT_EQ(scheduler.participantCap(), 1);
    EXPECT_EQ(scheduler.planThreads(world(500000), 640, 480).reason, L"single thread (profile)");
}

TEST(PlanThreads, MeasuredPlanNamesEveryCandidate) {
    WorkerPool pool(2);
    Scheduler scheduler(3, 4, 3, &pool);
    // Zero for both settings leaves the choice of kernels to the measurement.
    scheduler.calibrate(0, 0);
    const ThreadPlan plan = scheduler.planThreads(world(4000), 640, 480);
    EXPECT_TRUE(plan.measured);
    EXPECT_GE(plan.simThreads, 1);
    EXPECT_LE(plan.simThreads, 3);
    // Two workers and the caller allow up to three threads, and the text lists three candidates
    // with their times, beginning with one thread.
    EXPECT_EQ(shapeOf(plan.reason), L"measured #T sim #/raster # us, #T sim #/raster # us, #T sim #/raster # us");
    EXPECT_EQ(plan.reason.substr(0, 12), L"measured 1T ");
}

// The UI thread reports the power source; only a change of the planning
// profile counts, and only Automatic has one.
TEST(PlanThreads, AutomaticOnBatteryPlansAsLowPower) {
    const platform::PowerStatus battery{platform::PowerSource::Battery, 43, false};
    const platform::PowerStatus mains{platform::PowerSource::Mains, 100, false};
    WorkerPool pool(3);
    Scheduler automatic(0, 4, 4, &pool);
    EXPECT_EQ(automatic.planningProfile(), 0);
    // Mains leaves the planning profile at 0, so this first report is no change and the generation
    // stays at 0.
    EXPECT_FALSE(automatic.setPowerStatus(mains));
    EXPECT_EQ(automatic.planGeneration(), 0u);
    EXPECT_TRUE(automatic.setPowerStatus(battery));
    EXPECT_EQ(automatic.planningProfile(), 1);
    EXPECT_EQ(automatic.planGeneration(), 1u);
    EXPECT_FALSE(automatic.setPowerStatus(battery));  // no change, no new generation
    EXPECT_EQ(automatic.planGeneration(), 1u);
    const ThreadPlan onBattery = automatic.planThreads(world(100000), 640, 480);
    EXPECT_EQ(onBattery.simThreads, 1);
    EXPECT_EQ(onBattery.rasterThreads, 1);
    EXPECT_FALSE(onBattery.measured);
    EXPECT_EQ(onBattery.reason, L"single thread (saving power)");
    EXPECT_EQ(automatic.participantCap(), 4);  // the pool stays for the return to mains
    EXPECT_TRUE(automatic.setPowerStatus(mains));
    EXPECT_EQ(automatic.planningProfile(), 0);
    EXPECT_EQ(automatic.planGeneration(), 2u);
    EXPECT_EQ(automatic.planThreads(world(100), 640, 480).reason, L"historical-size swarm: single thread");

    // A scheduler with a fixed profile shares the pool but ignores the battery, so its generation
    // does not move.
    Scheduler maximum(3, 4, 4, &pool);
    EXPECT_FALSE(maximum.setPowerStatus(battery));
    EXPECT_EQ(maximum.planningProfile(), 3);
    EXPECT_EQ(maximum.planGeneration(), 0u);
}

TEST(FewestThreadsWithin, ToleranceFavoursFewerThreads) {
    const std::vector<int32_t> candidates{1, 2, 4};
    const std::vector<double> times{1000, 560, 420};
    // The limit is the best time multiplied by the tolerance, and the fewest threads within it
    // win. With 420 as the best, 1.25 allows 525 and 1.1 allows 462, both below 560. A tolerance
    // of 1.4 allows 588, so two threads suffice.
    EXPECT_EQ(fewestThreadsWithin(candidates, times, 1.25), 4);  // 560 > 525
    EXPECT_EQ(fewestThreadsWithin(candidates, times, 1.1), 4);
    EXPECT_EQ(fewestThreadsWithin(candidates, times, 1.4), 2);
    // One thread ties with the best time, which shows that the limit itself still counts as
    // within.
    EXPECT_EQ(fewestThreadsWithin(candidates, {420, 430, 420}, 1.0), 1);
}

TEST(Scheduler, CalibrationAndDescription) {
    const Scheduler unpooled = [] {
        Scheduler s(0, 4, 8, nullptr);
        s.calibrate(2, 1);
        return s;
    }();
    EXPECT_EQ(unpooled.beeKernelId(), 2);    // the setting overrides the measurement
    EXPECT_EQ(unpooled.expandKernelId(), 1);
    EXPECT_GT(unpooled.nsPerBee(), 0.0);
    EXPECT_GE(unpooled.nsPerSegment(), 0.1);
    // Without a pool there is no fork and join to time, but the kernel rates above are still
    // measured.
    EXPECT_TRUE(unpooled.forkJoin().empty());
    EXPECT_EQ(shapeOf(unpooled.description()),
              L"profile Automatic, cap # participant(s), bee kernel Optimized C++ (# ns/bee), raster # ns/segment, "
              L"expand Reference C++");

    WorkerPool pool(5);
    Scheduler pooled(3, 4, 6, &pool);
    pooled.calibrate(0, 0);
    ASSERT_EQ(pooled.forkJoin().size(), 3u);  // 2, 4, then the cap 6
    EXPECT_EQ(pooled.forkJoin()[2].participants, 6);
    // Zero is a request for automatic choice, so after calibration it must have been replaced by a
    // real kernel.
    EXPECT_NE(pooled.beeKernelId(), 0);
    EXPECT_NE(pooled.expandKernelId(), 0);
    const std::wstring shape = shapeOf(pooled.description());
    const std::wstring tail = L", fork/join x# # us, fork/join x# # us, fork/join x# # us";
    // Must hold before the subtraction below, which is unsigned and would wrap around. Only the
    // tail is compared because the kernels named before it depend on the machine.
    ASSERT_GT(shape.size(), tail.size());
    EXPECT_EQ(shape.substr(shape.size() - tail.size()), tail);
}

TEST(ManualThreads, OnePerBlockOfItems) {
    WorkerPool pool(7);
    const Scheduler s(4, 8, 8, &pool);
    EXPECT_EQ(s.manualThreads(ThreadPhase::Simulation, 3000), 8);
    EXPECT_EQ(s.manualThreads(ThreadPhase::Raster, 6000), 8);
    EXPECT_EQ(s.manualThreads(ThreadPhase::Simulation, 100), 1);
    // Raster work is divided into smaller blocks than simulation: 200 items already give 3 threads
    // here, while 100 bees give 1.
    EXPECT_EQ(s.manualThreads(ThreadPhase::Raster, 200), 3);
}

}  // namespace
}  // namespace quillmoor

#include "sched/thread_tuner.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quillmoor {
namespace {

TEST(ThreadCandidates, PowersOfTwoThenTheCap) {
    EXPECT_EQ(threadCandidates(1), (std::vector<int32_t>{1}));
    EXPECT_EQ(threadCandidates(2), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(threadCandidates(6), (std::vector<int32_t>{1, 2, 4, 6}));
    EXPECT_EQ(threadCandidates(8), (std::vector<int32_t>{1, 2, 4, 8}));
    EXPECT_EQ(threadCandidates(15), (std::vector<int32_t>{1, 2, 4, 8, 15}));
}

TEST(BeeGrain, WholeBlocksAndAFloor) {
    EXPECT_EQ(beeGrain(100000, 8), 3136);
    EXPECT_EQ(beeGrain(4000, 8), 256);
    EXPECT_EQ(beeGrain(1000000, 1), 250016);
    EXPECT_EQ(beeGrain(7200, 1), 1824);
}

TEST(ThreadTuner, DisabledOrSingleCandidateStaysPut) {
    ThreadTuner t;
    t.init({1, 2, 4}, 3, 1.1, false);
    EXPECT_FALSE(t.enabled());
    EXPECT_EQ(t.current(), 2);  // nearest to 3, the earlier on a tie
    for (int i = 0; i < 1000; ++i) {
        EXPECT_EQ(t.threadsForTick(), 2);
        t.recordTick(2, 1.0);
    }
    t.init({}, 8, 1.0, true);
    EXPECT_FALSE(t.enabled());
    EXPECT_EQ(t.threadsForTick(), 1);
}

// Runs the tuner with a fixed cost per thread count and returns the counts used.
std::vector<int32_t> drive(ThreadTuner& t, int ticks, double (*cost)(int32_t)) {
    std::vector<int32_t> used;
    for (int i = 0; i < ticks; ++i) {
        const int32_t c = t.threadsForTick();
        used.push_back(c);
        t.recordTick(c, cost(c));
    }
    return used;
}

TEST(ThreadTuner, ProbesEvery240TicksForSixTicksAndSwitches) {
    ThreadTuner t;
    t.init({1, 2, 4}, 1, 1.1, true);
    // 4 threads are twice as fast as 1 and 2 is in between.
    const auto used = drive(t, 240 * 4, [](int32_t c) { return c == 1 ? 1000.0 : c == 2 ? 700.0 : 500.0; });
    for (int i = 0; i < 239; ++i) ASSERT_EQ(used[size_t(i)], 1) << i;
    for (int i = 239; i < 245; ++i) EXPECT_EQ(used[size_t(i)], 2) << i;  // first probe: rotation 1
    EXPECT_EQ(used[245], 2);                                               // 700 < 1000 / 1.1: switched
    for (int i = 479; i < 485; ++i) EXPECT_EQ(used[size_t(i)], 1) << i;   // the baseline's turn
    EXPECT_EQ(used[485], 2);
    for (int i = 719; i < 725; ++i) EXPECT_EQ(used[size_t(i)], 4) << i;   // rotation 2
    EXPECT_EQ(used[725], 4);
    EXPECT_EQ(t.current(), 4);
}

TEST(ThreadTuner, MarginPrefersFewerThreads) {
    ThreadTuner t;
    t.init({1, 2}, 2, 1.25, true);
    // One thread is only 10% slower: within the margin, so it wins after its probe.
    drive(t, 250, [](int32_t c) { return c == 1 ? 110.0 : 100.0; });
    EXPECT_EQ(t.current(), 1);
}

TEST(ThreadTuner, SamplesUnderAnotherCountDoNotEndAProbe) {
    ThreadTuner t;
    t.init({1, 2, 4, 8}, 8, 1.0, true);
    for (int i = 0; i < 240 * 2 - 1; ++i) t.recordTick(t.threadsForTick(), t.probeIndex() == 0 ? 15.0 : 10.0);
    EXPECT_EQ(t.current(), 8);
    EXPECT_EQ(t.threadsForTick(), 2);  // the second probe: rotation 1
    for (int i = 0; i < 20; ++i) {
        t.recordTick(1, 12.0);  // the caller used fewer threads than asked
        EXPECT_EQ(t.threadsForTick(), 2);
    }
    EXPECT_EQ(t.current(), 8);
}

// While more than one thread is in use, one thread is every other probe.
TEST(ThreadTuner, OneThreadIsEveryOtherProbeWhileMoreAreInUse) {
    ThreadTuner t;
    t.init({1, 2, 4, 8, 15}, 15, 1.0, true);
    const auto used = drive(t, 240 * 8, [](int32_t c) { return c == 15 ? 100.0 : 150.0; });
    std::vector<int32_t> probes;
    for (size_t i = 239; i < used.size(); i += 240) probes.push_back(used[i]);
    EXPECT_EQ(probes, (std::vector<int32_t>{1, 2, 1, 4, 1, 8, 1, 2}));
    EXPECT_EQ(t.current(), 15);
}

// A probe that starts twice as slow as the current count ends after that tick.
TEST(ThreadTuner, ALosingProbeEndsAfterItsFirstTick) {
    ThreadTuner t;
    t.init({1, 2}, 1, 1.0, true);
    const auto used = drive(t, 480, [](int32_t c) { return c == 1 ? 100.0 : 250.0; });
    EXPECT_EQ(used[239], 2);
    EXPECT_EQ(used[240], 1);
    EXPECT_EQ(std::count(used.begin(), used.end(), 2), 2);  // one tick per probe
    EXPECT_EQ(t.current(), 1);
}

// The current count gives way to one thread as soon as its running average
// falls behind one thread's and a probe confirms it, not at its next turn.
TEST(ThreadTuner, ACountSlowerThanOneThreadIsDroppedAtOnce) {
    ThreadTuner t;
    t.init({1, 2, 4}, 4, 1.0, true);
    static double fourThreads = 50.0;
    fourThreads = 50.0;
    const auto cost = [](int32_t c) { return c == 4 ? fourThreads : 100.0; };
    drive(t, 250, cost);  // one thread probed at tick 240
    EXPECT_EQ(t.current(), 4);
    fourThreads = 300.0;  // the swarm has changed: four threads now lose
    const auto used = drive(t, 30, cost);
    EXPECT_EQ(t.current(), 1);
    EXPECT_LT(std::find(used.begin(), used.end(), 1) - used.begin(), 10);
}

// One thread was measured before the swarm changed (drifting bees cost more
// to step): eight threads falling behind that old time have one thread
// measured again, which now loses, so eight threads stay.
TEST(ThreadTuner, AnOldTimeIsMeasuredAgainBeforeASwitch) {
    ThreadTuner t;
    t.init({1, 2, 4, 8}, 8, 1.0, true);
    static bool drifting = false;
    drifting = false;
    const auto cost = [](int32_t c) {
        if (c == 8) return drifting ? 780.0 : 300.0;
        return c == 1 ? (drifting ? 4400.0 : 760.0) : 2000.0;
    };
    drive(t, 250, cost);  // one thread probed at tick 240
    ASSERT_EQ(t.current(), 8);
    drifting = true;
    const auto used = drive(t, 200, cost);
    EXPECT_EQ(t.current(), 8);
    EXPECT_EQ(std::count(used.begin(), used.end(), 1), 1);  // the probe ends after its first tick
}

// One thread wins while eight threads are briefly slow, and the swarm goes
// back at once: eight threads, left with their slow average, are measured
// again a few ticks after the switch instead of at their turn in the rotation.
TEST(ThreadTuner, ASwitchIsCheckedByMeasuringTheCountLeftBehind) {
    ThreadTuner t;
    t.init({1, 2, 4, 8}, 8, 1.0, true);
    static bool slow = false;
    slow = false;
    const auto cost = [](int32_t c) { return c == 8 ? (slow ? 900.0 : 300.0) : c == 1 ? 760.0 : 2000.0; };
    drive(t, 250, cost);  // one thread probed at tick 240
    ASSERT_EQ(t.current(), 8);
    slow = true;
    for (int i = 0; i < 100 && t.current() == 8; ++i) {
        const int32_t c = t.threadsForTick();
        t.recordTick(c, cost(c));
    }
    ASSERT_EQ(t.current(), 1);
    slow = false;
    drive(t, 2 * ThreadTuner::recheckDelay + ThreadTuner::probeTicks, cost);
    EXPECT_EQ(t.current(), 8);
}

// Ticks the system delays (here 40 times the usual cost) decide nothing alone:
// two in the current count's running average, or two of a probe's six.
TEST(ThreadTuner, DelayedTicksDoNotDecide) {
    static int tick = 0;
    static int delayedTick = -1;
    struct Case {
        int32_t planned;
        int delayed;  // the first of two ticks that cost 4000 instead of their count's cost
        int ticks;
        int32_t expected;
    };
    // Four threads current, one thread probed at ticks 239 .. 244, then a delay;
    // one thread current and the delay in the second and third ticks of the probe of two.
    for (const Case& c : {Case{4, 245, 260, 4}, Case{1, 240, 250, 2}}) {
        SCOPED_TRACE(c.planned);
        ThreadTuner t;
        t.init({1, 2, 4}, c.planned, 1.0, true);
        tick = 0;
        delayedTick = c.delayed;
        drive(t, c.ticks, [](int32_t threads) {
            const int now = tick++;
            if (now == delayedTick || now == delayedTick + 1) return 4000.0;
            return threads == 4 ? 50.0 : threads == 2 ? 80.0 : 100.0;
        });
        EXPECT_EQ(t.current(), c.expected);
    }
}

}  // namespace
}  // namespace quillmoor

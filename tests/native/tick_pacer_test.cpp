/*
 * Feeds TickPacer made-up counter values instead of a real clock, so each deadline can be checked
 * to the exact count. After reset, ticksDue reports how many ticks are due and moves nextDeadline
 * past them, which makes the order of calls part of each test.
 */
#include "present/tick_pacer.h"

#include <gtest/gtest.h>

namespace quillmoor {
namespace {

// Not zero, so deadlines measured from 0 instead of from the reset would be noticed.
constexpr int64_t start = 123456789;

struct SecondCase {
    const char* name;
    int64_t rate, frequency;
    int64_t expectedDeadlines;  // in one second
    // The frequency divided by the rate, rounded down. At 60 and 10 MHz, 60 * 166666 falls 40
    // counts short of a second, so 40 of the steps are one count longer.
    int64_t period;
};

// Stepping from deadline to deadline for one second produces exactly rate
// deadlines, each one period or one count more apart, and ends on the second.
TEST(TickPacer, WholeSecondsHoldExactlyRateDeadlines) {
    const SecondCase cases[] = {
        {"60 at 10 MHz", 60, 10000000, 60, 166666},
        {"rate 0 acts as 1", 0, 10000000, 1, 10000000},
        {"negative rate acts as 1", -5, 10000000, 1, 10000000},
        {"1000 at 10 MHz", 1000, 10000000, 1000, 10000},
        {"1000 at 3.579545 MHz", 1000, 3579545, 1000, 3579},
        {"7 at 1 GHz", 7, 1000000000, 7, 142857142},
    };
    for (const SecondCase& c : cases) {
        SCOPED_TRACE(c.name);
        TickPacer pacer;
        pacer.reset(c.rate, start, c.frequency);
        EXPECT_EQ(pacer.period(), c.period);
        EXPECT_EQ(pacer.nextDeadline(), start);
        int64_t deadlines = 0;
        while (pacer.nextDeadline() < start + c.frequency) {
            const int64_t now = pacer.nextDeadline();
            // A result of 0 would leave the deadline in place and the loop without an end, so this
            // has to be an ASSERT.
            ASSERT_EQ(pacer.ticksDue(now, 0, 1), 1);
            const int64_t step = pacer.nextDeadline() - now;
            EXPECT_TRUE(step == c.period || step == c.period + 1) << step;
            ASSERT_LE(++deadlines, c.expectedDeadlines);
        }
        EXPECT_EQ(deadlines, c.expectedDeadlines);
        EXPECT_EQ(pacer.nextDeadline(), start + c.frequency);
    }
}

struct DueCase {
    const char* name;
    // From the reset, in counts at 10 MHz and rate 60: deadline j lies at
    // j x 10 000 000 / 60 (truncated), period 166666 plus a count every third tick.
    int64_t nowOffset;
    // How far ahead of now a deadline may lie and still count as due.
    int64_t slack;
    int32_t expected;
    int64_t nextDeadlineOffset;
};

TEST(TickPacer, TicksDueTable) {
    const int64_t p = 166666;
    const DueCase cases[] = {
        {"first tick is due at once", 0, 0, 1, p},
        {"before the deadline", -1, 0, 0, 0},
        {"slack reaches the deadline", -100, 100, 1, p},
        {"slack short of the deadline", -100, 99, 0, 0},
        {"slack reaching two deadlines", 0, p, 2, 2 * p + 1},
        {"three due", 2 * p + 5, 0, 3, 3 * p + 2},
        {"exactly eight due: no backlog dropped", 7 * p + 4, 0, 8, 8 * p + 5},
        {"nine due: eight, then one period after now", 8 * p + 10, 0, 8, 8 * p + 10 + p},
        {"a long stall: eight, then one period after now", 1000 * p, 0, 8, 1000 * p + p},
    };
    for (const DueCase& c : cases) {
        SCOPED_TRACE(c.name);
        TickPacer pacer;
        pacer.reset(60, start, 10000000);
        // At most 8 ticks are handed out per call. At 8 * p + 10 the ninth deadline, 8 * p + 5,
        // has passed too, so the rest is dropped and the next deadline is now + p.
        EXPECT_EQ(pacer.ticksDue(start + c.nowOffset, c.slack, 8), c.expected);
        EXPECT_EQ(pacer.nextDeadline(), start + c.nextDeadlineOffset);
    }
}

TEST(TickPacer, AfterAStallTheRhythmResumesWithoutABurst) {
    TickPacer pacer;
    pacer.reset(60, start, 10000000);
    const int64_t stalled = start + 10000000;  // a whole second late
    // Deadlines 0 to 60 have passed, 61 in all; eight are returned and the other 53 are never made
    // up.
    EXPECT_EQ(pacer.ticksDue(stalled, 0, 8), 8);
    EXPECT_EQ(pacer.ticksDue(stalled + 166665, 0, 8), 0);
    EXPECT_EQ(pacer.ticksDue(stalled + 166666, 0, 8), 1);
    EXPECT_EQ(pacer.ticksDue(stalled + 2 * 166666 + 1, 0, 8), 1);
}

}  // namespace
}  // namespace quillmoor

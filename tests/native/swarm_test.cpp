/*
 * Drives Swarm through seeded runs and checks its state against values redrawn from a BsdRandom,
 * against bounds, or against a second swarm stepped differently. A tick is stepWasp, then stepBees
 * over ranges that together cover the bees, then finishTick. stepWasp also nudges bee velocities
 * and starts or ends drift episodes, so several tests read the state between it and stepBees.
 * Seeds are fixed, and counters such as bounces and wrapped make sure that a run reached the case
 * it is meant to check.
 */
#include "engine/swarm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

namespace quillmoor {
namespace {

// Sizes are checked first with ASSERT because the loops index b by a's count and rows. Only the
// columns of real bees are compared, not the padding up to the stride. A failing ASSERT leaves
// this helper alone, so the calling test carries on.
void expectSameState(const Swarm& a, const Swarm& b) {
    ASSERT_EQ(a.count(), b.count());
    ASSERT_EQ(a.rows(), b.rows());
    EXPECT_EQ(a.tick(), b.tick());
    EXPECT_EQ(a.head(), b.head());
    EXPECT_EQ(a.mainRandom(), b.mainRandom());
    const WaspState &wa = a.wasp(), &wb = b.wasp();
    EXPECT_TRUE(wa.x0 == wb.x0 && wa.x1 == wb.x1 && wa.x2 == wb.x2 && wa.y0 == wb.y0 && wa.y1 == wb.y1 &&
                wa.y2 == wb.y2 && wa.vx == wb.vx && wa.vy == wb.vy);
    const size_t n = size_t(a.count());
    for (int32_t k = 0; k < a.rows(); ++k) {
        ASSERT_TRUE(std::equal(a.xRow(k), a.xRow(k) + n, b.xRow(k))) << "x row " << k;
        ASSERT_TRUE(std::equal(a.yRow(k), a.yRow(k) + n, b.yRow(k))) << "y row " << k;
    }
    ASSERT_TRUE(std::equal(a.velocityX(), a.velocityX() + n, b.velocityX()));
    ASSERT_TRUE(std::equal(a.velocityY(), a.velocityY() + n, b.velocityY()));
}

void tick(Swarm& s) {
    s.stepWasp();
    s.stepBees(0, s.count(), beeStepReference);
    s.finishTick();
}

// An episode about every 6 ticks, lasting about 9, puts many starts, ends and wraps into a run of
// a few dozen ticks.
SwarmConfig driftingConfig(int32_t bees) {
    SwarmConfig c;
    c.bees = bees;
    c.seed = 77;
    c.driftEvery = 6;
    c.driftPercent = 40;
    c.driftTicks = 9;
    return c;
}

TEST(Swarm, InitConsumesWaspThenFourValuesPerBee) {
    SwarmConfig config;  // stand-alone defaults: 1152 x 900, 100 bees, border 50
    Swarm s;
    s.init(config);
    BsdRandom g;
    g.seed(config.seed);
    // The wasp keeps the border of 50 on both sides: 1152 - 2 * 50 = 1052 columns and 900 - 2 * 50
    // = 800 rows. x is drawn before y, and swapping them would change every later value.
    EXPECT_EQ(s.wasp().x0, 50 + int32_t(g.next() % 1052));
    EXPECT_EQ(s.wasp().y0, 50 + int32_t(g.next() % 800));
    // Each bee takes x, y, then the two velocities from -3 to 3. One generator serves the whole
    // loop, so a single extra or missing draw shifts all the bees after it.
    for (int64_t i = 0; i < 100; ++i) {
        EXPECT_EQ(s.xRow(0)[i], int16_t(g.next() % 1152));
        EXPECT_EQ(s.yRow(0)[i], int16_t(g.next() % 900));
        EXPECT_EQ(s.velocityX()[i], int16_t(int32_t(g.next() % 7) - 3));
        EXPECT_EQ(s.velocityY()[i], int16_t(int32_t(g.next() % 7) - 3));
    }
    // Equal generators show that init drew 2 + 4 * 100 = 402 values and no more.
    EXPECT_EQ(s.mainRandom(), g);
    EXPECT_EQ(s.stride(), 128);
    EXPECT_EQ(s.rows(), 3);
    // The older rows start as copies of row 0, so the first ticks have a valid history to read.
    for (int32_t k = 1; k < s.rows(); ++k) EXPECT_TRUE(std::equal(s.xRow(0), s.xRow(0) + 100, s.xRow(k)));
    // Columns past the count stay zero.
    for (int64_t i = 100; i < s.stride(); ++i) EXPECT_EQ(s.xRow(0)[i], 0);
}

TEST(Swarm, ClampsSizesCountsAndBorder) {
    SwarmConfig c;
    c.width = 640;
    c.height = 480;
    c.border = 1000;
    c.bees = 0;
    c.trail = 0;
    c.waspAcceleration = 0;  // centered() needs n >= 1
    c.beeAcceleration = -4;
    Swarm s;
    s.init(c);
    // The shorter side sets the limit: (480 - 1) / 2 = 239, which still leaves the wasp 480 - 2 *
    // 239 = 2 rows.
    EXPECT_EQ(s.border(), 239);
    EXPECT_EQ(s.count(), 1);
    // A trail of 0 still gets three rows, the same number as the default configuration.
    EXPECT_EQ(s.rows(), 3);
    EXPECT_EQ(s.stride(), 32);
    EXPECT_EQ(s.config().waspAcceleration, 1);
    EXPECT_EQ(s.config().beeAcceleration, 0);
    tick(s);
    EXPECT_EQ(s.wasp().vx, 0);  // centered(g, 1) is always 0
}

TEST(Swarm, XswarmPlacementMarginIsFiftyWhateverTheBorder) {
    // With border 0 the margin must come from the variant: 50 + r % 100 gives x from 50 to 149,
    // and 50 + r % 50 gives y from 50 to 99. Many seeds are tried because one position could fall
    // inside by chance.
    for (uint32_t seed = 1; seed < 200; ++seed) {
        SwarmConfig c;
        c.variant = 1;
        c.border = 0;
        c.seed = seed;
        c.width = 200;
        c.height = 150;
        Swarm s;
        s.init(c);
        ASSERT_GE(s.wasp().x0, 50);
        ASSERT_LT(s.wasp().x0, 150);
        ASSERT_GE(s.wasp().y0, 50);
        ASSERT_LT(s.wasp().y0, 100);
    }
}

// A tick's wasp either made the unbounced move x1 + vx inside the border, or
// bounced from the tentative position x1 - vx outside it: variants 0 and 1 stay
// at x1, variant 2 moves back to x1 + (reversed vx). With accelerations of at
// most 4 a jump of the velocity by more than 4 can only be a bounce.
TEST(Swarm, WaspBouncePerVariant) {
    for (uint8_t variant : {0, 1, 2}) {
        SCOPED_TRACE(int(variant));
        SwarmConfig c;
        c.variant = variant;
        c.width = 240;
        c.height = 160;
        c.border = 30;
        // The threshold of 4 below depends on this value; a larger acceleration could pass for a
        // bounce.
        c.waspAcceleration = 9;
        c.waspVelocity = 20;
        c.seed = 5;
        Swarm s;
        s.init(c);
        int bounces = 0;
        for (int t = 0; t < 2000; ++t) {
            // Held by value, since the velocity from before the step is needed after stepWasp has
            // changed it.
            const WaspState before = s.wasp();
            s.stepWasp();
            const WaspState& w = s.wasp();
            const std::tuple<int16_t, int16_t, int16_t, int16_t, int32_t> axes[] = {
                {w.x0, w.x1, w.vx, before.vx, c.width}, {w.y0, w.y1, w.vy, before.vy, c.height}};
            for (auto [now, prev, v, oldV, size] : axes) {
                ASSERT_LE(std::abs(v), 20);
                // With border 30 and width 240 the wasp may stand on 30 to 209, both included.
                const auto outside = [&](int32_t p) { return p < 30 || p > size - 31; };
                const bool moved = now == int16_t(prev + v) && !outside(now);
                // The velocity is already reversed here, so prev - v is where the old direction
                // led. From 205 with velocity 8 the tentative 213 is outside; v becomes -8, and
                // the wasp stays at 205, or in variant 2 goes to 197.
                const bool bounced = outside(prev - v) && now == (variant == 2 ? int16_t(prev + v) : prev);
                ASSERT_TRUE(moved || bounced) << "tick " << t;
                // Bounces at low speed are not counted: turning 2 into -2 changes the velocity by
                // only 4.
                if (std::abs(v - oldV) > 4) {
                    ASSERT_TRUE(bounced) << "tick " << t;
                    ++bounces;
                }
            }
            s.stepBees(0, s.count(), beeStepReference);
            s.finishTick();
        }
        EXPECT_GT(bounces, 10);
    }
}

TEST(Swarm, CallerPositionIsUsedUnchangedAndNudgeStillDraws) {
    Swarm s;
    s.init(SwarmConfig{});
    tick(s);
    const WaspState before = s.wasp();
    BsdRandom expected = s.mainRandom();
    // The four draws of a nudge happen even when the caller places the wasp, so the random
    // sequence stays in step with a run without a caller position.
    for (int i = 0; i < 4; ++i) expected.next();
    // Both coordinates lie outside the default 1152 x 900 grid, so any clamping would show.
    s.stepWasp(WaspPosition{-5, 3000});
    EXPECT_EQ(s.wasp().x0, -5);
    EXPECT_EQ(s.wasp().y0, 3000);
    // The history still shifts by one place, while the velocity is left as it was.
    EXPECT_EQ(s.wasp().x1, before.x0);
    EXPECT_EQ(s.wasp().x2, before.x1);
    EXPECT_EQ(s.wasp().vx, before.vx);
    EXPECT_EQ(s.wasp().vy, before.vy);
    EXPECT_EQ(s.mainRandom(), expected);
}

TEST(Swarm, OneBeeNeverDriftsAndTakesEveryNudge) {
    SwarmConfig c = driftingConfig(1);
    c.beeAcceleration = 0;  // the velocity then changes by nudges alone
    Swarm s;
    s.init(c);
    for (int t = 0; t < 200; ++t) {
        // Read before stepWasp and compared before stepBees, so the difference is what stepWasp
        // alone did to the bee.
        const int16_t vx = s.velocityX()[0], vy = s.velocityY()[0];
        s.stepWasp();
        EXPECT_EQ(s.drift().count, 0);
        EXPECT_LE(std::abs(s.velocityX()[0] - vx), 1);
        EXPECT_LE(std::abs(s.velocityY()[0] - vy), 1);
        s.stepBees(0, 1, beeStepReference);
        s.finishTick();
    }
}

TEST(Swarm, DriftEpisodesFollowTheirSchedule) {
    SwarmConfig c;
    c.seed = 19920801;
    c.driftEvery = 480;
    c.driftPercent = 35;
    c.driftTicks = 180;
    Swarm s;
    s.init(c);
    // The gap ranges from half to one and a half times driftEvery: 240 to 720 for 480.
    EXPECT_GE(s.drift().nextTick, 240u);
    EXPECT_LE(s.drift().nextTick, 720u);
    int episodes = 0;
    for (int t = 0; t < 20000; ++t) {
        // Taken before stepWasp, which is the call that starts and ends episodes.
        const bool wasDrifting = s.drift().count > 0;
        s.stepWasp();
        const DriftState& d = s.drift();
        if (!wasDrifting && d.count > 0) {
            ++episodes;
            EXPECT_EQ(d.count, 35);
            EXPECT_LT(d.first, 100);
            // The length ranges from 60 to 140 percent of driftTicks: 108 to 252 for 180.
            EXPECT_GE(d.endTick - s.tick(), 108u);
            EXPECT_LE(d.endTick - s.tick(), 252u);
        } else if (wasDrifting && d.count == 0) {
            // The next gap is counted from the tick on which the episode ended, not from its
            // start.
            EXPECT_GE(d.nextTick - s.tick(), 240u);
            EXPECT_LE(d.nextTick - s.tick(), 720u);
        }
        s.stepBees(0, s.count(), beeStepReference);
        s.finishTick();
    }
    // Gap and episode together last at most 720 + 252 = 972 ticks, so 20000 ticks hold about 20
    // episodes even with the longest draws.
    EXPECT_GT(episodes, 15);
}

TEST(Swarm, DriftShareIsClamped) {
    // At 100 percent one of the ten bees is still left out; 1 percent of 50 would be half a bee
    // and is raised to one.
    for (auto [bees, percent, expected] : {std::tuple{10, 100, 9}, {50, 1, 1}, {100, 35, 35}}) {
        SwarmConfig c;
        c.bees = bees;
        c.driftEvery = 2;
        c.driftPercent = percent;
        Swarm s;
        s.init(c);
        // Episodes come at most 3 ticks apart with drift every 2 ticks.
        for (int t = 0; t < 10 && s.drift().count == 0; ++t) tick(s);
        EXPECT_EQ(s.drift().count, expected);
    }
}

TEST(Swarm, BeesThatNeverDriftMoveAsWithDriftOff) {
    SwarmConfig on = driftingConfig(64);
    SwarmConfig off = on;
    off.driftEvery = 0;
    Swarm a, b;
    a.init(on);
    b.init(off);
    // A bee that has drifted once stays excluded, because its position and velocity differ from
    // then on.
    std::set<int64_t> drifted;
    int wrapped = 0;
    for (int t = 0; t < 60; ++t) {
        a.stepWasp();
        b.stepWasp();
        const DriftState& d = a.drift();
        // The range runs past the last bee and continues at bee 0: first 60 and count 10 of 64
        // give bees 60 to 63 and 0 to 5.
        for (int64_t k = 0; k < d.count; ++k) drifted.insert((d.first + k) % a.count());
        wrapped += d.count > 0 && d.first + d.count > a.count();
        a.stepBees(0, a.count(), beeStepReference);
        b.stepBees(0, b.count(), beeStepReference);
        a.finishTick();
        b.finishTick();
        // Equal wasps on every tick mean that drift takes nothing from the random sequence that
        // steers the wasp.
        ASSERT_EQ(a.wasp().x0, b.wasp().x0);
        ASSERT_EQ(a.wasp().y0, b.wasp().y0);
        for (int64_t i = 0; i < a.count(); ++i) {
            if (drifted.count(i)) continue;
            ASSERT_EQ(a.xRow(0)[i], b.xRow(0)[i]) << "bee " << i << " tick " << t;
            ASSERT_EQ(a.yRow(0)[i], b.yRow(0)[i]);
            ASSERT_EQ(a.velocityX()[i], b.velocityX()[i]);
        }
    }
    EXPECT_GT(drifted.size(), 0u);
    // If every bee had drifted, the comparison above would end up checking none.
    EXPECT_LT(drifted.size(), 64u);
    EXPECT_GT(wrapped, 0) << "no episode wrapped past the last bee";
}

TEST(Swarm, AnySplitOfStepBeesGivesTheSameState) {
    const SwarmConfig c = driftingConfig(1000);
    Swarm whole, split;
    whole.init(c);
    split.init(c);
    std::mt19937 rng(3);
    int cutThroughDrift = 0;
    for (int t = 0; t < 300; ++t) {
        tick(whole);
        split.stepWasp();
        // Random cut points, stepped in random order.
        std::vector<int64_t> cuts = {0, split.count()};
        // Up to 11 extra cuts make 1 to 12 ranges. Equal cuts give an empty range with b == e,
        // which stepBees has to accept.
        const int pieces = int(rng() % 12);
        for (int k = 0; k < pieces; ++k) cuts.push_back(int64_t(rng() % uint32_t(split.count())));
        std::sort(cuts.begin(), cuts.end());
        std::vector<std::pair<int64_t, int64_t>> ranges;
        for (size_t k = 1; k < cuts.size(); ++k) ranges.emplace_back(cuts[k - 1], cuts[k]);
        std::shuffle(ranges.begin(), ranges.end(), rng);
        const DriftState& d = split.drift();
        for (auto [b, e] : ranges) {
            // Counts cuts strictly inside the drifting range, where a piece starts with bees that
            // are already drifting. The part that wraps to bee 0 is not counted.
            cutThroughDrift += d.count > 0 && b > d.first && b < d.first + d.count;
            split.stepBees(b, e, beeStepReference);
        }
        split.finishTick();
        expectSameState(whole, split);
    }
    EXPECT_GT(cutThroughDrift, 0);
}

TEST(Swarm, ResizePullsTheWaspInsideAndKeepsTheBees) {
    Swarm s;
    s.init(SwarmConfig{});
    for (int t = 0; t < 50; ++t) tick(s);
    const std::vector<int16_t> xs(s.xRow(0), s.xRow(0) + s.count());
    const WaspState before = s.wasp();
    s.resize(200, 120);
    // A border of 50 still fits into 120 rows, so it is kept; the wasp's last places are 200 - 51
    // = 149 and 120 - 51 = 69.
    EXPECT_EQ(s.border(), 50);
    EXPECT_GE(s.wasp().x0, 50);
    EXPECT_LE(s.wasp().x0, 149);
    EXPECT_GE(s.wasp().y0, 50);
    EXPECT_LE(s.wasp().y0, 69);
    // Only the newest position is pulled in; the older one and the velocity stay as they were.
    EXPECT_EQ(s.wasp().x1, before.x1);
    EXPECT_EQ(s.wasp().vx, before.vx);
    EXPECT_TRUE(std::equal(xs.begin(), xs.end(), s.xRow(0)));
    // Bees far outside the grid are drawn back by the wasp, never clipped.
    for (int t = 0; t < 400; ++t) tick(s);
    int inside = 0;
    for (int64_t i = 0; i < s.count(); ++i) inside += s.xRow(0)[i] >= 0 && s.xRow(0)[i] < 200;
    EXPECT_GT(inside, 90);
}

TEST(BeeStepReference, DistanceZeroAndClampAfterWrap) {
    // Bee 0 sits on the wasp. Bee 1 is at the lowest int16_t, so its distance to the wasp no
    // longer fits into 16 bits.
    int16_t px[3] = {100, -32768, 0}, py[3] = {200, 0, 0};
    int16_t nx[3], ny[3];
    int16_t vx[3] = {4, 0, 11}, vy[3] = {-2, 0, 0};
    BeeStepJob job{px, py, nx, ny, vx, vy, 3, 100, 200, 100, 11};
    job.waspX = 100;
    beeStepReference(job);
    EXPECT_EQ(vx[0], 4);  // on the wasp: the quotient is 0
    EXPECT_EQ(vy[0], -2);
    EXPECT_EQ(nx[0], 104);
    // d = 100 - (-32768) = 32868; 100 * d / (d + 200) = 99, clamped to 11.
    EXPECT_EQ(vx[1], 11);
    // The position moves by the velocity after clamping: -32768 + 11.
    EXPECT_EQ(nx[1], -32757);
    // The quotient is 100 * 100 / (100 + 200) = 33, so 11 + 33 = 44 is cut to 11.
    EXPECT_EQ(vx[2], 11);  // at the limit plus a positive quotient: back to the limit
}

TEST(SurfaceSeed, FixedSeedPerSurface) {
    EXPECT_EQ(surfaceSeed(0, false, 19920801), 19920801u);
    // The sum wraps modulo 2^32: adding 0xFFFFFFFF is the same as subtracting 1.
    EXPECT_EQ(surfaceSeed(2, false, 0xFFFFFFFFu), 2u * 7919u - 1u);
}

}  // namespace
}  // namespace quillmoor

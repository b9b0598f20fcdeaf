/*
 * Pins the generator to exact outputs for two seeds, checks that a fresh object equals one seeded
 * with 1, and bounds the centered draws built on it.
 */
#include "engine/bsd_random.h"

#include <gtest/gtest.h>

namespace quillmoor {
namespace {

TEST(BsdRandom, CheckSequences) {
    BsdRandom g;
    g.seed(1);
    EXPECT_EQ(g.next(), 2078917053u);
    EXPECT_EQ(g.next(), 143302914u);
    EXPECT_EQ(g.next(), 1027100827u);
    EXPECT_EQ(g.next(), 1953210302u);
    g.seed(19920801);
    EXPECT_EQ(g.next(), 1988058317u);
    EXPECT_EQ(g.next(), 720276002u);
    EXPECT_EQ(g.next(), 45286347u);
    EXPECT_EQ(g.next(), 913464478u);
}

TEST(BsdRandom, DefaultConstructionIsSeedOne) {
    BsdRandom a, b;
    b.seed(1);
    EXPECT_EQ(a, b);
}

TEST(Centered, Ranges) {
    BsdRandom g;
    int seen5[5] = {}, seen3[3] = {};
    for (int i = 0; i < 2000; ++i) {
        const int32_t a = centered(g, 5), b = centered(g, 3);
        ASSERT_GE(a, -2);
        ASSERT_LE(a, 2);
        ASSERT_GE(b, -1);
        ASSERT_LE(b, 1);
        // The offset turns a draw of -2..2 into an index 0..4; the ASSERTs above return before an
        // index outside the array is used.
        ++seen5[a + 2];
        ++seen3[b + 1];
    }
    for (int n : seen5) EXPECT_GT(n, 0);
    for (int n : seen3) EXPECT_GT(n, 0);
    EXPECT_EQ(centered(g, 1), 0);
}

}  // namespace
}  // namespace quillmoor

/*
 * Holds the bee step kernels to one result, bit for bit. Random swarms are stepped by the
 * reference and by each usable kernel on copies of the same BeeArrays, and the arrays are compared
 * whole; a table of worked cases then checks the reference itself along with the others. The last
 * two tests cover the hand-written block routine on its own and the choice of a kernel by id.
 * Kernels get their data as a BeeStepJob, whose pointers lead into a BeeArrays that must outlive
 * the call.
 */
#include "engine/bee_kernels.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "cpu/cpu_features.h"

namespace quillmoor {
namespace {

constexpr int16_t untouched = 0x5A5A;  // marks output cells a kernel must not write

// The six arrays of a job with a margin around the stepped range, so that
// unaligned starts and writes outside the range show.
struct BeeArrays {
    static constexpr int64_t margin = 5;
    // previousX has to stay the first member: the constructor sizes the other five from it, and
    // members are initialised in the order of declaration.
    std::vector<int16_t> previousX, previousY, newX, newY, velocityX, velocityY;

    // Three bees give 13 cells per array. Only the new positions carry the marker; the arrays a
    // kernel reads start at zero.
    explicit BeeArrays(int64_t count)
        : previousX(size_t(count + 2 * margin)), previousY(previousX.size()), newX(previousX.size(), untouched),
          newY(previousX.size(), untouched), velocityX(previousX.size()), velocityY(previousX.size()) {}

    // Start counts from the first cell after the margin, so start 2 points at cell 7. The range
    // start + count must stay within the count given to the constructor, or the job eats into the
    // rear margin.
    BeeStepJob job(int64_t start, int64_t count, int32_t waspX, int32_t waspY, int32_t acceleration, int32_t limit) {
        const int64_t at = margin + start;
        return {previousX.data() + at, previousY.data() + at, newX.data() + at, newY.data() + at,
                velocityX.data() + at, velocityY.data() + at, count, waspX, waspY, acceleration, limit};
    }
    // Compares the margins too, so a write on either side of the range shows as a difference.
    bool operator==(const BeeArrays&) const = default;
};

struct NamedKernel {
    int32_t id;
    BeeKernelFn function;
};

// Every kernel this processor can run, the reference included.
std::vector<NamedKernel> usableKernels() {
    // Comparing the reference with itself proves nothing in the random tests, but the worked cases
    // need it in this list.
    std::vector<NamedKernel> kernels = {{1, beeStepReference}, {2, beeStepOptimized}};
    // Without this check the AVX2 kernels would stop the test program with an illegal instruction
    // on a processor that lacks them.
    if (avx2Usable()) {
        kernels.push_back({3, beeStepAvx2});
        kernels.push_back({4, beeStepAvx2Asm});
    }
    return kernels;
}

// Positions spread over the whole int16 range and, for half the bees, close
// to the wasp, where the quotients are small and often exact.
BeeArrays randomBees(std::mt19937& random, int64_t count, int32_t waspX, int32_t waspY) {
    BeeArrays bees(count);
    std::uniform_int_distribution<int32_t> any(-32768, 32767), near(-40, 40), coin(0, 1);
    // Runs over the margins as well, so they hold random positions and velocities that a stray
    // write is likely to change.
    for (size_t i = 0; i < bees.previousX.size(); ++i) {
        // One draw decides for both axes, so a close bee is close in x and in y. The velocities
        // below draw for each axis separately.
        const bool close = coin(random);
        // Near the edge of the range the sum wraps: a wasp at 32767 plus 40 gives 32807, stored as
        // -32729, so that bee lies almost the whole range away.
        bees.previousX[i] = int16_t(close ? waspX + near(random) : any(random));
        bees.previousY[i] = int16_t(close ? waspY + near(random) : any(random));
        bees.velocityX[i] = int16_t(coin(random) ? near(random) : any(random));
        bees.velocityY[i] = int16_t(coin(random) ? near(random) : any(random));
    }
    return bees;
}

// Runs every usable kernel on a copy of the bees and compares all six arrays,
// margins included, with the reference kernel.
void expectAllKernelsMatch(const BeeArrays& bees, int64_t start, int64_t count, int32_t waspX, int32_t waspY,
                           int32_t acceleration, int32_t limit) {
    // The step changes velocities in place, so the reference and each kernel need a fresh copy of
    // the same bees.
    BeeArrays expected = bees;
    beeStepReference(expected.job(start, count, waspX, waspY, acceleration, limit));
    for (const NamedKernel& kernel : usableKernels()) {
        BeeArrays actual = bees;
        kernel.function(actual.job(start, count, waspX, waspY, acceleration, limit));
        EXPECT_TRUE(actual == expected) << beeKernelName(kernel.id) << ": start " << start << ", count " << count
                                        << ", wasp " << waspX << "," << waspY << ", acceleration " << acceleration
                                        << ", limit " << limit;
    }
}

TEST(BeeKernels, MatchTheReferenceForManyLengthsAndUnalignedStarts) {
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int32_t> wasp(-32768, 32767), acceleration(0, 100), limit(1, 100);
    std::vector<int64_t> lengths;
    // Lengths 0 to 40 pair each tail of 0 to 7 bees with zero to four full blocks of eight, and
    // the empty job is among them. Of the longer ones, 8195 is 1024 blocks and a tail of three.
    for (int64_t n = 0; n <= 40; ++n) lengths.push_back(n);
    for (int64_t n : {63, 64, 65, 127, 129, 1000, 8195}) lengths.push_back(n);
    for (int64_t count : lengths) {
        for (int64_t start = 0; start < 4; ++start) {
            const int32_t wx = wasp(random), wy = wasp(random);
            // The arrays cover start + count bees, so the cells skipped by start are also checked
            // for stray writes.
            const BeeArrays bees = randomBees(random, start + count, wx, wy);
            expectAllKernelsMatch(bees, start, count, wx, wy, acceleration(random), limit(random));
        }
    }
}

TEST(BeeKernels, MatchTheReferenceForEveryValidAccelerationAndVelocity) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int32_t> wasp(-32768, 32767);
    for (int32_t acceleration = 0; acceleration <= 100; ++acceleration) {
        for (int32_t limit = 1; limit <= 100; ++limit) {
            const int32_t wx = wasp(random), wy = wasp(random);
            const BeeArrays bees = randomBees(random, 43, wx, wy);  // five blocks and a tail of three
            expectAllKernelsMatch(bees, 0, 43, wx, wy, acceleration, limit);
            // Stops at the first pair that differs; otherwise one broken kernel could report up to
            // 10100 pairs.
            if (HasFailure()) return;
        }
    }
}

// One bee's inputs and the result every kernel must give.
struct BeeCase {
    const char* what;
    int16_t x, y, vx, vy;
    int32_t waspX, waspY, acceleration, limit;
    int16_t expectedVx, expectedVy, expectedX, expectedY;
};

TEST(BeeKernels, EdgeCasesInVectorLanesAndInTheTail) {
    // The rows agree with a quotient of acceleration * difference / (|dx| + |dy|), added to the
    // velocity, which is then clamped and added to the position. For the wasp at 2, -1 and
    // acceleration 2 that is 4 / 3 = 1 and -2 / 3 = 0. In the wrapping row, 32767 + 30 / 20
    // becomes -32768 and clamps to -11; clamping before the wrap would give +11. A bee on the wasp
    // has a divisor of zero and must still come out with its velocity unchanged.
    const BeeCase cases[] = {
        {"bee on the wasp keeps its velocity", 100, 200, 5, -7, 100, 200, 100, 11, 5, -7, 105, 193},
        {"largest difference, acceleration 100", -32768, 0, -50, 0, 32767, 0, 100, 100, 50, 0, -32718, 0},
        {"largest differences on both axes", -32768, -32768, 0, 0, 32767, 32767, 100, 100, 50, 50, -32718, -32718},
        {"+limit plus a positive quotient stays +limit", 0, 0, 11, -11, 500, -500, 3, 11, 11, -11, 11, -11},
        {"velocity wraps to int16 before the clamp", 0, 0, 32767, -32768, 10, -10, 3, 11, -11, 11, -11, 11},
        {"position wraps to int16", 32767, -32768, 11, -11, -32768, 32767, 0, 11, 11, -11, -32758, 32757},
        {"truncation toward zero", 0, 0, 0, 0, 2, -1, 2, 11, 1, 0, 1, 0},
        {"acceleration 0 leaves velocity alone", 9, 9, 3, -4, 0, 0, 0, 11, 3, -4, 12, 5},
    };
    constexpr int64_t copies = 11;  // eight in a vector block, three in the tail
    for (const BeeCase& c : cases) {
        for (const NamedKernel& kernel : usableKernels()) {
            BeeArrays bees(copies);
            // All copies are the same bee, so a lane or tail step that differs is named by its
            // index in the trace.
            for (int64_t i = 0; i < copies; ++i) {
                const size_t at = size_t(BeeArrays::margin + i);
                bees.previousX[at] = c.x;
                bees.previousY[at] = c.y;
                bees.velocityX[at] = c.vx;
                bees.velocityY[at] = c.vy;
            }
            kernel.function(bees.job(0, copies, c.waspX, c.waspY, c.acceleration, c.limit));
            for (int64_t i = 0; i < copies; ++i) {
                const size_t at = size_t(BeeArrays::margin + i);
                SCOPED_TRACE(testing::Message() << c.what << ", " << beeKernelName(kernel.id) << ", bee " << i);
                EXPECT_EQ(bees.velocityX[at], c.expectedVx);
                EXPECT_EQ(bees.velocityY[at], c.expectedVy);
                EXPECT_EQ(bees.newX[at], c.expectedX);
                EXPECT_EQ(bees.newY[at], c.expectedY);
            }
        }
    }
}

TEST(BeeKernels, HandWrittenRoutineStepsWholeBlocksOnly) {
    if (!avx2Usable()) GTEST_SKIP() << "AVX2 not usable on this processor";
    std::mt19937 random(3);
    for (int64_t count : {0, 7, 8, 15, 8195}) {
        const BeeArrays bees = randomBees(random, count, 0, 0);
        BeeArrays blocks = bees;
        BeeStepJob job = blocks.job(0, count, 0, 0, 3, 11);
        // Returns the number of bees stepped and leaves the tail to the caller: 7 gives 0, 15
        // gives 8, 8195 gives 8192.
        const int64_t done = quillmoorBeeStepAvx2Blocks(&job);
        EXPECT_EQ(done, count / 8 * 8) << count;

        BeeArrays expected = bees;  // the bees past the blocks stay untouched
        beeStepReference(expected.job(0, done, 0, 0, 3, 11));
        EXPECT_TRUE(blocks == expected) << count;
    }
}

TEST(BeeKernels, ChoiceNameAndUsabilityFollowTheIdAndAvx2) {
    struct Choice {
        int32_t id;
        bool avx2;
        BeeKernelFn expected;
        bool usable;
        const char* name;
    };
    // Ids outside 0 to 4 fall back to the reference and count as usable. Ids 3 and 4 without AVX2
    // fall back to the optimized kernel but are reported as not usable. The flag is an argument
    // and no kernel is run, so the rows hold on any processor.
    const Choice choices[] = {
        {0, true, beeStepReference, true, "Automatic"},
        {1, true, beeStepReference, true, "Reference C++"},
        {2, true, beeStepOptimized, true, "Optimized C++"},
        {3, true, beeStepAvx2, true, "AVX2 intrinsics"},
        {4, true, beeStepAvx2Asm, true, "AVX2 MASM"},
        {5, true, beeStepReference, true, "?"},
        {-1, true, beeStepReference, true, "?"},
        {0, false, beeStepReference, true, "Automatic"},
        {1, false, beeStepReference, true, "Reference C++"},
        {2, false, beeStepOptimized, true, "Optimized C++"},
        {3, false, beeStepOptimized, false, "AVX2 intrinsics"},
        {4, false, beeStepOptimized, false, "AVX2 MASM"},
        {7, false, beeStepReference, true, "?"},
    };
    for (const Choice& c : choices) {
        EXPECT_EQ(beeKernelFunction(c.id, c.avx2), c.expected) << "id " << c.id << ", avx2 " << c.avx2;
        EXPECT_EQ(kernelUsable(c.id, c.avx2), c.usable) << "id " << c.id << ", avx2 " << c.avx2;
        EXPECT_STREQ(beeKernelName(c.id), c.name) << "id " << c.id;
    }
}

}  // namespace
}  // namespace quillmoor

/*
 * Checks the kernels that turn rows of 8-bit indices into 32-bit pixels by looking each index up
 * in a 256-entry palette. The comparison tests fill two buffers with the same marker, expand one
 * with expandReference and the other with the kernel under test, and compare them whole, so a
 * wrong pixel and a write outside the row both show. Their inputs go from short random rows over
 * runs of equal indices to long rows with every head length before a 64-byte boundary. The
 * remaining tests use results written out by hand: grey pixels, how far the two assembly block
 * routines get, and which function and name belong to an id.
 */
#include "raster/expand_kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "common/aligned_buffer.h"
#include "cpu/cpu_features.h"

namespace quillmoor {
namespace {

// The entries of greyPalette have a zero top byte, so none equals this value and the tests that
// use that palette can tell a skipped pixel from a written one.
constexpr uint32_t untouched = 0xDEADBEEFu;  // marks pixels a kernel must not write

// The id serves to name the kernel in failure messages through expandKernelName; the pointer is
// what gets called.
struct NamedKernel {
    int32_t id;
    ExpandFn function;
};

// The AVX2 kernels are listed when the processor can run them, as calling them elsewhere would
// stop the whole test program on an illegal instruction. The reference is in the list too, which
// checks its own return value.
std::vector<NamedKernel> usableKernels() {
    std::vector<NamedKernel> kernels = {{1, expandReference}, {2, expandOptimized}};
    if (avx2Usable()) {
        kernels.push_back({3, expandAvx2});
        kernels.push_back({4, expandAvx2Asm});
    }
    return kernels;
}

std::vector<uint32_t> greyPalette() {
    std::vector<uint32_t> palette(256);
    // The product repeats i in the three low bytes and leaves the top one zero: 1 gives 0x00010101
    // and 255 gives 0x00FFFFFF. No byte carries into the next because i stays below 256.
    for (uint32_t i = 0; i < 256; ++i) palette[i] = i * 0x010101u;
    return palette;
}

TEST(ExpandKernels, MatchTheReferenceForManyLengthsAndUnalignedRows) {
    // A fixed seed makes a failing length and start reproducible from the message alone.
    std::mt19937 random(1991);
    std::vector<uint32_t> palette(256);
    for (uint32_t& colour : palette) colour = uint32_t(random());  // all four bytes matter
    std::vector<int64_t> lengths;
    // Each length up to 40 is tried, so every remainder after blocks of 8, 16 or 32 occurs. With
    // length 0 the kernel must return 0 and leave the buffer as it was.
    for (int64_t n = 0; n <= 40; ++n) lengths.push_back(n);
    for (int64_t n : {63, 64, 65, 1152, 5001}) lengths.push_back(n);
    // The buffers have 14 entries more than the row. As a row starts at 2 at the latest, at least
    // 12 marked pixels follow it and reveal a kernel that writes a whole vector past the end.
    constexpr int64_t margin = 7;
    for (int64_t count : lengths) {
        for (int64_t sourceStart = 0; sourceStart < 3; ++sourceStart) {
            for (int64_t pixelStart = 0; pixelStart < 3; ++pixelStart) {
                std::vector<uint8_t> indices(size_t(count + 2 * margin));
                for (uint8_t& index : indices) index = uint8_t(random());
                std::vector<uint32_t> expected(size_t(count + 2 * margin), untouched);
                expandReference(indices.data() + sourceStart, expected.data() + pixelStart, count, palette.data());
                for (const NamedKernel& kernel : usableKernels()) {
                    std::vector<uint32_t> pixels(expected.size(), untouched);
                    const int64_t written = kernel.function(indices.data() + sourceStart, pixels.data() + pixelStart,
                                                            count, palette.data());
                    EXPECT_EQ(written, count) << expandKernelName(kernel.id);
                    // Comparing the full vectors, not just the row, covers the marked pixels on
                    // both sides.
                    EXPECT_EQ(pixels, expected) << expandKernelName(kernel.id) << ": count " << count
                                                << ", starts " << sourceStart << "," << pixelStart;
                }
            }
        }
    }
}

// Frames are mostly runs of one index, which the kernels store without
// lookups: runs of every length around the block sizes and the string-store
// threshold, starting at every offset, ending at and before the row's end.
TEST(ExpandKernels, MatchTheReferenceOnRunsOfEqualIndices) {
    std::mt19937 random(2024);
    std::vector<uint32_t> palette(256);
    for (uint32_t& colour : palette) colour = uint32_t(random());
    const int64_t runLengths[] = {1, 2, 7, 8, 9, 15, 16, 17, 31, 32, 33, 40, 63, 64, 65, 1000, 1023, 1024, 1025, 1100, 3000};
    std::vector<uint8_t> indices;
    for (int round = 0; round < 3; ++round) {
        for (int64_t length : runLengths) {
            const auto value = uint8_t(random());
            indices.insert(indices.end(), size_t(length), value);
            // The cast wraps 255 + 1 to 0, so the single pixel differs from the run before it for
            // every value.
            if (round == 1) indices.push_back(uint8_t(value + 1));  // a run broken by one pixel
        }
    }
    constexpr int64_t margin = 5;
    const auto total = int64_t(indices.size());
    // Steps of 3 reach all eight offsets modulo 8 within the first eight starts: 0, 3, 6, 1, 4, 7,
    // 2, 5.
    for (int64_t start = 0; start < 40; start += 3) {
        // The first three counts end at the end of the content, one index before it and 29 before
        // it, each time inside the final run of 3000. The count 1030 stops within the first run of
        // 1000, and 70 stays among the short runs.
        for (int64_t count : {total - start, total - start - 1, total - start - 29, int64_t(1030), int64_t(70)}) {
            std::vector<uint32_t> expected(size_t(count + 2 * margin), untouched);
            expandReference(indices.data() + start, expected.data() + margin, count, palette.data());
            for (const NamedKernel& kernel : usableKernels()) {
                std::vector<uint32_t> pixels(expected.size(), untouched);
                EXPECT_EQ(kernel.function(indices.data() + start, pixels.data() + margin, count, palette.data()), count);
                EXPECT_EQ(pixels, expected) << expandKernelName(kernel.id) << ": start " << start << ", count " << count;
            }
        }
    }
}

// Deep in noise the kernels stop testing every group for a run: a run that
// begins anywhere after that, of any length around the group sizes, must
// still come out exactly, and so must the noise that resumes after it.
TEST(ExpandKernels, MatchTheReferenceWhenRunsFollowLongNoise) {
    std::mt19937 random(1992);
    std::vector<uint32_t> palette(256);
    for (uint32_t& colour : palette) colour = uint32_t(random());
    for (int64_t noiseLength : {int64_t(127), int64_t(128), int64_t(200), int64_t(517)}) {
        for (int64_t runLength : {int64_t(7), int64_t(8), int64_t(9), int64_t(24), int64_t(32), int64_t(33),
                                  int64_t(40), int64_t(65)}) {
            // The 32 shifts move the start of the run through every position of a group of 32 or
            // fewer: after 128 indices of noise it begins at 128, 129 and so on up to 159.
            for (int64_t shift = 0; shift < 32; ++shift) {
                std::vector<uint8_t> indices;
                for (int64_t i = 0; i < noiseLength + shift; ++i) indices.push_back(uint8_t(random()));
                indices.insert(indices.end(), size_t(runLength), uint8_t(random()));
                for (int64_t i = 0; i < 300; ++i) indices.push_back(uint8_t(random()));
                const auto count = int64_t(indices.size());
                // One marked pixel after the row catches a write past the end.
                std::vector<uint32_t> expected(size_t(count) + 1, untouched);
                expandReference(indices.data(), expected.data(), count, palette.data());
                for (const NamedKernel& kernel : usableKernels()) {
                    std::vector<uint32_t> pixels(expected.size(), untouched);
                    EXPECT_EQ(kernel.function(indices.data(), pixels.data(), count, palette.data()), count);
                    ASSERT_EQ(pixels, expected) << expandKernelName(kernel.id) << ": noise " << noiseLength
                                                << ", run " << runLength << ", shift " << shift;
                }
            }
        }
    }
}

// Long calls stream their blocks: the pixels before the destination's 64-byte
// boundary come first, one at a time. Every head length, over content that
// drives each path: noise before the first background (stored normally),
// background runs across block boundaries and past the string-store
// threshold, blocks whose last index alone differs, noise among background,
// and noise long enough that only every fourth block is tested, followed by
// background again.
std::vector<uint8_t> streamedContent(std::mt19937& random) {
    // The pieces add up to 6141 indices.
    std::vector<uint8_t> indices;
    auto run = [&](int64_t length, uint8_t value) { indices.insert(indices.end(), size_t(length), value); };
    auto noise = [&](int64_t length) {
        for (int64_t i = 0; i < length; ++i) indices.push_back(uint8_t(random()));
    };
    noise(700);
    run(100, 0);
    noise(7);
    run(69, 0);
    // The single 9 ends each stretch of 32, and the caller's varying pixel starts move the block
    // boundaries across it. With start 0 and pixel start 4, the head is 12 pixels and the first 9,
    // at index 907, is 895 pixels after the boundary: 55 blocks of sixteen and 15 more, so the
    // last place of its block.
    for (int k = 0; k < 12; ++k) {
        run(31, 0);
        run(1, 9);
    }
    noise(40);
    // This long run has an index other than 0, so a kernel that took every run for index 0 would
    // fail here.
    run(1100, 3);
    noise(1500);
    run(300, 0);
    noise(5);
    run(2, 0);
    noise(900);
    run(33, 0);
    run(1, 200);
    run(1000, 0);
    return indices;
}

TEST(ExpandKernels, MatchTheReferenceWhenStreamingLongCalls) {
    std::mt19937 random(1990);
    std::vector<uint32_t> palette(256);
    for (uint32_t& colour : palette) colour = uint32_t(random());
    const std::vector<uint8_t> indices = streamedContent(random);
    const auto total = int64_t(indices.size());
    // Keeps the reads below inside the content: the furthest fixed count ends at 35 +
    // kStreamingCount + 17, which is 52 past the constant. It also keeps the two counts derived
    // from total above kStreamingCount.
    ASSERT_GT(total, kStreamingCount + 64);
    constexpr int64_t margin = 16;
    for (int64_t start : {int64_t(0), int64_t(1), int64_t(35)}) {
        for (int64_t count : {kStreamingCount - 1, kStreamingCount, kStreamingCount + 17, total - start,
                              total - start - 1}) {
            // Sixteen 4-byte pixels fill 64 bytes, so these starts give every possible head
            // length, from 0 to 15.
            for (int64_t pixelStart = 0; pixelStart < 16; ++pixelStart) {
                // The aligned start makes pixelStart alone decide the head length; with a plain
                // vector it would also depend on where the allocator put the memory. At pixel
                // start 15, 17 marked pixels still follow the row.
                AlignedBuffer<uint32_t> expected{size_t(count + 2 * margin)};
                std::fill_n(expected.data(), count + 2 * margin, untouched);
                expandReference(indices.data() + start, expected.data() + pixelStart, count, palette.data());
                for (const NamedKernel& kernel : usableKernels()) {
                    AlignedBuffer<uint32_t> pixels{size_t(count + 2 * margin)};
                    std::fill_n(pixels.data(), count + 2 * margin, untouched);
                    ASSERT_EQ(kernel.function(indices.data() + start, pixels.data() + pixelStart, count,
                                              palette.data()),
                              count);
                    ASSERT_EQ(0, std::memcmp(pixels.data(), expected.data(), size_t(count + 2 * margin) * 4))
                        << expandKernelName(kernel.id) << ": start " << start << ", count " << count
                        << ", pixel start " << pixelStart;
                }
            }
        }
    }
}

// The expected pixels are constants, so this test would also notice a mistake that expandReference
// shares with the other kernels. Nineteen indices leave three after a block of sixteen.
TEST(ExpandKernels, GreyPaletteGivesBgrxPixels) {
    const std::vector<uint32_t> grey = greyPalette();
    std::vector<uint8_t> indices(19);
    for (size_t i = 0; i < indices.size(); ++i) indices[i] = uint8_t(i % 3 == 0 ? 0 : i % 3 == 1 ? 1 : 255);
    for (const NamedKernel& kernel : usableKernels()) {
        std::vector<uint32_t> pixels(indices.size(), untouched);
        kernel.function(indices.data(), pixels.data(), int64_t(indices.size()), grey.data());
        for (size_t i = 0; i < indices.size(); ++i) {
            const uint32_t expected = indices[i] == 0 ? 0x00000000u : indices[i] == 1 ? 0x00010101u : 0x00FFFFFFu;
            EXPECT_EQ(pixels[i], expected) << expandKernelName(kernel.id) << ", pixel " << i;
        }
    }
}

TEST(ExpandKernels, HandWrittenRoutineExpandsWholeBlocksOnly) {
    if (!avx2Usable()) GTEST_SKIP() << "AVX2 not usable on this processor";
    const std::vector<uint32_t> grey = greyPalette();
    for (int64_t count : {0, 15, 16, 17, 33}) {
        // The extra element keeps the vectors from being empty at count 0 and gives the loop
        // below, which runs up to and including count, a pixel that must stay marked.
        std::vector<uint8_t> indices(size_t(count) + 1, 7);
        std::vector<uint32_t> pixels(size_t(count) + 1, untouched);
        const int64_t done = quillmoorExpandAvx2Blocks(indices.data(), pixels.data(), count, grey.data());
        // Integer division drops the remainder: 15 gives 0, 17 gives 16 and 33 gives 32. The
        // caller has to expand what is left, starting at the returned position.
        EXPECT_EQ(done, count / 16 * 16) << count;
        for (int64_t i = 0; i <= count; ++i)
            EXPECT_EQ(pixels[size_t(i)], i < done ? 0x00070707u : untouched) << "count " << count << ", pixel " << i;
    }
}

// The streaming routine expands the pixels up to the destination's 64-byte
// boundary, then whole blocks of sixteen, and leaves the rest to its caller.
TEST(ExpandKernels, StreamingRoutineAlignsThenExpandsWholeBlocks) {
    if (!avx2Usable()) GTEST_SKIP() << "AVX2 not usable on this processor";
    const std::vector<uint32_t> grey = greyPalette();
    for (int64_t offset = 0; offset < 16; ++offset) {
        for (int64_t count : {0, 5, 15, 16, 40, 3100}) {
            std::vector<uint8_t> indices(size_t(count) + 1, 7);
            // The largest offset, 15, plus the row and one marked pixel need count + 16 entries,
            // so the loop below stays within the buffer.
            AlignedBuffer<uint32_t> buffer{size_t(count + 17)};
            std::fill_n(buffer.data(), count + 17, untouched);
            uint32_t* pixels = buffer.data() + offset;
            const int64_t head = pixelsBeforeCacheLine(pixels, count);
            // Offset 5 leaves 11 pixels to the boundary. The modulo turns the 16 of offset 0 into
            // 0, and the minimum stops a short row at its end: offset 5 with count 5 gives 5.
            EXPECT_EQ(head, std::min<int64_t>(count, (16 - offset) % 16));
            const int64_t done = quillmoorExpandAvx2Stream(indices.data(), pixels, count, grey.data());
            // With offset 5 and count 40 the head is 11, the remaining 29 hold one whole block,
            // and the routine stops at 27 with 13 pixels left over.
            EXPECT_EQ(done, head + (count - head) / 16 * 16) << "offset " << offset << ", count " << count;
            for (int64_t i = 0; i <= count; ++i)
                ASSERT_EQ(pixels[i], i < done ? 0x00070707u : untouched)
                    << "offset " << offset << ", count " << count << ", pixel " << i;
        }
    }
}

// AVX2 availability is passed in as an argument and the functions are compared without being
// called, so both cases are tested on any processor.
TEST(ExpandKernels, ChoiceAndNameFollowTheIdAndAvx2) {
    struct Choice {
        int32_t id;
        bool avx2;
        ExpandFn expected;
        const char* name;
    };
    // Without AVX2, ids 3 and 4 fall back to expandOptimized but keep their own names, so the name
    // tells what was asked for and not what runs. Unknown ids, such as 9 and -1, also get
    // expandOptimized, under the name "?".
    const Choice choices[] = {
        {0, true, expandOptimized, "Automatic"},
        {1, true, expandReference, "Reference C++"},
        {2, true, expandOptimized, "Optimized C++"},
        {3, true, expandAvx2, "AVX2 intrinsics (loads)"},
        {4, true, expandAvx2Asm, "AVX2 MASM (gather)"},
        {9, true, expandOptimized, "?"},
        {-1, true, expandOptimized, "?"},
        {0, false, expandOptimized, "Automatic"},
        {1, false, expandReference, "Reference C++"},
        {3, false, expandOptimized, "AVX2 intrinsics (loads)"},
        {4, false, expandOptimized, "AVX2 MASM (gather)"},
        {9, false, expandOptimized, "?"},
    };
    for (const Choice& c : choices) {
        EXPECT_EQ(expandKernelFunction(c.id, c.avx2), c.expected) << "id " << c.id << ", avx2 " << c.avx2;
        EXPECT_STREQ(expandKernelName(c.id), c.name) << "id " << c.id;
    }
}


}  // namespace
}  // namespace quillmoor

// AVX2 code is enabled per function, never for the file, so no inline
// function shared with the rest of the program is compiled with it.
#include <immintrin.h>

#include <cstring>

#include "raster/expand_kernels.h"

namespace quillmoor {

namespace {

// The eight palette entries of eight indices, looked up with eight ordinary
// loads put together in one register. Where the gather instruction is
// microcoded (on AMD's cores it takes longer than the loads it stands for)
// this measured 15 % faster than eight pixels a time in scalar code, and the
// gather 50 % slower; the hand-written kernel keeps the gather for processors
// that run it fast.
__attribute__((target("avx2"))) inline __m256i lookUpEight(const uint32_t* palette, const uint8_t* indices) {
    uint64_t eight;
    std::memcpy(&eight, indices, sizeof eight);  // little-endian: the lowest byte is the first pixel
    auto entry = [&](int k) { return int(palette[(eight >> (8 * k)) & 0xFF]); };
    __m128i low = _mm_cvtsi32_si128(entry(0));
    __m128i high = _mm_cvtsi32_si128(entry(4));
    low = _mm_insert_epi32(low, entry(1), 1);
    high = _mm_insert_epi32(high, entry(5), 1);
    low = _mm_insert_epi32(low, entry(2), 2);
    high = _mm_insert_epi32(high, entry(6), 2);
    low = _mm_insert_epi32(low, entry(3), 3);
    high = _mm_insert_epi32(high, entry(7), 3);
    return _mm256_set_m128i(high, low);
}

// Streaming stores need a 32-byte aligned destination.
template <bool streaming>
__attribute__((target("avx2"))) inline void storeEight(uint32_t* pixels, __m256i colours) {
    if constexpr (streaming) {
        _mm256_stream_si256(reinterpret_cast<__m256i*>(pixels), colours);
    } else {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixels), colours);
    }
}

// Whether all 32 indices equal the byte broadcast in `first`.
__attribute__((target("avx2"))) inline bool sameAs(__m256i first, const uint8_t* indices) {
    const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(indices));
    return uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(block, first))) == 0xFFFFFFFFu;
}

// The 32 pixels of a block of noise.
template <bool streaming>
__attribute__((target("avx2"))) inline void noiseBlock(const uint32_t* palette, const uint8_t* indices,
                                                       uint32_t* pixels) {
    for (int g = 0; g < 4; ++g) storeEight<streaming>(pixels + 8 * g, lookUpEight(palette, indices + 8 * g));
}

// After this many blocks of noise in a row (no group of eight equal indices)
// only one block in four is tested.
constexpr int64_t kDeepNoise = 16;

// Expands the whole blocks of 32 pixels and returns how many it expanded,
// with streaming stores if asked (the destination is then 64-byte aligned),
// for noise only after a first block of one index.
// Most of a running saver's frame is background: a block of 32 equal indices
// is stored as one colour without any lookup, and so are the blocks of the
// same index after it, tested with one compare each; in a mixed block every
// group of eight that equals the block's first index is stored likewise.
// Only the other groups, and blocks of noise, pay for lookups.
template <bool streaming>
__attribute__((target("avx2"))) int64_t expandBlocks(const uint8_t* indices, uint32_t* pixels, int64_t count,
                                                     const uint32_t* palette) {
    bool background = false;  // a block of one index was seen
    int64_t noise = 0;
    int64_t i = 0;
    while (i + 32 <= count) {
        const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(indices + i));
        const __m256i first = _mm256_broadcastb_epi8(_mm256_castsi256_si128(block));
        const auto same = uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(block, first)));
        // A group of eight equal to the first index has the top bit of its byte of the mask set.
        if ((same & 0x80808080u) == 0) {
            const int64_t blocks = ++noise >= kDeepNoise && i + 128 <= count ? 4 : 1;
            for (int64_t b = 0; b < blocks; ++b, i += 32) {
                if (streaming && background) {
                    noiseBlock<true>(palette, indices + i, pixels + i);
                } else {
                    noiseBlock<false>(palette, indices + i, pixels + i);
                }
            }
            continue;
        }
        noise = 0;
        const __m256i colour = _mm256_set1_epi32(int(palette[indices[i]]));
        if (same == 0xFFFFFFFFu) {
            background = true;
            // The blocks of the same index after it need only one compare each.
            do {
                for (int g = 0; g < 4; ++g) storeEight<streaming>(pixels + i + 8 * g, colour);
                i += 32;
            } while (i + 32 <= count && sameAs(first, indices + i));
            continue;
        }
        for (int g = 0; g < 4; ++g) {
            const bool uniform = ((same >> (8 * g)) & 0xFFu) == 0xFFu;
            storeEight<streaming>(pixels + i + 8 * g, uniform ? colour : lookUpEight(palette, indices + i + 8 * g));
        }
        i += 32;
    }
    return i;
}

}  // namespace

__attribute__((target("avx2"))) int64_t expandAvx2(const uint8_t* indices, uint32_t* pixels, int64_t count,
                                                   const uint32_t* palette) {
    int64_t i = 0;
    if (count >= kStreamingCount) {
        i = pixelsBeforeCacheLine(pixels, count);
        expandReference(indices, pixels, i, palette);
        i += expandBlocks<true>(indices + i, pixels + i, count - i, palette);  // unfenced: see finishExpansion
    } else {
        i = expandBlocks<false>(indices, pixels, count, palette);
    }
    for (; i + 8 <= count; i += 8) storeEight<false>(pixels + i, lookUpEight(palette, indices + i));
    return i + expandReference(indices + i, pixels + i, count - i, palette);
}

}  // namespace quillmoor

// AVX2 code is enabled per function, never for the file, so no inline
// function shared with the rest of the program is compiled with it.
#include <immintrin.h>

#include "raster/expand_kernels.h"

namespace quillmoor {

namespace {

// The gather merges into its destination register, so it waits for that
// register's last value unless given a fresh one. The compiler drops the
// merge source of a gather with every lane enabled and reuses the previous
// result, unless the mask is hidden from it.
__attribute__((target("avx2"))) inline __m256i gatherEight(const int* table, const uint8_t* indices) {
    const __m256i lanes = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(indices)));
    __m256i everyLane = _mm256_set1_epi32(-1);
    asm("" : "+x"(everyLane));
    return _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), table, lanes, everyLane, 4);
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

// The 32 pixels of a block of noise; each line is stored whole at once.
template <bool streaming>
__attribute__((target("avx2"))) inline void gatherBlock(const int* table, const uint8_t* indices, uint32_t* pixels) {
    __m256i eights[4];
    for (int g = 0; g < 4; ++g) eights[g] = gatherEight(table, indices + 8 * g);
    for (int g = 0; g < 4; ++g) storeEight<streaming>(pixels + 8 * g, eights[g]);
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
// Only the other groups, and blocks of noise, pay for gathers.
template <bool streaming>
__attribute__((target("avx2"))) int64_t expandBlocks(const uint8_t* indices, uint32_t* pixels, int64_t count,
                                                     const uint32_t* palette) {
    const int* table = reinterpret_cast<const int*>(palette);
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
                    gatherBlock<true>(table, indices + i, pixels + i);
                } else {
                    gatherBlock<false>(table, indices + i, pixels + i);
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
            storeEight<streaming>(pixels + i + 8 * g, uniform ? colour : gatherEight(table, indices + i + 8 * g));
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
    const int* table = reinterpret_cast<const int*>(palette);
    for (; i + 8 <= count; i += 8) storeEight<false>(pixels + i, gatherEight(table, indices + i));
    return i + expandReference(indices + i, pixels + i, count - i, palette);
}

}  // namespace quillmoor

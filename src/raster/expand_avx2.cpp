// AVX2 code is enabled per function, never for the file, so no inline
// function shared with the rest of the program is compiled with it.
#include <immintrin.h>

#include "raster/expand_kernels.h"
#include "raster/pixel_run.h"

namespace quillmoor {

namespace {

__attribute__((target("avx2"))) inline uint32_t sameAsFirst(const uint8_t* indices, __m256i first) {
    const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(indices));
    return uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(block, first)));
}

__attribute__((target("avx2"))) inline __m256i gatherEight(const int* table, const uint8_t* indices) {
    const __m256i lanes = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(indices)));
    return _mm256_i32gather_epi32(table, lanes, 4);
}

}  // namespace

// Most of a running saver's frame is background, in runs far longer than a
// block. A block of 32 equal indices starts a run, which is extended block by
// block and stored as one colour without any lookup. In a mixed block every
// group of eight that equals the block's first index is stored likewise; only
// the other groups pay for a gather. On random indices the test costs one
// compare per 32 pixels beside four gathers.
__attribute__((target("avx2"))) int64_t expandAvx2(const uint8_t* indices, uint32_t* pixels, int64_t count,
                                                   const uint32_t* palette) {
    const int* table = reinterpret_cast<const int*>(palette);
    int64_t i = 0;
    while (i + 32 <= count) {
        const __m256i first = _mm256_set1_epi8(char(indices[i]));
        const uint32_t same = sameAsFirst(indices + i, first);
        const uint32_t rgb = palette[indices[i]];
        const __m256i colour = _mm256_set1_epi32(int(rgb));
        if (same == 0xFFFFFFFFu) {
            int64_t end = i + 32;
            while (end + 32 <= count && sameAsFirst(indices + end, first) == 0xFFFFFFFFu) end += 32;
            if (end - i >= kStringStoreRun) {
                storeStringRun(pixels + i, end - i, rgb);
            } else {
                for (; i < end; i += 8) _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixels + i), colour);
            }
            i = end;
            continue;
        }
        for (int g = 0; g < 4; ++g, i += 8) {
            const bool uniform = ((same >> (8 * g)) & 0xFFu) == 0xFFu;
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixels + i), uniform ? colour : gatherEight(table, indices + i));
        }
    }
    for (; i + 8 <= count; i += 8) _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixels + i), gatherEight(table, indices + i));
    return i + expandReference(indices + i, pixels + i, count - i, palette);
}

}  // namespace quillmoor

// AVX2 code is enabled per function, never for the file, so no inline
// function shared with the rest of the program is compiled with it.
#include <immintrin.h>

#include "raster/expand_kernels.h"

namespace quillmoor {

__attribute__((target("avx2"))) int64_t expandAvx2(const uint8_t* indices, uint32_t* pixels, int64_t count,
                                                   const uint32_t* palette) {
    const int* table = reinterpret_cast<const int*>(palette);
    int64_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i lanes = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(indices + i)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixels + i), _mm256_i32gather_epi32(table, lanes, 4));
    }
    return i + expandReference(indices + i, pixels + i, count - i, palette);
}

}  // namespace quillmoor

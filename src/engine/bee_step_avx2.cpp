// AVX2 code is enabled per function, never for the file, so no inline
// function shared with the rest of the program is compiled with it.
#include <immintrin.h>

#include "engine/bee_kernels.h"

namespace quillmoor {

namespace {

// Sign-extended int16 lanes of the low 16 bits of each 32-bit lane.
__attribute__((target("avx2"))) inline __m256i wrapInt16(__m256i v) {
    return _mm256_srai_epi32(_mm256_slli_epi32(v, 16), 16);
}

__attribute__((target("avx2"))) inline __m256i loadInt16(const int16_t* p) {
    return _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// Packs eight velocities and eight positions and stores both.
__attribute__((target("avx2"))) inline void storeInt16(int16_t* velocity, int16_t* position, __m256i v, __m256i p) {
    // packs works per 128-bit half: v0-3 p0-3 v4-7 p4-7, reordered to v0-7 p0-7.
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packs_epi32(v, p), 0xD8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(velocity), _mm256_castsi256_si128(packed));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(position), _mm256_extracti128_si256(packed, 1));
}

}  // namespace

__attribute__((target("avx2"))) void beeStepAvx2(const BeeStepJob& job) {
    const __m256i waspX = _mm256_set1_epi32(job.waspX);
    const __m256i waspY = _mm256_set1_epi32(job.waspY);
    const __m256i acceleration = _mm256_set1_epi32(job.acceleration);
    const __m256i limit = _mm256_set1_epi32(job.velocityLimit);
    const __m256i negativeLimit = _mm256_set1_epi32(-job.velocityLimit);
    const __m256i one = _mm256_set1_epi32(1);
    const int64_t done = job.count / 8 * 8;
    for (int64_t i = 0; i < done; i += 8) {
        const __m256i x = loadInt16(job.previousX + i);
        const __m256i y = loadInt16(job.previousY + i);
        const __m256i dx = _mm256_sub_epi32(waspX, x);
        const __m256i dy = _mm256_sub_epi32(waspY, y);
        const __m256 distance = _mm256_cvtepi32_ps(
            _mm256_max_epi32(_mm256_add_epi32(_mm256_abs_epi32(dx), _mm256_abs_epi32(dy)), one));
        const __m256i qx = _mm256_cvttps_epi32(
            _mm256_div_ps(_mm256_cvtepi32_ps(_mm256_mullo_epi32(acceleration, dx)), distance));
        const __m256i qy = _mm256_cvttps_epi32(
            _mm256_div_ps(_mm256_cvtepi32_ps(_mm256_mullo_epi32(acceleration, dy)), distance));
        __m256i vx = wrapInt16(_mm256_add_epi32(qx, loadInt16(job.velocityX + i)));
        __m256i vy = wrapInt16(_mm256_add_epi32(qy, loadInt16(job.velocityY + i)));
        vx = _mm256_max_epi32(_mm256_min_epi32(vx, limit), negativeLimit);
        vy = _mm256_max_epi32(_mm256_min_epi32(vy, limit), negativeLimit);
        storeInt16(job.velocityX + i, job.newX + i, vx, wrapInt16(_mm256_add_epi32(x, vx)));
        storeInt16(job.velocityY + i, job.newY + i, vy, wrapInt16(_mm256_add_epi32(y, vy)));
    }
    beeStepReferenceFrom(job, done);
}

}  // namespace quillmoor

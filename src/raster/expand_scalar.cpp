#include <emmintrin.h>

#include <algorithm>
#include <cstring>

#include "raster/expand_kernels.h"
#include "raster/pixel_run.h"

namespace quillmoor {

namespace {

constexpr uint64_t kEveryByte = 0x0101010101010101u;

uint64_t loadEight(const uint8_t* indices) {
    uint64_t eight;
    std::memcpy(&eight, indices, sizeof eight);  // little-endian: the lowest byte is the first pixel
    return eight;
}

// Four pixels of a word of eight indices, from byte `first` on, put together
// in one register: one store in place of four, which the processor retires
// at one or two a cycle.
__m128i lookUpFour(uint64_t eight, int first, const uint32_t* palette) {
    auto entry = [&](int k) { return _mm_cvtsi32_si128(int(palette[(eight >> (8 * (first + k))) & 0xFF])); };
    return _mm_unpacklo_epi64(_mm_unpacklo_epi32(entry(0), entry(1)), _mm_unpacklo_epi32(entry(2), entry(3)));
}

void lookUpEight(uint64_t eight, uint32_t* pixels, const uint32_t* palette) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels), lookUpFour(eight, 0, palette));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + 4), lookUpFour(eight, 4, palette));
}

// Whether the eight bytes are equal: each equals its neighbour.
bool sameEight(uint64_t eight) { return ((eight ^ (eight >> 8)) & 0x00FFFFFFFFFFFFFFu) == 0; }

// After this many groups of eight without a run in a row, three groups in
// four go untested: on a dense frame the test cost more than it saved.
constexpr int32_t kDeepNoise = 16;

}  // namespace

int64_t expandReference(const uint8_t* indices, uint32_t* pixels, int64_t count, const uint32_t* palette) {
    int64_t i = 0;
    for (; i < count; ++i) pixels[i] = palette[indices[i]];
    return i;
}

// Eight equal indices start a run, extended eight at a time and stored as one
// colour: most of a running saver's frame is background.
int64_t expandOptimized(const uint8_t* indices, uint32_t* pixels, int64_t count, const uint32_t* palette) {
    int64_t i = 0;
    int32_t noise = 0;
    while (i + 8 <= count) {
        const uint64_t eight = loadEight(indices + i);
        if (sameEight(eight)) {
            noise = 0;
            int64_t end = i + 8;
            while (end + 8 <= count && loadEight(indices + end) == eight) end += 8;
            const uint32_t colour = palette[eight & 0xFF];
            if (end - i >= kStringStoreRun) {
                storeStringRun(pixels + i, end - i, colour);
            } else {
                std::fill(pixels + i, pixels + end, colour);
            }
            i = end;
            continue;
        }
        lookUpEight(eight, pixels + i, palette);
        i += 8;
        if (++noise >= kDeepNoise && i + 24 <= count) {
            for (int g = 0; g < 3; ++g, i += 8) lookUpEight(loadEight(indices + i), pixels + i, palette);
        }
    }
    return i + expandReference(indices + i, pixels + i, count - i, palette);
}

}  // namespace quillmoor

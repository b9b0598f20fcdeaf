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
    while (i + 8 <= count) {
        const uint64_t eight = loadEight(indices + i);
        if (eight == (eight & 0xFF) * kEveryByte) {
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
        for (int k = 0; k < 8; ++k) pixels[i + k] = palette[(eight >> (8 * k)) & 0xFF];
        i += 8;
    }
    return i + expandReference(indices + i, pixels + i, count - i, palette);
}

}  // namespace quillmoor

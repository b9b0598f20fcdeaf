#include <cstring>

#include "raster/expand_kernels.h"

namespace quillmoor {

int64_t expandReference(const uint8_t* indices, uint32_t* pixels, int64_t count, const uint32_t* palette) {
    int64_t i = 0;
    for (; i < count; ++i) pixels[i] = palette[indices[i]];
    return i;
}

int64_t expandOptimized(const uint8_t* indices, uint32_t* pixels, int64_t count, const uint32_t* palette) {
    int64_t i = 0;
    for (; i + 8 <= count; i += 8) {
        uint64_t eight;
        std::memcpy(&eight, indices + i, sizeof eight);  // little-endian: the lowest byte is pixel i
        for (int k = 0; k < 8; ++k) pixels[i + k] = palette[(eight >> (8 * k)) & 0xFF];
    }
    return i + expandReference(indices + i, pixels + i, count - i, palette);
}

}  // namespace quillmoor

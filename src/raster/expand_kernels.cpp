/*
 * Maps a kernel id to its expansion function and log name through one table, and completes the
 * hand-written routines so that they cover every pixel count.
 */
#include "raster/expand_kernels.h"

#include <xmmintrin.h>

#include "cpu/cpu_features.h"

namespace quillmoor {

namespace {

struct ExpandKernelEntry {
    const char* name;
    ExpandFn function;
};

// Ids 3 and 4 need AVX2 (kernelUsable).
constexpr ExpandKernelEntry expandKernels[] = {
    {"Automatic", expandOptimized},
    {"Reference C++", expandReference},
    {"Optimized C++", expandOptimized},
    {"AVX2 intrinsics (loads)", expandAvx2},
    {"AVX2 MASM (gather)", expandAvx2Asm},
};
// The id is the index into the table, so the order of its entries must not change.
constexpr int32_t expandKernelCount = int32_t(sizeof expandKernels / sizeof expandKernels[0]);

bool known(int32_t id) { return id >= 0 && id < expandKernelCount; }

}  // namespace

int64_t expandAvx2Asm(const uint8_t* indices, uint32_t* pixels, int64_t count, const uint32_t* palette) {
    // The routines leave the pixels after their last whole block of sixteen: of 100 pixels, Blocks
    // expands 96 and the reference kernel the other 4.
    const int64_t done = count >= kStreamingCount ? quillmoorExpandAvx2Stream(indices, pixels, count, palette)
                                                  : quillmoorExpandAvx2Blocks(indices, pixels, count, palette);
    return done + expandReference(indices + done, pixels + done, count - done, palette);
}

void finishExpansion() { _mm_sfence(); }

ExpandFn expandKernelFunction(int32_t id, bool avx2) {
    // The range check comes first, so kernelUsable sees only ids from the table.
    if (!known(id) || !kernelUsable(id, avx2)) return expandOptimized;
    return expandKernels[id].function;
}

ExpandFn expandKernelFunction(int32_t id) { return expandKernelFunction(id, avx2Usable()); }

const char* expandKernelName(int32_t id) { return known(id) ? expandKernels[id].name : "?"; }

}  // namespace quillmoor

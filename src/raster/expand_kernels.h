#pragma once
// Palette expansion, dst[i] = palette[src[i]], by interchangeable kernels in a
// table by id: 0 "Automatic", 1 reference, 2 optimised (the default),
// 3 AVX2 gather, 4 the hand-written AVX2 gather routine. All give the same output.
#include <cstdint>

namespace quillmoor {

// Writes count pixels (0x00RRGGBB, in memory B G R 0) and returns count.
using ExpandFn = int64_t (*)(const uint8_t* indices, uint32_t* pixels, int64_t count, const uint32_t* palette);

int64_t expandReference(const uint8_t* indices, uint32_t* pixels, int64_t count, const uint32_t* palette);
// Eight pixels per 64-bit load of indices.
int64_t expandOptimized(const uint8_t* indices, uint32_t* pixels, int64_t count, const uint32_t* palette);
// Need AVX2; call them only when avx2Usable() holds.
int64_t expandAvx2(const uint8_t* indices, uint32_t* pixels, int64_t count, const uint32_t* palette);
int64_t expandAvx2Asm(const uint8_t* indices, uint32_t* pixels, int64_t count, const uint32_t* palette);
// The hand-written routine behind expandAvx2Asm (expand_avx2_asm.S): expands
// the whole blocks of sixteen pixels and returns how many it expanded.
extern "C" int64_t quillmoorExpandAvx2Blocks(const uint8_t* indices, uint32_t* pixels, int64_t count,
                                             const uint32_t* palette);

// 1 reference; 3 and 4 their AVX2 kernel when usable; everything else,
// and an unusable AVX2 kernel, the optimised one.
ExpandFn expandKernelFunction(int32_t id);
ExpandFn expandKernelFunction(int32_t id, bool avx2);

// The log name of the id; "?" outside 0 .. 4.
const char* expandKernelName(int32_t id);

}  // namespace quillmoor

#pragma once
// Palette expansion, dst[i] = palette[src[i]], by interchangeable kernels in a
// table by id: 0 "Automatic", 1 reference, 2 optimised (the default),
// 3 AVX2 with ordinary loads, 4 the hand-written AVX2 gather routine. All give
// the same output.
#include <cstdint>

namespace quillmoor {

// Writes count pixels (0x00RRGGBB, in memory B G R 0) and returns count.
using ExpandFn = int64_t (*)(const uint8_t* indices, uint32_t* pixels, int64_t count, const uint32_t* palette);

int64_t expandReference(const uint8_t* indices, uint32_t* pixels, int64_t count, const uint32_t* palette);
// Eight pixels per 64-bit load of indices; runs of one index stored as one colour.
int64_t expandOptimized(const uint8_t* indices, uint32_t* pixels, int64_t count, const uint32_t* palette);
// Need AVX2; call them only when avx2Usable() holds.
int64_t expandAvx2(const uint8_t* indices, uint32_t* pixels, int64_t count, const uint32_t* palette);
int64_t expandAvx2Asm(const uint8_t* indices, uint32_t* pixels, int64_t count, const uint32_t* palette);
// The hand-written routines behind expandAvx2Asm (expand_avx2_asm.S). Blocks
// expands the whole blocks of sixteen pixels and returns how many it expanded;
// Stream first expands the pixels before the destination's next 64-byte
// boundary, then the whole blocks of sixteen after it with streaming stores
// (for noise only after a first block of one index), left unfenced.
extern "C" int64_t quillmoorExpandAvx2Blocks(const uint8_t* indices, uint32_t* pixels, int64_t count,
                                             const uint32_t* palette);
extern "C" int64_t quillmoorExpandAvx2Stream(const uint8_t* indices, uint32_t* pixels, int64_t count,
                                             const uint32_t* palette);

// In calls of at least this many pixels the AVX2 kernels store their blocks
// with streaming stores, which write memory without first reading every line
// into the cache, and return without waiting for them to arrive (see
// finishExpansion). A row that long belongs to a frame larger than the caches
// keep until it is shown (3840 x 1440 gains, 2560 x 1440 loses); shorter
// rows, and a buffer expanded again and again, stay in the cache. Noise (no
// group of eight equal indices) is streamed only after a first block of one
// index: in rows without background, bound by their lookups, ordinary stores
// measured faster, the more so on a busy machine.
constexpr int64_t kStreamingCount = 3072;

// Pixels from `pixels` up to the next 64-byte boundary, at most count; count
// when the pointer is not 4-byte aligned, so that no streaming store is misaligned.
inline int64_t pixelsBeforeCacheLine(const uint32_t* pixels, int64_t count) {
    const auto address = reinterpret_cast<uintptr_t>(pixels);
    const auto before = int64_t((0 - address) % 64 / 4);
    return address % 4 != 0 || before > count ? count : before;
}

// Orders the streaming stores of the kernel calls before it before every
// later store: call it once after a batch of calls (the rows of a frame),
// before the pixels go to another thread or to the system; the calling
// thread itself always reads what it wrote. A fence in every call waits for
// each row's stores to reach memory: 0.1 to 0.4 microseconds a 5120-pixel
// row, measured, as long as the rest of a row of background.
void finishExpansion();

// 1 reference; 3 and 4 their AVX2 kernel when usable; everything else,
// and an unusable AVX2 kernel, the optimised one.
ExpandFn expandKernelFunction(int32_t id);
ExpandFn expandKernelFunction(int32_t id, bool avx2);

// The log name of the id; "?" outside 0 .. 4.
const char* expandKernelName(int32_t id);

}  // namespace quillmoor

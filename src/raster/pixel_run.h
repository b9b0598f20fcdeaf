#pragma once
// Stores of one colour over a run of pixels, shared by the expansion kernels.
#include <cstdint>

namespace quillmoor {

// Runs at least this long go to the string store: it writes whole cache lines
// without fetching them first, which ordinary stores do, and so nearly halves
// the memory traffic; below a thousand pixels its start-up costs more.
constexpr int64_t kStringStoreRun = 1024;

// Stores `count` copies of colour with the processor's string store.
inline void storeStringRun(uint32_t* pixels, int64_t count, uint32_t colour) {
    asm volatile("rep stosl" : "+D"(pixels), "+c"(count) : "a"(colour) : "memory");
}

}  // namespace quillmoor

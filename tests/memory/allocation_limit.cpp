/*
 * Sends the global operator new through a counter that can turn one chosen request, or each one
 * above a size, into std::bad_alloc. The setters and refuse() share only the atomics below, so a
 * limit set on one thread also hits allocations on the others. The two kinds of limit are
 * independent: setting one leaves the other in force, and liftAllocationLimit clears both.
 */
#include "allocation_limit.h"

#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>

namespace quillmoor::test {

namespace {

constexpr int64_t noCount = -1;

std::atomic<int64_t> counted{0};
std::atomic<int64_t> failingCount{noCount};
std::atomic<size_t> largestAllowed{std::numeric_limits<size_t>::max()};
std::atomic<int64_t> refused{0};
std::atomic<size_t> largestRefused{0};

// Counts the allocation and says whether the limit refuses it.
bool refuse(size_t bytes) {
    // fetch_add returns the old value, so numbers start at 0: with 50 counted,
    // failAllocationNumber(2) stores 52 and the third allocation from then on is refused. The
    // count then moves past 52, so later ones succeed although the limit is still set.
    const int64_t number = counted.fetch_add(1, std::memory_order_relaxed);
    if (number != failingCount.load(std::memory_order_relaxed) &&
        bytes <= largestAllowed.load(std::memory_order_relaxed))
        return false;
    refused.fetch_add(1, std::memory_order_relaxed);
    size_t largest = largestRefused.load(std::memory_order_relaxed);
    // A failed exchange reloads largest, so the loop ends once this size is stored or another
    // thread has stored one at least as large.
    while (bytes > largest && !largestRefused.compare_exchange_weak(largest, bytes)) {
    }
    return true;
}

void* allocate(size_t bytes) {
    if (refuse(bytes)) throw std::bad_alloc();
    // malloc(0) may return null, which would pass for exhausted memory.
    if (void* p = std::malloc(bytes ? bytes : 1)) return p;
    throw std::bad_alloc();
}

void* allocateAligned(size_t bytes, std::align_val_t alignment) {
    if (refuse(bytes)) throw std::bad_alloc();
    const size_t a = size_t(alignment);
    // aligned_alloc expects a multiple of the alignment: 100 bytes at alignment 64 become 128, and
    // 0 bytes become one full 64.
    const size_t rounded = (bytes + a - 1) / a * a;
#ifdef _WIN32
    void* p = _aligned_malloc(rounded ? rounded : a, a);
#else
    void* p = std::aligned_alloc(a, rounded ? rounded : a);
#endif
    if (!p) throw std::bad_alloc();
    return p;
}

// Memory from _aligned_malloc must not reach free(), hence the separate path for the aligned
// deletes.
void releaseAligned(void* p) {
#ifdef _WIN32
    _aligned_free(p);
#else
    std::free(p);
#endif
}

}  // namespace

int64_t allocationCount() { return counted.load(); }

void failAllocationNumber(int64_t count) {
    refused = 0;
    largestRefused = 0;
    failingCount = counted.load() + count;
}

void failAllocationsAbove(size_t bytes) {
    refused = 0;
    largestRefused = 0;
    largestAllowed = bytes;
}

void liftAllocationLimit() {
    // The refusal figures stay, so they can still be read after the limit is gone.
    failingCount = noCount;
    largestAllowed = std::numeric_limits<size_t>::max();
}

int64_t refusedAllocations() { return refused.load(); }
size_t largestRefusedAllocation() { return largestRefused.load(); }

AllocationLimit AllocationLimit::number(int64_t count) {
    failAllocationNumber(count);
    // Builds the caller's object in place, so there is no temporary whose destructor would lift
    // the limit at once.
    return {};
}

AllocationLimit AllocationLimit::above(size_t bytes) {
    failAllocationsAbove(bytes);
    return {};
}

}  // namespace quillmoor::test

// The replaceable allocation functions. The array and nothrow forms of the
// standard library forward to these.
void* operator new(size_t bytes) { return quillmoor::test::allocate(bytes); }
void* operator new[](size_t bytes) { return quillmoor::test::allocate(bytes); }
void* operator new(size_t bytes, std::align_val_t a) { return quillmoor::test::allocateAligned(bytes, a); }
void* operator new[](size_t bytes, std::align_val_t a) { return quillmoor::test::allocateAligned(bytes, a); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { quillmoor::test::releaseAligned(p); }
void operator delete[](void* p, std::align_val_t) noexcept { quillmoor::test::releaseAligned(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { quillmoor::test::releaseAligned(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { quillmoor::test::releaseAligned(p); }

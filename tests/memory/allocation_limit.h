#pragma once
// Makes allocations of the test program fail on purpose. Linking
// allocation_limit.cpp replaces the global operator new and delete of the
// whole executable; without a limit they behave like the standard ones.
#include <cstddef>
#include <cstdint>

namespace quillmoor::test {

// Allocations counted since the program started.
int64_t allocationCount();

// The allocation with this count (0 = the next one) throws std::bad_alloc;
// the others succeed.
void failAllocationNumber(int64_t count);
// Every allocation of more than `bytes` throws std::bad_alloc, as on a
// machine without that much memory.
void failAllocationsAbove(size_t bytes);
void liftAllocationLimit();
// Allocations refused since the limit was set, and the largest of them.
int64_t refusedAllocations();
size_t largestRefusedAllocation();

// Sets a limit for its lifetime.
class AllocationLimit {
public:
    static AllocationLimit number(int64_t count);
    static AllocationLimit above(size_t bytes);
    ~AllocationLimit() { liftAllocationLimit(); }
    AllocationLimit(const AllocationLimit&) = delete;
    AllocationLimit& operator=(const AllocationLimit&) = delete;

private:
    AllocationLimit() = default;
};

}  // namespace quillmoor::test

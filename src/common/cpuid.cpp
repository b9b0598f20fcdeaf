// CPUID and XGETBV are the same compiler built-ins on both targets.
#include <cpuid.h>

#include "common/platform.h"

namespace quillmoor::platform {

CpuidResult cpuid(uint32_t leaf, uint32_t subleaf) {
    CpuidResult r;
    __cpuid_count(leaf, subleaf, r.eax, r.ebx, r.ecx, r.edx);
    return r;
}

uint64_t xgetbv(uint32_t index) {
    uint32_t lo = 0, hi = 0;
    __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(index));
    return (uint64_t(hi) << 32) | lo;
}

}  // namespace quillmoor::platform

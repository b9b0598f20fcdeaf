/*
 * Decodes CPUID and XGETBV results into a CpuFeatures record and answers from it which code may
 * run. detectCpuFeatures stores the processor's bits and the operating system's register support
 * separately; avx2Usable and featureList combine them. The overloads without a record use the one
 * that cpuFeatures detects once per process.
 */
#include "cpu/cpu_features.h"

#include <cstring>

#include "cpu/cpu_detection.h"

namespace quillmoor {

namespace {

bool bit(uint32_t value, int index) { return (value >> index) & 1u; }

constexpr uint64_t kYmmState = 0x06;  // SSE and AVX state
constexpr uint64_t kZmmState = 0xE6;  // plus opmask and both halves of the ZMM registers

}  // namespace

CpuFeatures detectCpuFeatures(CpuidFn cpuid, XgetbvFn xgetbv) {
    CpuFeatures f;
    // Leaf 0 reports the highest basic leaf. Leaves beyond it return unrelated data, so their
    // flags stay false.
    const uint32_t highestBasic = cpuid(0, 0).eax;
    if (highestBasic >= 1) {
        const platform::CpuidResult l1 = cpuid(1, 0);
        f.sse2 = bit(l1.edx, 26);
        f.ssse3 = bit(l1.ecx, 9);
        f.sse41 = bit(l1.ecx, 19);
        f.sse42 = bit(l1.ecx, 20);
        f.fma = bit(l1.ecx, 12);
        f.avx = bit(l1.ecx, 28);
        // Bit 27 is OSXSAVE; without it XGETBV raises an invalid-instruction fault.
        if (bit(l1.ecx, 27)) {
            const uint64_t xcr0 = xgetbv(0);
            // All mask bits must be set: an XCR0 of 0x07 contains 0x06, so YMM is usable, but not
            // all of 0xE6, so ZMM is not.
            f.osSavesYmm = (xcr0 & kYmmState) == kYmmState;
            f.osSavesZmm = (xcr0 & kZmmState) == kZmmState;
        }
    }
    if (highestBasic >= 7) {
        const platform::CpuidResult l7 = cpuid(7, 0);
        f.avx2 = bit(l7.ebx, 5);
        f.bmi2 = bit(l7.ebx, 8);
        f.avx512f = bit(l7.ebx, 16);
    }
    if (cpuid(0x80000000u, 0).eax >= 0x80000004u) {
        // Three leaves of 16 bytes fill 48 characters; the 49th stays zero, so the text ends even
        // when the processor uses all 48.
        char text[49] = {};
        for (uint32_t i = 0; i < 3; ++i) {
            const platform::CpuidResult r = cpuid(0x80000002u + i, 0);
            const uint32_t regs[4] = {r.eax, r.ebx, r.ecx, r.edx};
            std::memcpy(text + 16 * i, regs, sizeof regs);
        }
        const char* start = text;
        while (*start == ' ') ++start;
        f.brand = start;
    }
    return f;
}

const CpuFeatures& cpuFeatures() {
    static const CpuFeatures features = detectCpuFeatures(platform::cpuid, platform::xgetbv);
    return features;
}

bool avx2Usable(const CpuFeatures& f) { return f.avx2 && f.avx && f.osSavesYmm; }

bool avx2Usable() { return avx2Usable(cpuFeatures()); }

bool kernelUsable(int32_t id, bool avx2) { return avx2 || (id != 3 && id != 4); }

bool kernelUsable(int32_t id) { return kernelUsable(id, avx2Usable()); }

std::string featureList(const CpuFeatures& f) {
    const struct {
        const char* name;
        bool present;
    } entries[] = {
        {"SSE2", f.sse2},
        {"SSSE3", f.ssse3},
        {"SSE4.1", f.sse41},
        {"SSE4.2", f.sse42},
        {"AVX", f.avx && f.osSavesYmm},
        {"AVX2", f.avx2 && f.osSavesYmm},
        {"FMA", f.fma},
        {"BMI2", f.bmi2},
        {"AVX-512F", f.avx512f && f.osSavesZmm},
    };
    std::string list;
    for (const auto& e : entries) {
        if (!e.present) continue;
        if (!list.empty()) list += ' ';
        list += e.name;
    }
    return list;
}

}  // namespace quillmoor

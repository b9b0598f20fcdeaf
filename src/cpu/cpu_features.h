#pragma once
// What the processor offers and the operating system has enabled.
#include <cstdint>
#include <string>

namespace quillmoor {

struct CpuFeatures {
    bool sse2 = false;
    bool ssse3 = false;
    bool sse41 = false;
    bool sse42 = false;
    bool avx = false;
    bool fma = false;
    bool osSavesYmm = false;
    bool osSavesZmm = false;
    bool avx2 = false;
    bool bmi2 = false;
    bool avx512f = false;
    std::string brand;
};

// The process-wide record, detected on first use (thread-safe).
const CpuFeatures& cpuFeatures();
// The one test that decides whether AVX2 code may run.
bool avx2Usable(const CpuFeatures& features);
bool avx2Usable();
// Kernel ids 3 and 4 are the AVX2 ones in both kernel tables (bee step and
// palette expansion): false for them when AVX2 is not usable, true for every other id.
bool kernelUsable(int32_t id, bool avx2);
bool kernelUsable(int32_t id);
std::string featureList(const CpuFeatures& features);

}  // namespace quillmoor

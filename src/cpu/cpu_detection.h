#pragma once
// Feature detection over any source of CPUID and XGETBV results, so that the
// decoding can be checked against made-up processors.
#include <cstdint>

#include "common/platform.h"
#include "cpu/cpu_features.h"

namespace quillmoor {

using CpuidFn = platform::CpuidResult (*)(uint32_t leaf, uint32_t subleaf);
using XgetbvFn = uint64_t (*)(uint32_t index);

// Executes nothing but the two given queries; xgetbv only when CPUID reports OSXSAVE.
CpuFeatures detectCpuFeatures(CpuidFn cpuid, XgetbvFn xgetbv);

}  // namespace quillmoor

#pragma once
// Windows only: the processor half of the benchmark report, measured on
// this machine (seconds to minutes; a fifth of the time in quick mode).
#include "reports/cpu_benchmark.h"

namespace quillmoor {

CpuBenchmarkResults measureCpuBenchmark(bool quick, const ProgressCallback& progress);
// The measured sections as text, then the progress "Done.".
std::wstring cpuBenchmarkText(bool quick, const ProgressCallback& progress);

}  // namespace quillmoor

#pragma once
// Windows only: the processor half of the benchmark report, measured on
// this machine (seconds to minutes; a fifth of the time in quick mode).
#include "reports/benchmark_producer.h"

namespace quillmoor {

// Each section is added as soon as it is measured; then the status "Done.".
void runCpuBenchmark(bool quick, BenchmarkProgress& progress);

}  // namespace quillmoor

#pragma once
// The benchmark report: the processor part, then, unless left out, the
// presentation part appended to it.
#include <functional>
#include <string>

#include "reports/report_producer.h"

namespace quillmoor {

using BenchmarkPart = std::function<std::wstring(bool quick, const ProgressCallback& progress)>;

struct BenchmarkParts {
    BenchmarkPart cpu;
    BenchmarkPart presentation;
};

ReportProducer benchmarkProducer(BenchmarkParts parts, bool quick, bool cpuOnly);

}  // namespace quillmoor

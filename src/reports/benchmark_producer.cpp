#include "reports/benchmark_producer.h"

#include <utility>

namespace quillmoor {

ReportProducer benchmarkProducer(BenchmarkParts parts, bool quick, bool cpuOnly) {
    return [parts = std::move(parts), quick, cpuOnly](const ProgressCallback& progress) {
        std::wstring text = parts.cpu(quick, progress);
        if (cpuOnly) return text;
        if (progress) progress(L"Presentation (the screen shows the swarm for a few seconds)\u2026");
        text += parts.presentation(quick, progress);
        return text;
    };
}

}  // namespace quillmoor

#pragma once
// Windows only: the Benchmark and Diagnostics launch modes. Without /out: the
// report is produced in the report window (exit code 0); with /out: it is
// produced on the calling thread and written to the file, exit code 0 when
// written and 2 when not.
#include <string>

#include "reports/benchmark_producer.h"

namespace quillmoor {

struct ReportOptions {
    std::wstring outputPath;  // empty: the report window
};

struct BenchmarkOptions {
    ReportOptions report;
    bool quick = false;
    bool cpuOnly = false;
};

int runDiagnostics(const ReportOptions& options);
int runBenchmark(const BenchmarkOptions& options, const BenchmarkParts& parts);

// The two forms for any producer.
int runReport(const ReportOptions& options, const std::wstring& title, const ReportProducer& producer,
              const std::wstring& defaultFileName);

}  // namespace quillmoor

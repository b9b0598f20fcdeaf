#pragma once
// Windows only: the Benchmark and Diagnostics launch modes. Without /out: the
// report is produced in the report window (exit code 0); with /out: it is
// produced on the calling thread and written to the file, exit code 0 when
// written and 2 when not.
#include "app/command_line.h"
#include "reports/benchmark_producer.h"

namespace quillmoor {

int runDiagnostics(const CommandLine& commandLine);
int runBenchmark(const CommandLine& commandLine, const BenchmarkParts& parts);

// The two forms for any producer.
int runReport(const CommandLine& commandLine, const std::wstring& title, const ReportProducer& producer,
              const std::wstring& defaultFileName);

}  // namespace quillmoor

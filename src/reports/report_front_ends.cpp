#include "reports/report_front_ends.h"

#include "common/diagnostic_log.h"
#include "common/text_files.h"
#include "reports/diagnostics_report.h"
#include "reports/report_window.h"
#include "settings/settings_store.h"

namespace quillmoor {

int runReport(const CommandLine& commandLine, const std::wstring& title, const ReportProducer& producer,
              const std::wstring& defaultFileName) {
    if (commandLine.outputPath.empty()) {
        runReportWindow(nullptr, title, producer, defaultFileName);
        return 0;
    }
    // A report that could not be completed leaves no file behind.
    std::wstring text;
    try {
        text = producer(ProgressCallback{});
    } catch (...) {
        return 2;
    }
    return writeUtf8File(commandLine.outputPath, text) ? 0 : 2;
}

int runDiagnostics(const CommandLine& commandLine) {
    const ReportProducer producer = [](const ProgressCallback&) { return formatDiagnostics(collectDiagnostics()); };
    return runReport(commandLine, L"Quillmoor \u2014 Diagnostics", producer, L"Quillmoor-diagnostics.md");
}

int runBenchmark(const CommandLine& commandLine, const BenchmarkParts& parts) {
    startLog(loadSettings(false).DiagnosticLogging);
    return runReport(commandLine, L"Quillmoor \u2014 Benchmark",
                     benchmarkProducer(parts, commandLine.quick, commandLine.cpuOnly), L"Quillmoor-benchmark.md");
}

}  // namespace quillmoor

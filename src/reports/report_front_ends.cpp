#include "reports/report_front_ends.h"

#include <windows.h>

#include "common/diagnostic_log.h"
#include "common/error_output.h"
#include "common/text_files.h"
#include "reports/diagnostics_report.h"
#include "reports/report_window.h"
#include "settings/settings_store.h"

namespace quillmoor {

int runReport(const ReportOptions& options, const std::wstring& title, const ReportProducer& producer,
              const std::wstring& defaultFileName) {
    if (options.outputPath.empty()) {
        runReportWindow(nullptr, title, producer, defaultFileName);
        return 0;
    }
    // A report that could not be completed leaves no file behind. What the
    // producers throw is an allocation or a thread that could not be had.
    std::wstring text;
    try {
        text = producer(ProgressCallback{});
    } catch (...) {
        reportFileFailure(L"report", options.outputPath, ERROR_NOT_ENOUGH_MEMORY);
        return 2;
    }
    if (writeUtf8File(options.outputPath, text)) return 0;
    reportFileFailure(L"report", options.outputPath, GetLastError());
    return 2;
}

int runDiagnostics(const ReportOptions& options) {
    const ReportProducer producer = [](const ProgressCallback&) { return formatDiagnostics(collectDiagnostics()); };
    return runReport(options, L"Quillmoor \u2014 Diagnostics", producer, L"Quillmoor-diagnostics.md");
}

int runBenchmark(const BenchmarkOptions& options, const BenchmarkParts& parts) {
    startLog(loadSettings(false).DiagnosticLogging);
    return runReport(options.report, L"Quillmoor \u2014 Benchmark",
                     benchmarkProducer(parts, options.quick, options.cpuOnly), L"Quillmoor-benchmark.md");
}

}  // namespace quillmoor

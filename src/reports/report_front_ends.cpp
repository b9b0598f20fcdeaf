#include "reports/report_front_ends.h"

#include <windows.h>

#include "common/diagnostic_log.h"
#include "common/error_output.h"
#include "common/text_files.h"
#include "reports/diagnostics_report.h"
#include "reports/markdown_tables.h"
#include "reports/report_window.h"
#include "settings/settings_store.h"

namespace quillmoor {

namespace {

// Every table of the report, finished or not, aligned in one place.
ReportProducer withAlignedTables(const ReportProducer& producer) {
    return [producer](const ReportFeedback& feedback) {
        ReportFeedback aligned{feedback.status, {}};
        if (feedback.soFar)
            aligned.soFar = [&feedback](const std::wstring& text) { feedback.soFar(alignMarkdownTables(text)); };
        return alignMarkdownTables(producer(aligned));
    };
}

}  // namespace

int runReport(const ReportOptions& options, const std::wstring& title, const ReportProducer& producer,
              const std::wstring& defaultFileName) {
    const ReportProducer aligned = withAlignedTables(producer);
    if (options.outputPath.empty()) {
        runReportWindow(nullptr, title, aligned, defaultFileName);
        return 0;
    }
    // A report that could not be completed leaves no file behind. What the
    // producers throw is an allocation or a thread that could not be had.
    std::wstring text;
    try {
        text = aligned(ReportFeedback{});
    } catch (...) {
        reportFileFailure(L"report", options.outputPath, ERROR_NOT_ENOUGH_MEMORY);
        return 2;
    }
    if (writeUtf8File(options.outputPath, text)) return 0;
    reportFileFailure(L"report", options.outputPath, GetLastError());
    return 2;
}

int runDiagnostics(const ReportOptions& options) {
    const ReportProducer producer = [](const ReportFeedback&) { return formatDiagnostics(collectDiagnostics()); };
    return runReport(options, L"Quillmoor \u2014 Diagnostics", producer, L"Quillmoor-diagnostics.md");
}

int runBenchmark(const BenchmarkOptions& options, const BenchmarkParts& parts) {
    startLog(loadSettings(false).DiagnosticLogging);
    return runReport(options.report, L"Quillmoor \u2014 Benchmark",
                     benchmarkProducer(parts, options.quick, options.cpuOnly), L"Quillmoor-benchmark.md");
}

}  // namespace quillmoor

/*
 * Wraps the benchmark as a function to be run later: it calls the parts in order with one
 * BenchmarkProgress, which numbers the steps, gathers the sections and reports both through
 * whichever feedback callbacks are set.
 */
#include "reports/benchmark_producer.h"

#include <utility>

namespace quillmoor {

void BenchmarkProgress::beginStep(const std::wstring& text) {
    ++step_;
    stepStatus(text);
}

void BenchmarkProgress::stepStatus(const std::wstring& text) const {
    status(L"Step " + std::to_wstring(step_) + L" of " + std::to_wstring(steps_) + L": " + text);
}

void BenchmarkProgress::status(const std::wstring& text) const {
    if (feedback_.status) feedback_.status(text);
}

void BenchmarkProgress::addSection(const std::wstring& text) {
    text_ += text;
    // The callback gets the whole report so far, not just the new section.
    if (feedback_.soFar) feedback_.soFar(text_);
}

ReportProducer benchmarkProducer(BenchmarkParts parts, bool quick, bool cpuOnly) {
    return [parts = std::move(parts), quick, cpuOnly](const ReportFeedback& feedback) {
        // Steps count to 7, or to 6 with cpuOnly.
        BenchmarkProgress progress(feedback, cpuBenchmarkSteps + (cpuOnly ? 0 : 1));
        parts.cpu(quick, progress);
        if (!cpuOnly) {
            progress.beginStep(L"Presentation (the screen shows the swarm for a few seconds)\u2026");
            parts.presentation(quick, progress);
        }
        return progress.text();
    };
}

}  // namespace quillmoor

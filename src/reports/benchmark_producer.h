#pragma once
// The benchmark report: the processor part, then, unless left out, the
// presentation part appended to it.
#include <cstdint>
#include <functional>
#include <string>

#include "reports/report_producer.h"

namespace quillmoor {

// The benchmark's course as its window shows it: numbered steps in the
// status line, and each section in the text box as soon as it is complete.
class BenchmarkProgress {
public:
    BenchmarkProgress(const ReportFeedback& feedback, int32_t steps) : feedback_(feedback), steps_(steps) {}
    // The next step begins: "Step 3 of 7: " and the text.
    void beginStep(const std::wstring& text);
    // More about the current step, under its number.
    void stepStatus(const std::wstring& text) const;
    // A status outside the steps.
    void status(const std::wstring& text) const;
    // A complete section joins the report.
    void addSection(const std::wstring& text);
    const std::wstring& text() const { return text_; }

private:
    const ReportFeedback& feedback_;
    int32_t steps_;
    int32_t step_ = 0;
    std::wstring text_;
};

using BenchmarkPart = std::function<void(bool quick, BenchmarkProgress& progress)>;

struct BenchmarkParts {
    BenchmarkPart cpu;
    BenchmarkPart presentation;
};

// The steps each part begins; the presentation is one step.
inline constexpr int32_t cpuBenchmarkSteps = 6;

ReportProducer benchmarkProducer(BenchmarkParts parts, bool quick, bool cpuOnly);

}  // namespace quillmoor

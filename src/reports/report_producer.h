#pragma once
// A report is produced by one function that may tell how far it has come.
#include <functional>
#include <string>

namespace quillmoor {

// A text for the window; may be empty, so callers test it before calling.
using ProgressCallback = std::function<void(const std::wstring&)>;

// What a report tells its window while it runs.
struct ReportFeedback {
    ProgressCallback status;  // a one-line status
    ProgressCallback soFar;   // the finished sections so far, for the text box
};

// The whole report, every line ended by a line feed alone.
using ReportProducer = std::function<std::wstring(const ReportFeedback&)>;

}  // namespace quillmoor

#pragma once
// A report is produced by one function that may tell how far it has come.
#include <functional>
#include <string>

namespace quillmoor {

// A one-line status; may be empty, so callers test it before calling.
using ProgressCallback = std::function<void(const std::wstring&)>;
// The whole report, every line ended by a line feed alone.
using ReportProducer = std::function<std::wstring(const ProgressCallback&)>;

}  // namespace quillmoor

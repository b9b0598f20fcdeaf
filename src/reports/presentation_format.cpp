
/*
 * Turns the readings of a benchmark row into rates and the finished rows into section 8 of the
 * report. presentationRow does the arithmetic, formatPresentationRow writes one table row, and
 * formatPresentation sets the heading, the explanation and the closing paragraph around the table.
 * A rate or GPU time that was not measured is shown as "n/a", not as zero.
 */
#include "reports/presentation_benchmark.h"
#include "reports/report_text.h"

namespace quillmoor {

namespace {

std::wstring optionalFixed(const std::optional<double>& value, const char* pattern) {
    return value ? formatNumbers(pattern, *value) : std::wstring(L"n/a");
}

}  // namespace

PresentationRow presentationRow(const PresentationReadings& r) {
    PresentationRow row;
    row.backend = r.backend;
    row.bees = r.bees;
    row.stress = r.stress;
    row.presentMs = r.presentMs;
    row.gpuMs = r.gpuMs;
    // Without elapsed time both rates stay empty. The test also guards the unsigned subtraction
    // and the divisions below.
    if (r.millisecondsAfter > r.millisecondsBefore) {
        const double elapsed = double(r.millisecondsAfter - r.millisecondsBefore) / 1000.0;
        // With 180 frames in 3000 ms this is 180 / 3.0 = 60 frames per second. Processor time of
        // 1.5 s over the same span gives 50 %; several busy threads can take it above 100 %.
        row.framesPerSecond = double(r.framesAfter - r.framesBefore) / elapsed;
        row.cpuPercent = (r.cpuSecondsAfter - r.cpuSecondsBefore) / elapsed * 100.0;
    }
    return row;
}

std::wstring formatPresentationRow(const PresentationRow& row) {
    // The order of the cells must match the header row in formatPresentation. A GPU time of
    // exactly 0 counts as measured and prints "0.000".
    return L"| " + oneLine(row.backend) + L" | " + std::to_wstring(row.bees) + L" | " +
           (row.stress ? L"stress" : L"historical") + L" | " + optionalFixed(row.framesPerSecond, "%.1f") +
           formatNumbers(" | %.3f | ", row.presentMs) + (row.gpuMs >= 0.0 ? formatNumbers("%.3f", row.gpuMs) : L"n/a") + L" | " +
           optionalFixed(row.cpuPercent, "%.1f") + L" |\n";
}

std::wstring formatPresentation(const PresentationResults& r) {
    // With either of these outcomes nothing was measured, so the section ends before the monitor's
    // name and the table.
    if (r.outcome == PresentationResults::Outcome::NoMonitor) return L"\n## 8. Presentation\n\nNo monitor available.\n";
    if (r.outcome == PresentationResults::Outcome::NoWindow)
        return L"\n## 8. Presentation\n\nCould not create a window.\n";
    std::wstring text = L"\n## 8. Presentation on the real display\n\nMonitor: " + oneLine(r.monitor) +
                        L". Full-screen window, Adaptive mode, " + std::to_wstring(r.secondsPerRow) +
                        L" s per row. *Historical pacing* = 60 ticks/s with vsync (what the screensaver does); "
                        L"*stress* = 1000 ticks/s, vsync off (one present per tick, measures throughput). CPU = "
                        L"whole process, % of one logical processor. GPU = D3D11 timestamp queries.\n\n"
                        L"| Backend | Bees | Pacing | Frames/s | Present CPU ms | GPU ms | Process CPU % |\n"
                        L"|---|---:|---|---:|---:|---:|---:|\n";
    for (const PresentationRow& row : r.rows) text += formatPresentationRow(row);
    // Fills the first cell only but keeps all seven columns, so the row still belongs to the
    // table.
    if (r.aborted) text += L"| (aborted by a click) | | | | | | |\n";
    // The leading line feed leaves the blank line that ends the table.
    text += L"\nDirect3D presents through a flip-model swap chain with a frame latency of one, so it can never "
            L"exceed the display's refresh rate; in the stress rows its \"present CPU ms\" is mostly time spent "
            L"waiting for the next refresh, not work. GDI BitBlts without waiting (and without tear-free pacing), "
            L"which is why it reaches ~1000 frames/s there. Present CPU ms is an exponential moving average over "
            L"the run.\n";
    return text;
}

}  // namespace quillmoor

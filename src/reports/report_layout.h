#pragma once
// Where the report window's controls go: the text box fills the window above
// a row of status line and three buttons, right-aligned at the bottom.
#include <array>
#include <cstdint>

namespace quillmoor {

struct ControlRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;

    bool operator==(const ControlRect&) const = default;
};

// The dialog-unit measures in pixels: the margin (7 horizontal units), the
// button height (14 vertical) and the button width (50 horizontal).
struct ReportMeasures {
    int32_t margin = 0;
    int32_t buttonHeight = 0;
    int32_t buttonWidth = 0;
};

enum ReportControl { reportText, reportStatus, reportCopy, reportSave, reportClose, reportControlCount };

std::array<ControlRect, reportControlCount> layoutReport(int32_t clientWidth, int32_t clientHeight,
                                                         const ReportMeasures& measures);

struct TrackingSize {
    int32_t width = 0;
    int32_t height = 0;
};
// 500 x 300 pixels at 96 DPI, in proportion at other DPIs, so that the row of
// status and buttons still fits.
TrackingSize reportMinimumSize(uint32_t dpi);

}  // namespace quillmoor

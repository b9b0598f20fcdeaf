/*
 * Pure pixel arithmetic: the button row is placed up from the bottom edge and leftwards from the
 * right, and text and status take what remains.
 */
#include "reports/report_layout.h"

namespace quillmoor {

std::array<ControlRect, reportControlCount> layoutReport(int32_t clientWidth, int32_t clientHeight,
                                                         const ReportMeasures& measures) {
    const int32_t m = measures.margin, h = measures.buttonHeight, w = measures.buttonWidth;
    const int32_t W = clientWidth, rowTop = clientHeight - h - m;
    std::array<ControlRect, reportControlCount> rects;
    // With m 10, h 20 and a client 300 high, rowTop is 270 and the box ends at 260, one margin
    // above the row.
    rects[reportText] = {m, m, W - 2 * m, rowTop - 2 * m};
    rects[reportStatus] = {m, rowTop + h / 4, W - 6 * m - 3 * w, h};
    rects[reportCopy] = {W - 3 * w - 3 * m, rowTop, w, h};
    rects[reportSave] = {W - 2 * w - 2 * m, rowTop, w, h};
    rects[reportClose] = {W - w - m, rowTop, w, h};
    return rects;
}

TrackingSize reportMinimumSize(uint32_t dpi) {
    // Rounded to the nearest pixel, as MulDiv does.
    const auto scaled = [dpi](int64_t pixels) { return int32_t((pixels * dpi + 48) / 96); };
    return {scaled(500), scaled(300)};
}

}  // namespace quillmoor

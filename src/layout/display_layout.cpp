/*
 * Fits a logical image into a client area at a whole scale, centres it, and maps client pixels
 * back onto it. computeLayout takes either a fixed historical size or one derived from the window
 * and the DPI, and clientToLogical undoes the same scale and offsets. Neither keeps state, so a
 * layout holds only for the client size, DPI and settings it was computed from.
 */
#include "layout/display_layout.h"

#include <algorithm>

#include "settings/historical_size.h"

namespace quillmoor {

namespace {

struct Size {
    int32_t width, height;
};

// Tried in this order when the configured historical size does not fit.
constexpr Size standardSizes[] = {
    {1280, 1024}, {historicalWidth, historicalHeight}, {1024, 768}, {800, 600}, {640, 480}};
constexpr int32_t maxLogicalSide = 16384;

Size historicalTarget(const Settings& settings, int32_t clientWidth, int32_t clientHeight) {
    Size target{settings.HistoricalWidth > 0 ? settings.HistoricalWidth : historicalWidth,
                settings.HistoricalHeight > 0 ? settings.HistoricalHeight : historicalHeight};
    if (target.width <= clientWidth && target.height <= clientHeight) return target;
    for (Size s : standardSizes) {
        if (s.width <= clientWidth && s.height <= clientHeight) return s;
    }
    // Smaller than every standard size: the client area itself becomes the target, so the fit
    // below is 1 and the divisor is never zero.
    return {clientWidth, clientHeight};
}

}  // namespace

DisplayLayout computeLayout(int32_t clientWidth, int32_t clientHeight, int32_t dpi, bool preview,
                            const Settings& settings) {
    DisplayLayout layout;
    layout.clientWidth = std::max(clientWidth, 1);
    layout.clientHeight = std::max(clientHeight, 1);
    const int32_t w = layout.clientWidth, h = layout.clientHeight;

    if (settings.DisplayMode == 1 && !preview) {
        layout.historical = true;
        const Size target = historicalTarget(settings, w, h);
        const int32_t fit = std::max(1, std::min(h / target.height, w / target.width));
        // PixelScale can only lower the fit. A 1920x1200 client with a 640x480 target fits min(2,
        // 3) = 2, and a PixelScale of 5 leaves it at 2.
        layout.scale = settings.PixelScale > 0 ? std::min(fit, settings.PixelScale) : fit;
        layout.logicalWidth = target.width;
        layout.logicalHeight = target.height;
    } else {
        int32_t wanted = 1;
        // The nearest whole scale of the DPI, rounded in 64 bits: near the
        // top of the int32 range the rounding term would overflow.
        const int32_t fromDpi = int32_t((int64_t(std::max(dpi, 1)) + 48) / 96);
        // At 144 DPI (144 + 48) / 96 gives 2, at 120 DPI it gives 1.
        if (!preview) wanted = settings.PixelScale > 0 ? settings.PixelScale : std::max(1, fromDpi);
        layout.scale = std::min({wanted, w, h});
        layout.logicalWidth = std::max(1, std::min(w / layout.scale, maxLogicalSide));
        layout.logicalHeight = std::max(1, std::min(h / layout.scale, maxLogicalSide));
    }
    layout.offsetX = (w - layout.scale * layout.logicalWidth) / 2;
    layout.offsetY = (h - layout.scale * layout.logicalHeight) / 2;
    return layout;
}

std::optional<LogicalPoint> clientToLogical(const DisplayLayout& layout, int32_t x, int32_t y) {
    // Tested before the division, which truncates toward zero: -1 / 2 would be 0 and hit the first
    // pixel.
    if (x < layout.offsetX || y < layout.offsetY) return std::nullopt;
    const int32_t scale = std::max(layout.scale, 1);
    const int32_t lx = (x - layout.offsetX) / scale, ly = (y - layout.offsetY) / scale;
    if (lx >= layout.logicalWidth || ly >= layout.logicalHeight) return std::nullopt;
    return LogicalPoint{int16_t(lx), int16_t(ly)};
}

}  // namespace quillmoor

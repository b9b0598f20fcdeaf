/*
 * Lays one logical world over the bounding box of several monitors and works out which part each
 * of them shows. computeSpanWorld settles the scale first, then the world's size, and then derives
 * every part from those two through partOf. spanEngineSettings prepares settings under which the
 * engine adds no scale of its own.
 */
#include "layout/span_world.h"

#include <algorithm>

namespace quillmoor {

namespace {

constexpr int32_t maxWorldSide = 16384;

// Rounds up, for a >= 0 and b > 0: 1921 / 2 gives 961.
int32_t ceilDiv(int64_t a, int32_t b) { return int32_t((a + b - 1) / b); }

// Needs at least one monitor, which computeSpanWorld checks first.
ScreenRect boundingBox(const std::vector<SpanMonitor>& monitors) {
    ScreenRect box = monitors.front().rect;
    for (const SpanMonitor& m : monitors) {
        box.left = std::min(box.left, m.rect.left);
        box.top = std::min(box.top, m.rect.top);
        box.right = std::max(box.right, m.rect.right);
        box.bottom = std::max(box.bottom, m.rect.bottom);
    }
    return box;
}

SpanPart partOf(const SpanWorld& world, const ScreenRect& monitor) {
    const int32_t s = world.scale;
    // Distances from the world's corner: never negative, so the divisions floor.
    const int64_t dx = int64_t(monitor.left) - world.bounds.left, dy = int64_t(monitor.top) - world.bounds.top;
    SpanPart part;
    // At scale 2 a monitor 1921 pixels right of the corner gets x0 = 960 and screenX = 1920 - 1921
    // = -1: the monitors on both sides of the edge show world pixel 960.
    part.source.x0 = int32_t(dx / s);
    part.source.y0 = int32_t(dy / s);
    // The world's size is rounded down but this end up, so it needs the cap: a box 3841 wide at
    // scale 2 has 1920 world pixels, not 1921.
    part.source.x1 = std::min(world.width, ceilDiv(int64_t(monitor.right) - world.bounds.left, s));
    part.source.y1 = std::min(world.height, ceilDiv(int64_t(monitor.bottom) - world.bounds.top, s));
    part.screenX = int32_t(int64_t(s) * part.source.x0 - dx);
    part.screenY = int32_t(int64_t(s) * part.source.y0 - dy);
    part.layout.clientWidth = std::max(monitor.width(), 1);
    part.layout.clientHeight = std::max(monitor.height(), 1);
    part.layout.logicalWidth = world.width;
    part.layout.logicalHeight = world.height;
    part.layout.scale = s;
    part.layout.offsetX = int32_t(-dx);
    part.layout.offsetY = int32_t(-dy);
    part.layout.historical = false;
    return part;
}

}  // namespace

std::optional<SpanWorld> computeSpanWorld(const std::vector<SpanMonitor>& monitors, const Settings& settings) {
    if (monitors.empty()) return std::nullopt;
    SpanWorld world;
    world.bounds = boundingBox(monitors);
    // A historical size centred in a desktop-sized world would be a small
    // picture on one monitor: the span always takes the Adaptive scale.
    Settings adaptive = settings;
    adaptive.DisplayMode = 0;
    const SpanMonitor& primary = monitors.front();
    int32_t scale = computeLayout(primary.rect.width(), primary.rect.height(), int32_t(primary.dpi), false, adaptive).scale;
    const int64_t boxWidth = std::max<int64_t>(world.bounds.width(), 1);
    const int64_t boxHeight = std::max<int64_t>(world.bounds.height(), 1);
    // A box 40000 wide starting at scale 1 goes through 40000 and 20000 and stops at scale 3 with
    // 13333.
    while (boxWidth / scale > maxWorldSide || boxHeight / scale > maxWorldSide) {
        if (++scale > maxSpanScale) return std::nullopt;
    }
    world.scale = scale;
    world.width = int32_t(std::max<int64_t>(boxWidth / scale, 1));
    world.height = int32_t(std::max<int64_t>(boxHeight / scale, 1));
    // Comes last, because partOf reads the scale, size and bounds set above.
    for (const SpanMonitor& m : monitors) world.parts.push_back(partOf(world, m.rect));
    return world;
}

Settings spanEngineSettings(const Settings& settings) {
    Settings s = settings;
    s.DisplayMode = 0;
    s.PixelScale = 1;
    return s;
}

}  // namespace quillmoor

#pragma once
// One swarm world behind all monitors: the bounding box of the desktop in
// logical pixels at one scale, and for each monitor the part of that world
// its window shows. World pixel (x, y) covers the screen square that starts at
// (bounds.left + scale·x, bounds.top + scale·y), so a line that crosses a bezel
// goes on without a jump.
#include <cstdint>
#include <optional>
#include <vector>

#include "layout/display_layout.h"
#include "settings/settings.h"

namespace quillmoor {

// Virtual-screen pixels, half-open.
struct ScreenRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    int32_t width() const { return right - left; }
    int32_t height() const { return bottom - top; }
    bool operator==(const ScreenRect&) const = default;
};

struct SpanMonitor {
    ScreenRect rect;
    uint32_t dpi = 96;
};

// World pixels, half-open; empty when x0 >= x1 or y0 >= y1.
struct WorldRect {
    int32_t x0 = 0;
    int32_t y0 = 0;
    int32_t x1 = 0;
    int32_t y1 = 0;

    bool empty() const { return x0 >= x1 || y0 >= y1; }
    bool operator==(const WorldRect&) const = default;
};

struct SpanPart {
    WorldRect source;  // the world pixels at least partly on the monitor
    int32_t screenX = 0;  // where the source's first pixel starts on the monitor:
    int32_t screenY = 0;  // 0, or negative when the monitor's edge cuts that pixel
    // How the monitor's window shows the world: its offsets are the client
    // position of world pixel (0, 0), which for all but the top-left monitor
    // lies off the window.
    DisplayLayout layout;
};

struct SpanWorld {
    ScreenRect bounds;  // of all monitors, gaps included
    int32_t scale = 1;
    int32_t width = 1;  // logical pixels
    int32_t height = 1;
    std::vector<SpanPart> parts;  // in the order of the monitors given
};

inline constexpr int32_t maxSpanScale = 16;

// The monitors in the saver's order, the first one (the primary) giving the
// scale as its Adaptive layout would, also in Historical mode. The scale rises
// while the world would be wider or taller than the logical limit; nothing
// when no monitor is given or even maxSpanScale does not fit.
std::optional<SpanWorld> computeSpanWorld(const std::vector<SpanMonitor>& monitors, const Settings& settings);

// The settings a world's engine is configured with, at the world's logical
// size as its client size and 96 DPI: one logical pixel per client pixel.
Settings spanEngineSettings(const Settings& settings);

}  // namespace quillmoor

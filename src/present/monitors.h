#pragma once
// The monitors of the desktop in a fixed, numbered order, their one-line
// descriptions and the choice of the monitors the full-screen saver animates.
// Ordering, choice and description work on plain records; only the
// enumeration itself asks the system (monitors_win.h).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "layout/span_world.h"
#include "settings/settings.h"

namespace quillmoor {

struct MonitorRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    bool operator==(const MonitorRect&) const = default;
};

struct MonitorInfo {
    void* handle = nullptr;  // HMONITOR
    MonitorRect rect;        // virtual-screen pixels
    bool primary = false;
    uint32_t effectiveDpi = 96;
    uint32_t rawDpi = 0;
    int32_t refreshHz = 0;        // 0 when unknown
    std::wstring deviceName;      // such as \\.\DISPLAY1
    std::wstring friendlyName;    // empty when the display configuration does not know it
    uint64_t index = 0;           // position in the sorted list

    int32_t width() const { return rect.right - rect.left; }
    int32_t height() const { return rect.bottom - rect.top; }
};

// Whether a refresh rate as the system reports it is a rate: 0 and 1 stand
// for the hardware's default.
constexpr bool refreshRateKnown(int64_t hz) { return hz > 1 && hz <= INT32_MAX; }

// Primaries first, then by left edge, then by top edge; equal records keep
// their order. Sets every index to its position.
void sortMonitors(std::vector<MonitorInfo>& monitors);
// For example "1: Office Display — 3840 × 2160 @ 60 Hz, 150 % (primary)".
std::wstring describeMonitor(const MonitorInfo& monitor);
// The monitors the saver animates under MonitorMode and SelectedMonitor.
std::vector<MonitorInfo> selectMonitors(const Settings& settings, const std::vector<MonitorInfo>& monitors);

// MonitorMode 3: one swarm across all monitors.
inline constexpr int32_t spanMonitorMode = 3;
// The world behind these monitors (in their sorted order), or nothing
// when there is none or the desktop is too large for one.
std::optional<SpanWorld> spanWorldOf(const std::vector<MonitorInfo>& monitors, const Settings& settings);

}  // namespace quillmoor

/*
 * Turns monitor records into a numbered order, a label, the choice to animate and the input of the
 * span computation, without asking the system. sortMonitors has to run first: the label prints the
 * index it sets, and selection goes by list position.
 */
#include "present/monitors.h"

#include <algorithm>

namespace quillmoor {

void sortMonitors(std::vector<MonitorInfo>& monitors) {
    std::stable_sort(monitors.begin(), monitors.end(), [](const MonitorInfo& a, const MonitorInfo& b) {
        if (a.primary != b.primary) return a.primary;
        // Compared only between equals in primary, so a primary at left 0 still precedes a monitor
        // at -1920, which comes before one at 2560.
        if (a.rect.left != b.rect.left) return a.rect.left < b.rect.left;
        return a.rect.top < b.rect.top;
    });
    for (size_t i = 0; i < monitors.size(); ++i) monitors[i].index = i;
}

std::wstring describeMonitor(const MonitorInfo& monitor) {
    std::wstring text = std::to_wstring(monitor.index + 1) + L": ";
    text += monitor.friendlyName.empty() ? monitor.deviceName : monitor.friendlyName;
    text += L" \u2014 " + std::to_wstring(monitor.width()) + L" \u00D7 " + std::to_wstring(monitor.height());
    if (refreshRateKnown(monitor.refreshHz)) text += L" @ " + std::to_wstring(monitor.refreshHz) + L" Hz";
    // Whole percent, rounded down: 144 dpi gives 14400 / 96 = 150.
    text += L", " + std::to_wstring(monitor.effectiveDpi * 100u / 96u) + L" %";
    if (monitor.primary) text += L" (primary)";
    return text;
}

std::vector<MonitorInfo> selectMonitors(const Settings& settings, const std::vector<MonitorInfo>& monitors) {
    if (monitors.empty()) return {};
    switch (settings.MonitorMode) {
        case 1:
            return {monitors.front()};
        case 2: {
            const int32_t selected = settings.SelectedMonitor;
            // Counts from 0 while labels count from 1, so 1 selects the monitor labelled 2.
            const bool inRange = selected >= 0 && uint64_t(selected) < monitors.size();
            return {inRange ? monitors[size_t(selected)] : monitors.front()};
        }
        // Mode 3 lands here too, as do unknown values.
        default:
            return monitors;
    }
}

std::optional<SpanWorld> spanWorldOf(const std::vector<MonitorInfo>& monitors, const Settings& settings) {
    std::vector<SpanMonitor> spans;
    for (const MonitorInfo& m : monitors)
        spans.push_back({{m.rect.left, m.rect.top, m.rect.right, m.rect.bottom}, m.effectiveDpi});
    return computeSpanWorld(spans, settings);
}

}  // namespace quillmoor

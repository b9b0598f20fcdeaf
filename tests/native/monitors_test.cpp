/*
 * Builds lists of monitors in the order a system might report them and takes each through
 * sortMonitors, describeMonitor and selectMonitors. Sorting comes first, because it sets the index
 * that the description prints and that the selection counts by. Every case holds the expected
 * outcome of all three steps, with device names standing for the monitors.
 */
#include "present/monitors.h"

#include <gtest/gtest.h>

namespace quillmoor {
namespace {

// A monitor as the system enumerates it: name, position, size, flags.
MonitorInfo monitor(const wchar_t* device, int32_t left, int32_t top, int32_t width, int32_t height, bool primary,
                    uint32_t dpi = 96, int32_t hz = 60, const wchar_t* friendly = L"") {
    MonitorInfo m;
    // The rectangle holds edges, not a size: a width of 1920 at left -1920 ends at 0, just where a
    // primary at the origin begins.
    m.rect = {left, top, left + width, top + height};
    m.primary = primary;
    m.effectiveDpi = dpi;
    m.refreshHz = hz;
    m.deviceName = device;
    m.friendlyName = friendly;
    m.index = 99;  // sorting must set it
    return m;
}

struct MonitorCase {
    const char* name;
    std::vector<MonitorInfo> enumerated;
    // Mode 0 keeps all monitors, 1 the primary, and 2 the one at selectedMonitor, a zero-based
    // place in the sorted list. An index outside the list falls back to the primary, and the
    // unknown mode 7 acts like 0.
    int32_t monitorMode, selectedMonitor;
    // The primary comes first wherever it stands, the others follow by left edge and then by top
    // edge. Full ties keep the enumerated order, so the sort has to be stable: high stays before
    // twin.
    std::vector<std::wstring> order;        // device names after sorting
    std::vector<std::wstring> chosen;       // device names selectMonitors keeps
    // The number is the index plus one, and the device name stands in for an empty friendly name.
    // The scale is the DPI over 96 in whole per cent, cut and not rounded: 95 gives 98.96 and so
    // 98 %, 97 gives 101 %. Rates of 0 and 1 leave out the Hz part.
    std::vector<std::wstring> descriptions; // of the sorted list
};

// Names are enough to compare lists, since no case uses a device name twice.
std::vector<std::wstring> devices(const std::vector<MonitorInfo>& monitors) {
    std::vector<std::wstring> names;
    for (const MonitorInfo& m : monitors) names.push_back(m.deviceName);
    return names;
}

TEST(Monitors, OrderSelectionAndDescription) {
    const MonitorCase cases[] = {
        {"primary at 0, second at -1920",
         {monitor(L"B", -1920, 0, 1920, 1080, false), monitor(L"A", 0, 0, 2560, 1440, true)},
         0, 0, {L"A", L"B"}, {L"A", L"B"},
         {L"1: A \u2014 2560 \u00D7 1440 @ 60 Hz, 100 % (primary)", L"2: B \u2014 1920 \u00D7 1080 @ 60 Hz, 100 %"}},
        {"primary in the middle of three",
         {monitor(L"R", 2560, 0, 1920, 1080, false), monitor(L"M", 0, 0, 2560, 1440, true),
          monitor(L"L", -2560, 0, 2560, 1440, false)},
         1, 0, {L"M", L"L", L"R"}, {L"M"},
         {L"1: M \u2014 2560 \u00D7 1440 @ 60 Hz, 100 % (primary)", L"2: L \u2014 2560 \u00D7 1440 @ 60 Hz, 100 %",
          L"3: R \u2014 1920 \u00D7 1080 @ 60 Hz, 100 %"}},
        {"top edge breaks a tie of left edges, equal ones keep their order",
         {monitor(L"low", 1920, 1080, 800, 600, false), monitor(L"high", 1920, 0, 800, 600, false),
          monitor(L"twin", 1920, 0, 800, 600, false), monitor(L"P", 0, 0, 1920, 1080, true)},
         2, 3, {L"P", L"high", L"twin", L"low"}, {L"low"},
         {L"1: P \u2014 1920 \u00D7 1080 @ 60 Hz, 100 % (primary)", L"2: high \u2014 800 \u00D7 600 @ 60 Hz, 100 %",
          L"3: twin \u2014 800 \u00D7 600 @ 60 Hz, 100 %", L"4: low \u2014 800 \u00D7 600 @ 60 Hz, 100 %"}},
        {"selected monitor 5 of two falls back to the primary",
         {monitor(L"\\\\.\\DISPLAY2", 1920, 0, 1280, 1024, false, 120, 0),
          monitor(L"\\\\.\\DISPLAY1", 0, 0, 1920, 1080, true, 120, 60)},
         2, 5, {L"\\\\.\\DISPLAY1", L"\\\\.\\DISPLAY2"}, {L"\\\\.\\DISPLAY1"},
         {L"1: \\\\.\\DISPLAY1 \u2014 1920 \u00D7 1080 @ 60 Hz, 125 % (primary)",
          L"2: \\\\.\\DISPLAY2 \u2014 1280 \u00D7 1024, 125 %"}},
        {"negative selected monitor falls back to the primary",
         {monitor(L"A", 0, 0, 100, 100, true), monitor(L"B", 100, 0, 100, 100, false)},
         2, -1, {L"A", L"B"}, {L"A"},
         {L"1: A \u2014 100 \u00D7 100 @ 60 Hz, 100 % (primary)", L"2: B \u2014 100 \u00D7 100 @ 60 Hz, 100 %"}},
        {"selected monitor 1 is the second",
         {monitor(L"A", 0, 0, 100, 100, true, 168, 75, L"Office Display"), monitor(L"B", 100, 0, 100, 100, false, 144)},
         2, 1, {L"A", L"B"}, {L"B"},
         {L"1: Office Display \u2014 100 \u00D7 100 @ 75 Hz, 175 % (primary)",
          L"2: B \u2014 100 \u00D7 100 @ 60 Hz, 150 %"}},
        {"mode 7 animates every monitor",
         {monitor(L"A", 0, 0, 3840, 2160, true, 144, 60, L"Office Display")},
         7, 0, {L"A"}, {L"A"},
         {L"1: Office Display \u2014 3840 \u00D7 2160 @ 60 Hz, 150 % (primary)"}},
        {"rates of 0 and 1 are the hardware's default: no rate",
         {monitor(L"A", 0, 0, 100, 100, true, 96, 1), monitor(L"B", 100, 0, 100, 100, false, 96, 0),
          monitor(L"C", 200, 0, 100, 100, false, 96, 2)},
         0, 0, {L"A", L"B", L"C"}, {L"A", L"B", L"C"},
         {L"1: A \u2014 100 \u00D7 100, 100 % (primary)", L"2: B \u2014 100 \u00D7 100, 100 %",
          L"3: C \u2014 100 \u00D7 100 @ 2 Hz, 100 %"}},
        {"no monitor", {}, 1, 0, {}, {}, {}},
        {"no primary among them: by position only",
         {monitor(L"B", 10, 0, 100, 100, false, 97), monitor(L"A", -10, 0, 100, 100, false, 95)},
         0, 0, {L"A", L"B"}, {L"A", L"B"},
         {L"1: A \u2014 100 \u00D7 100 @ 60 Hz, 98 %", L"2: B \u2014 100 \u00D7 100 @ 60 Hz, 101 %"}},
    };
    for (const MonitorCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy, because sorting works in place and the cases are const.
        std::vector<MonitorInfo> monitors = c.enumerated;
        sortMonitors(monitors);
        EXPECT_EQ(devices(monitors), c.order);
        std::vector<std::wstring> descriptions;
        for (size_t i = 0; i < monitors.size(); ++i) {
            // Every monitor starts with index 99, so a place that sorting leaves unset shows up
            // here.
            EXPECT_EQ(monitors[i].index, i);
            descriptions.push_back(describeMonitor(monitors[i]));
        }
        EXPECT_EQ(descriptions, c.descriptions);

        Settings settings;
        settings.MonitorMode = c.monitorMode;
        settings.SelectedMonitor = c.selectedMonitor;
        // Takes the sorted list, as SelectedMonitor counts in that order. An empty list gives an
        // empty choice, even in mode 1, which asks for the primary.
        const std::vector<MonitorInfo> chosen = selectMonitors(settings, monitors);
        EXPECT_EQ(devices(chosen), c.chosen);
        // Copies keep their position in the full list.
        for (const MonitorInfo& m : chosen) EXPECT_EQ(monitors[m.index].deviceName, m.deviceName);
    }
}

}  // namespace
}  // namespace quillmoor

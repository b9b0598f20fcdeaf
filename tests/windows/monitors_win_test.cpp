/*
 * Compares the monitor list and descriptions with what Windows itself reports for the live
 * desktop. One test takes its expected values from system metrics, MonitorFromPoint and a
 * separately built map of display names; the others check name lookups that must fail and the
 * exact values of one known layout. The results depend on the machine, and the first two tests
 * fail where no monitor is attached.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <map>

#include "present/monitors_win.h"

namespace quillmoor {
namespace {

// GDI device name to monitor name, straight from the active display paths.
std::map<std::wstring, std::wstring> displayConfigNames() {
    std::map<std::wstring, std::wstring> names;
    UINT32 pathCount = 0, modeCount = 0;
    if (GetDisplayConfigBufferSizes(QDC_ONLY_ACTIVE_PATHS, &pathCount, &modeCount) != ERROR_SUCCESS) return names;
    std::vector<DISPLAYCONFIG_PATH_INFO> paths(pathCount);
    std::vector<DISPLAYCONFIG_MODE_INFO> modes(modeCount);
    // The call rewrites pathCount with the number of entries it filled, so the loop below is
    // bounded by that and not by paths.size().
    if (QueryDisplayConfig(QDC_ONLY_ACTIVE_PATHS, &pathCount, paths.data(), &modeCount, modes.data(), nullptr) !=
        ERROR_SUCCESS)
        return names;
    for (UINT32 i = 0; i < pathCount; ++i) {
        DISPLAYCONFIG_SOURCE_DEVICE_NAME source{};
        // The header tells DisplayConfigGetDeviceInfo which structure follows it: type, full size,
        // then the adapter and id to look up.
        source.header = {DISPLAYCONFIG_DEVICE_INFO_GET_SOURCE_NAME, sizeof(source), paths[i].sourceInfo.adapterId,
                         paths[i].sourceInfo.id};
        DISPLAYCONFIG_TARGET_DEVICE_NAME target{};
        target.header = {DISPLAYCONFIG_DEVICE_INFO_GET_TARGET_NAME, sizeof(target), paths[i].targetInfo.adapterId,
                         paths[i].targetInfo.id};
        // A source cloned to two targets appears in two paths; emplace keeps the name from the
        // first.
        if (DisplayConfigGetDeviceInfo(&source.header) == ERROR_SUCCESS &&
            DisplayConfigGetDeviceInfo(&target.header) == ERROR_SUCCESS)
            names.emplace(source.viewGdiDeviceName, target.monitorFriendlyDeviceName);
    }
    return names;
}

TEST(MonitorsWin, EnumerationAgreesWithTheSystem) {
    const std::vector<MonitorInfo> monitors = enumerateMonitors();
    // Fatal, like the check after it, because monitors[0] is read next.
    ASSERT_EQ(monitors.size(), size_t(GetSystemMetrics(SM_CMONITORS)));
    ASSERT_FALSE(monitors.empty());
    EXPECT_TRUE(monitors[0].primary);
    // Windows puts the primary monitor's top left corner at the origin of the virtual screen.
    EXPECT_EQ(monitors[0].rect, (MonitorRect{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}));

    const auto names = displayConfigNames();
    for (size_t i = 0; i < monitors.size(); ++i) {
        const MonitorInfo& m = monitors[i];
        SCOPED_TRACE(describeMonitor(m).c_str());
        EXPECT_EQ(m.index, i);
        // The left and top edges belong to a rectangle, so this corner lies on the monitor itself.
        EXPECT_EQ(MonitorFromPoint({m.rect.left, m.rect.top}, MONITOR_DEFAULTTONULL), m.handle);
        const auto name = names.find(m.deviceName);
        // Must stop here on a miss, since name->second is read below.
        ASSERT_NE(name, names.end());
        EXPECT_FALSE(m.friendlyName.empty());
        EXPECT_EQ(m.friendlyName, name->second);
        EXPECT_EQ(friendlyMonitorName(m.deviceName), name->second);
        EXPECT_EQ(m.effectiveDpi, GetDpiForSystem());
    }
}

TEST(MonitorsWin, UnknownOrDifferentlyCasedDeviceHasNoName) {
    EXPECT_EQ(friendlyMonitorName(L"\\\\.\\DISPLAY99"), L"");
    EXPECT_EQ(friendlyMonitorName(L""), L"");
    const std::vector<MonitorInfo> monitors = enumerateMonitors();
    ASSERT_FALSE(monitors.empty());
    std::wstring lower = monitors[0].deviceName;
    for (wchar_t& c : lower) c = wchar_t(towlower(c));
    // Without a capital in the name, the lookup below would use the unchanged name and prove
    // nothing.
    ASSERT_NE(lower, monitors[0].deviceName);
    EXPECT_EQ(friendlyMonitorName(lower), L"");
}

// The two-monitor virtual display of the end-to-end tests: 1920 x 1080 and
// 1280 x 1024 to its right. Skipped on any other display.
TEST(MonitorsWin, TwoMonitorTestDisplay) {
    const std::vector<MonitorInfo> monitors = enumerateMonitors();
    if (monitors.size() != 2) GTEST_SKIP() << "needs the two-monitor test display";
    EXPECT_EQ(monitors[0].rect, (MonitorRect{0, 0, 1920, 1080}));
    // The right edge is exclusive: 1920 + 1280 = 3200.
    EXPECT_EQ(monitors[1].rect, (MonitorRect{1920, 0, 3200, 1024}));
    EXPECT_FALSE(monitors[1].primary);
    EXPECT_EQ(monitors[0].refreshHz, 60);
    EXPECT_EQ(monitors[1].refreshHz, 0);  // what the system reports for a second monitor
    EXPECT_NE(monitors[0].friendlyName, monitors[1].friendlyName);
    // Whole-number division: 96 DPI gives 100, 120 gives 125.
    const std::wstring percent = std::to_wstring(GetDpiForSystem() * 100 / 96);
    EXPECT_EQ(describeMonitor(monitors[0]),
              L"1: " + monitors[0].friendlyName + L" \u2014 1920 \u00D7 1080 @ 60 Hz, " + percent + L" % (primary)");
    // With a refresh rate of 0 the text has no "@ Hz" part.
    EXPECT_EQ(describeMonitor(monitors[1]), L"2: " + monitors[1].friendlyName + L" \u2014 1280 \u00D7 1024, " + percent + L" %");
}

}  // namespace
}  // namespace quillmoor

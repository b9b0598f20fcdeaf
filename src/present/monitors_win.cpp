/*
 * Asks Windows for the desktop's monitors and fills a record for each. EnumDisplayMonitors runs
 * appendMonitor before it returns, handing it the vector's address, and the callback finds the
 * friendly name through the GDI device name. Indices are valid only after the sort that follows
 * the enumeration.
 */
#include <windows.h>
#include <shellscalingapi.h>

#include "present/monitors_win.h"

namespace quillmoor {

namespace {

BOOL CALLBACK appendMonitor(HMONITOR handle, HDC, LPRECT, LPARAM context) {
    auto& monitors = *reinterpret_cast<std::vector<MonitorInfo>*>(context);
    MONITORINFOEXW info{};
    // This size tells GetMonitorInfoW that the structure is the extended one, with room for
    // szDevice.
    info.cbSize = sizeof(info);
    // TRUE continues the enumeration, so an unreadable monitor is left out without losing those
    // after it.
    if (!GetMonitorInfoW(handle, &info)) return TRUE;

    MonitorInfo monitor;
    monitor.handle = handle;
    monitor.rect = {info.rcMonitor.left, info.rcMonitor.top, info.rcMonitor.right, info.rcMonitor.bottom};
    monitor.primary = (info.dwFlags & MONITORINFOF_PRIMARY) != 0;
    monitor.deviceName = info.szDevice;
    UINT x = 0, y = 0;
    monitor.effectiveDpi = SUCCEEDED(GetDpiForMonitor(handle, MDT_EFFECTIVE_DPI, &x, &y)) ? x : 96;
    monitor.rawDpi = SUCCEEDED(GetDpiForMonitor(handle, MDT_RAW_DPI, &x, &y)) ? x : 0;
    DEVMODEW mode{};
    mode.dmSize = sizeof(mode);
    if (EnumDisplaySettingsW(info.szDevice, ENUM_CURRENT_SETTINGS, &mode) && refreshRateKnown(mode.dmDisplayFrequency))
        monitor.refreshHz = int32_t(mode.dmDisplayFrequency);
    monitor.friendlyName = friendlyMonitorName(monitor.deviceName);
    monitors.push_back(std::move(monitor));
    return TRUE;
}

}  // namespace

std::vector<MonitorInfo> enumerateMonitors() {
    std::vector<MonitorInfo> monitors;
    EnumDisplayMonitors(nullptr, nullptr, appendMonitor, reinterpret_cast<LPARAM>(&monitors));
    sortMonitors(monitors);
    return monitors;
}

std::wstring friendlyMonitorName(const std::wstring& deviceName) {
    UINT32 pathCount = 0, modeCount = 0;
    // If the displays change between this call and the query, the buffers can be too small; the
    // query then fails and the name stays empty, so describeMonitor shows the device name.
    if (GetDisplayConfigBufferSizes(QDC_ONLY_ACTIVE_PATHS, &pathCount, &modeCount) != ERROR_SUCCESS) return {};
    std::vector<DISPLAYCONFIG_PATH_INFO> paths(pathCount);
    std::vector<DISPLAYCONFIG_MODE_INFO> modes(modeCount);
    if (QueryDisplayConfig(QDC_ONLY_ACTIVE_PATHS, &pathCount, paths.data(), &modeCount, modes.data(), nullptr) !=
        ERROR_SUCCESS)
        return {};
    // The query may fill fewer paths than were allotted; the zeroed rest must not be searched.
    paths.resize(pathCount);

    for (const DISPLAYCONFIG_PATH_INFO& path : paths) {
        DISPLAYCONFIG_SOURCE_DEVICE_NAME source{};
        source.header.type = DISPLAYCONFIG_DEVICE_INFO_GET_SOURCE_NAME;
        source.header.size = sizeof(source);
        source.header.adapterId = path.sourceInfo.adapterId;
        source.header.id = path.sourceInfo.id;
        if (DisplayConfigGetDeviceInfo(&source.header) != ERROR_SUCCESS) continue;
        if (deviceName != source.viewGdiDeviceName) continue;  // exact, case-sensitive

        // The GDI name belongs to the path's source, the friendly name to its target. Duplicated
        // displays share one source, so when a target cannot be read the loop goes on to the next
        // path.
        DISPLAYCONFIG_TARGET_DEVICE_NAME target{};
        target.header.type = DISPLAYCONFIG_DEVICE_INFO_GET_TARGET_NAME;
        target.header.size = sizeof(target);
        target.header.adapterId = path.targetInfo.adapterId;
        target.header.id = path.targetInfo.id;
        if (DisplayConfigGetDeviceInfo(&target.header) == ERROR_SUCCESS) return target.monitorFriendlyDeviceName;
    }
    return {};
}

}  // namespace quillmoor

/*
 * Looks up two newer user32 functions by name at run time and falls back when they are absent:
 * awareness then stays as it is, and the DPI is read from a device context. Each lookup runs once,
 * on the first call, and its result, null included, is kept.
 */
#include "common/dpi_win.h"

#include "common/win_owners.h"

namespace quillmoor {

namespace {

FARPROC user32Function(const char* name) { return GetProcAddress(GetModuleHandleW(L"user32.dll"), name); }

}  // namespace

void becomePerMonitorDpiAware() {
    using SetContextFn = BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT);
    static const auto setContext =
        reinterpret_cast<SetContextFn>(reinterpret_cast<void*>(user32Function("SetProcessDpiAwarenessContext")));
    // Wine and Windows 10 before version 1703 refuse or lack version 2.
    if (setContext) setContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
}

UINT windowDpi(HWND window) {
    using DpiForWindowFn = UINT(WINAPI*)(HWND);
    static const auto dpiForWindow =
        reinterpret_cast<DpiForWindowFn>(reinterpret_cast<void*>(user32Function("GetDpiForWindow")));
    if (dpiForWindow) {
        // Zero reports failure, for example an invalid window, and leads to the fallback below.
        if (const UINT dpi = dpiForWindow(window)) return dpi;
    }
    const WindowDc dc(window);
    const int dpi = dc ? GetDeviceCaps(dc.get(), LOGPIXELSX) : 0;
    return dpi > 0 ? UINT(dpi) : 96;
}

}  // namespace quillmoor

#pragma once
// Windows only: the DPI functions newer than the first release of Windows 10,
// bound at run time; a program that imports them does not load there.
#include <windows.h>

namespace quillmoor {

// Per-monitor awareness version 2 where the system offers it; elsewhere the
// manifest has already made the process per-monitor aware.
void becomePerMonitorDpiAware();

// The window's DPI; the system DPI where GetDpiForWindow is missing.
UINT windowDpi(HWND window);

}  // namespace quillmoor

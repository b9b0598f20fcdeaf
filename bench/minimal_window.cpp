// The floor for the saver's input-to-desktop time: a black topmost window on
// every monitor that hides, destroys its windows and exits at the first key.
#include <windows.h>

#include <vector>

namespace {

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Alt combinations and F10 arrive as WM_SYSKEYDOWN, so both messages are needed to catch them.
    if (message == WM_KEYDOWN || message == WM_SYSKEYDOWN) {
        // Ends the message loop in wWinMain, which then hides and destroys the windows.
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// The LPARAM carries wWinMain's vector. Returning TRUE even after a failure keeps the enumeration
// going to the remaining monitors.
BOOL CALLBACK addMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM windows) {
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (!GetMonitorInfoW(monitor, &info)) return TRUE;
    // Virtual-screen coordinates can be negative: left -1920 and right 0 give a width of 1920.
    const RECT& r = info.rcMonitor;
    HWND window = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, L"MinimalWindow", L"Minimal", WS_POPUP | WS_VISIBLE,
                                  r.left, r.top, r.right - r.left, r.bottom - r.top, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    if (window) reinterpret_cast<std::vector<HWND>*>(windows)->push_back(window);
    return TRUE;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = instance;
    // DefWindowProcW erases with this brush, so the black needs no WM_PAINT code.
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = L"MinimalWindow";
    RegisterClassExW(&windowClass);
    std::vector<HWND> windows;
    EnumDisplayMonitors(nullptr, nullptr, addMonitor, reinterpret_cast<LPARAM>(&windows));
    // Without a window no key could arrive to end the loop.
    if (windows.empty()) return 1;
    // One focused window is enough, since the quit message goes to the thread they share.
    SetForegroundWindow(windows.front());
    SetFocus(windows.front());
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
    for (HWND window : windows) ShowWindow(window, SW_HIDE);
    for (HWND window : windows) DestroyWindow(window);
    return 0;
}

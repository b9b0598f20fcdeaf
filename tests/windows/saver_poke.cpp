// What the end-to-end saver tests need of another program on the desktop,
// because the virtual display never sends it:
//   saver_poke close           WM_CLOSE to the first saver window
//   saver_poke session CODE    a session change notification with CODE
//   saver_poke syscommand CODE a system command (hexadecimal, such as F140 for the screen saver's own)
//   saver_poke displaychange [COUNT]
//                              COUNT (1 unless given) display changes posted to every top-level
//                              window, back to back
//   saver_poke activate        a window of this program takes the activation for a second
// Exit code 0 when done, 1 when there was no saver window, 2 on a usage error.
#include <windows.h>
#include <wtsapi32.h>

#include <cwchar>
#include <string>

namespace {

HWND saverWindow() { return FindWindowW(L"QuillmoorSaver", nullptr); }

int activate() {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"QuillmoorPoke";
    RegisterClassW(&windowClass);
    HWND window = CreateWindowExW(WS_EX_TOPMOST, L"QuillmoorPoke", L"Poke", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200,
                                  nullptr, nullptr, windowClass.hInstance, nullptr);
    if (!window) return 1;
    SetForegroundWindow(window);
    SetActiveWindow(window);
    const ULONGLONG end = GetTickCount64() + 1000;
    MSG message;
    while (GetTickCount64() < end) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    }
    DestroyWindow(window);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring command = argc > 1 ? argv[1] : L"";
    if (command == L"displaychange") {
        // Posted, not sent: a sent broadcast waits for every window in turn,
        // which on a loaded machine spread two changes wider than the saver's
        // settle time.
        const long count = argc > 2 ? std::wcstol(argv[2], nullptr, 10) : 1;
        if (count < 1) return 2;
        for (long i = 0; i < count; ++i)
            if (!PostMessageW(HWND_BROADCAST, WM_DISPLAYCHANGE, 32, MAKELPARAM(1920, 1080))) return 1;
        return 0;
    }
    if (command == L"activate") return activate();
    HWND window = saverWindow();
    if (!window) return 1;
    if (command == L"close") return PostMessageW(window, WM_CLOSE, 0, 0) ? 0 : 1;
    if (command == L"session" && argc > 2)
        return PostMessageW(window, WM_WTSSESSION_CHANGE, WPARAM(std::wcstoul(argv[2], nullptr, 10)), 0) ? 0 : 1;
    if (command == L"syscommand" && argc > 2)
        return PostMessageW(window, WM_SYSCOMMAND, WPARAM(std::wcstoul(argv[2], nullptr, 16)), 0) ? 0 : 1;
    return 2;
}

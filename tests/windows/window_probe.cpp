// Looks at, and sends messages to, the top-level window of a class in another
// process, for the end-to-end tests:
//   window_probe rect CLASS      "window L T R B client L T R B visible V iconic I zoomed Z popup P"
//                                (the client area in screen coordinates)
//   window_probe title CLASS     the window's title as UTF-8
//   window_probe post CLASS MESSAGE WPARAM LPARAM   (numbers in C notation)
//   window_probe count CLASS     how many top-level windows of the class exist
// Exit code 0, or 1 when no such window exists.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return 2;
    const std::wstring command = argv[1];
    const wchar_t* className = argv[2];
    if (command == L"count") {
        int count = 0;
        for (HWND w = FindWindowExW(nullptr, nullptr, className, nullptr); w;
             w = FindWindowExW(nullptr, w, className, nullptr))
            ++count;
        std::printf("%d\n", count);
        return 0;
    }
    const HWND window = FindWindowW(className, nullptr);
    if (!window) return 1;
    if (command == L"rect") {
        RECT w{}, c{};
        GetWindowRect(window, &w);
        GetClientRect(window, &c);
        MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&c), 2);
        const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
        std::printf("window %ld %ld %ld %ld client %ld %ld %ld %ld visible %d iconic %d zoomed %d popup %d\n", w.left,
                    w.top, w.right, w.bottom, c.left, c.top, c.right, c.bottom, IsWindowVisible(window) ? 1 : 0,
                    IsIconic(window) ? 1 : 0, IsZoomed(window) ? 1 : 0, (style & WS_POPUP) ? 1 : 0);
        return 0;
    }
    if (command == L"title") {
        wchar_t title[512] = {};
        GetWindowTextW(window, title, 512);
        char utf8[2048] = {};
        WideCharToMultiByte(CP_UTF8, 0, title, -1, utf8, sizeof utf8, nullptr, nullptr);
        std::printf("%s\n", utf8);
        return 0;
    }
    if (command == L"post" && argc > 5) {
        const UINT message = UINT(std::wcstoul(argv[3], nullptr, 0));
        const WPARAM wParam = WPARAM(std::wcstoull(argv[4], nullptr, 0));
        const LPARAM lParam = LPARAM(std::wcstoll(argv[5], nullptr, 0));
        return PostMessageW(window, message, wParam, lParam) ? 0 : 1;
    }
    return 2;
}

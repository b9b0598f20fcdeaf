// Stands in for the control panel's preview window in the /p tests. Opens a
// top-level window whose client area has the given size (152 x 112 unless
// told), prints its handle in decimal, then obeys lines on standard input:
//   child     prints "child WxH" for its preview child, or "child none"
//   destroy   destroys the window and prints "destroyed"
//   quit      ends the program (so does the end of the input)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

constexpr UINT commandMessage = WM_APP + 1;  // wParam: 1 child, 2 destroy, 3 quit
HWND host = nullptr;

LRESULT CALLBACK hostProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ERASEBKGND) return 1;
    return DefWindowProcW(window, message, wParam, lParam);
}

void printChild() {
    const HWND child = host ? FindWindowExW(host, nullptr, L"QuillmoorPreview", nullptr) : nullptr;
    RECT r{};
    if (child && GetClientRect(child, &r))
        std::printf("child %ldx%ld\n", long(r.right), long(r.bottom));
    else
        std::printf("child none\n");
    std::fflush(stdout);
}

void readCommands(DWORD uiThread) {
    char line[64];
    while (std::fgets(line, sizeof line, stdin)) {
        WPARAM command = 0;
        if (std::strncmp(line, "child", 5) == 0) command = 1;
        if (std::strncmp(line, "destroy", 7) == 0) command = 2;
        if (std::strncmp(line, "quit", 4) == 0) command = 3;
        if (command) PostThreadMessageW(uiThread, commandMessage, command, 0);
        if (command == 3) return;
    }
    PostThreadMessageW(uiThread, commandMessage, 3, 0);
}

}  // namespace

int main(int argc, char** argv) {
    const int width = argc > 2 ? std::atoi(argv[1]) : 152;
    const int height = argc > 2 ? std::atoi(argv[2]) : 112;
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = hostProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"QuillmoorTestHost";
    RegisterClassW(&windowClass);
    // Borderless, so no minimum frame size changes the client area.
    host = CreateWindowExW(0, L"QuillmoorTestHost", L"Quillmoor preview host", WS_POPUP | WS_VISIBLE, 40, 40, width,
                           height, nullptr, nullptr, windowClass.hInstance, nullptr);
    if (!host) return 1;
    RECT client{};
    GetClientRect(host, &client);
    std::printf("%llu %ldx%ld\n", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(host)),
                long(client.right), long(client.bottom));
    std::fflush(stdout);

    MSG message;
    PeekMessageW(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE);  // the thread's queue exists before the reader posts
    std::thread reader(readCommands, GetCurrentThreadId());
    reader.detach();
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (message.message == commandMessage) {
            if (message.wParam == 1) printChild();
            if (message.wParam == 2) {
                DestroyWindow(host);
                host = nullptr;
                std::printf("destroyed\n");
                std::fflush(stdout);
            }
            if (message.wParam == 3) break;
            continue;
        }
        DispatchMessageW(&message);
    }
    return 0;
}

/*
 * Gives tests a bare window and ways to wait while its messages are handled. The window procedure
 * passes size changes to the attached surface. Windows delivers messages on the thread that
 * created the window, so that thread must also pump and destroy it. The surface pointer is not
 * owned: detach it before the surface goes.
 */
#include "surface_window.h"

#include "present/surface.h"

namespace quillmoor::test {

namespace {
constexpr wchar_t className[] = L"QuillmoorSurfaceTest";
}  // namespace

SurfaceWindow::SurfaceWindow(int x, int y, int width, int height) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &SurfaceWindow::procedure;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = className;
    RegisterClassExW(&wc);  // fails harmlessly when already registered
    // A pop-up has no frame, so the client area gets the full size. The procedure already runs
    // during this call, before window_ is set.
    window_ = CreateWindowExW(0, className, L"Quillmoor surface test", WS_POPUP | WS_VISIBLE, x, y, width, height,
                              nullptr, nullptr, GetModuleHandleW(nullptr), this);
}

SurfaceWindow::~SurfaceWindow() { destroy(); }

void SurfaceWindow::attach(Surface* surface) { surface_ = surface; }

// Clearing the handle lets the destructor follow an explicit call.
void SurfaceWindow::destroy() {
    if (window_) DestroyWindow(window_);
    window_ = nullptr;
}

LRESULT CALLBACK SurfaceWindow::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
    }
    auto* self = reinterpret_cast<SurfaceWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
        case WM_SIZE:
            if (self && self->surface_) self->surface_->setClientSize(LOWORD(lParam), HIWORD(lParam), GetDpiForWindow(window));
            return 0;
        case WM_PAINT:
            // Without this WM_PAINT would keep coming and dispatchWaiting would never empty the
            // queue.
            ValidateRect(window, nullptr);  // the render thread draws
            return 0;
        case WM_ERASEBKGND:
            // Claims the erasing is done, so the black brush does not wipe out a frame.
            return 1;
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

namespace {

void dispatchWaiting(DWORD waitMs) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, waitMs, QS_ALLINPUT);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

}  // namespace

bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        // The short wait also notices conditions that change without a message.
        dispatchWaiting(1);
    }
    return true;
}

void pumpFor(std::chrono::milliseconds duration) {
    const auto end = std::chrono::steady_clock::now() + duration;
    for (auto now = std::chrono::steady_clock::now(); now < end; now = std::chrono::steady_clock::now()) {
        // Rounded up: 0.4 ms left waits 1 ms instead of spinning on 0.
        dispatchWaiting(DWORD(std::chrono::ceil<std::chrono::milliseconds>(end - now).count()));
    }
}

}  // namespace quillmoor::test

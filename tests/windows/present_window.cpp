/*
 * Supplies presenter tests with a real popup and an engine advanced by a chosen number of ticks.
 * The popup's constructor shows the window and drains the thread's queue, and destruction drains
 * it again, so waiting messages are handled before the test goes on. The region helpers describe
 * what a presenter has to bring up to date: a given rectangle, or the changes of the ticks just
 * run.
 */
#include "present_window.h"

namespace quillmoor::test {
namespace {

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ERASEBKGND:
        return 1;  // the presenter owns every pixel
    case WM_PAINT: {
        // BeginPaint validates the window; without it WM_PAINT would be generated again and again,
        // and the loop in pumpMessages would not end.
        PAINTSTRUCT paint;
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        return 0;
    }
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

const wchar_t* windowClass() {
    static const wchar_t* name = [] {
        WNDCLASSEXW c{};
        c.cbSize = sizeof(c);
        c.lpfnWndProc = windowProc;
        c.hInstance = GetModuleHandleW(nullptr);
        c.lpszClassName = L"QuillmoorPresentTest";
        RegisterClassExW(&c);
        return c.lpszClassName;
    }();
    return name;
}

}  // namespace

PopupWindow::PopupWindow(int32_t width, int32_t height) {
    window_ = CreateWindowExW(0, windowClass(), L"QuillmoorPresentTest", WS_POPUP, 0, 0, width, height, nullptr,
                              nullptr, GetModuleHandleW(nullptr), nullptr);
    if (window_) {
        ShowWindow(window_, SW_SHOW);
        UpdateWindow(window_);
        pumpMessages();
    }
}

PopupWindow::~PopupWindow() { destroy(); }

void PopupWindow::destroy() {
    if (window_) DestroyWindow(window_);
    // Clearing the handle lets the destructor run after an early destroy without destroying the
    // window twice.
    window_ = nullptr;
    pumpMessages();
}

void pumpMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
}

void configureDefault(Engine& engine, int32_t width, int32_t height, int32_t ticks) {
    Settings settings;
    engine.configure(settings, width, height, 96, false, settings.Seed);
    engine.runTicks(ticks);
}

DirtyRegion regionOf(const Engine& engine, const DirtyRect& rect) {
    DirtyRegion region(engine.framebuffer().width(), engine.framebuffer().height());
    region.add(rect);
    return region;
}

DirtyRegion ticksRegion(Engine& engine, int32_t n) {
    DirtyRegion region;
    engine.runTicks(n, std::nullopt, &region);
    return region;
}

}  // namespace quillmoor::test

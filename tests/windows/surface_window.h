#pragma once
// Test support: a plain top-level window that hands its client size to a
// surface, as the front ends' windows do, and a message pump with a deadline.
#include <windows.h>

#include <chrono>
#include <functional>

namespace quillmoor {

class Surface;

namespace test {

// A visible pop-up window without a frame, so the client area is the window.
class SurfaceWindow {
public:
    SurfaceWindow(int x, int y, int width, int height);
    ~SurfaceWindow();
    SurfaceWindow(const SurfaceWindow&) = delete;
    SurfaceWindow& operator=(const SurfaceWindow&) = delete;

    HWND handle() const { return window_; }
    // From now on WM_SIZE goes to this surface (null: to none).
    void attach(Surface* surface);
    void destroy();

private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    HWND window_ = nullptr;
    Surface* surface_ = nullptr;
};

// Dispatches this thread's messages until done() holds or the time is up;
// returns done().
bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20));
// Dispatches this thread's messages for the whole time, sleeping in between.
void pumpFor(std::chrono::milliseconds duration);

}  // namespace test
}  // namespace quillmoor

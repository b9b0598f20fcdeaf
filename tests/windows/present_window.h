#pragma once
// Test support for the presenters: a popup window at the screen's top-left
// corner that paints nothing itself, and an engine of the default settings.
#include <windows.h>

#include <cstdint>

#include "engine/engine.h"

namespace quillmoor::test {

class PopupWindow {
public:
    PopupWindow(int32_t width, int32_t height);
    ~PopupWindow();
    PopupWindow(const PopupWindow&) = delete;
    PopupWindow& operator=(const PopupWindow&) = delete;

    HWND get() const { return window_; }
    // Destroys the window early, to present into a handle that is gone.
    void destroy();

private:
    HWND window_ = nullptr;
};

// Handles what is waiting in this thread's queue.
void pumpMessages();

// An engine of the default settings (96 DPI, seed 19920801) after `ticks` ticks.
void configureDefault(Engine& engine, int32_t width, int32_t height, int32_t ticks);

// The rectangle as a region of the engine's framebuffer, clipped to it.
DirtyRegion regionOf(const Engine& engine, const DirtyRect& rect);
// Runs n ticks; what they changed.
DirtyRegion ticksRegion(Engine& engine, int32_t n);

}  // namespace quillmoor::test

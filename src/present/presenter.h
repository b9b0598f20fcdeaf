#pragma once
// Puts one engine's indexed framebuffer on one window, scaled and centred with
// black borders. Created, called and destroyed on its surface's render thread.
#include <cstdint>
#include <memory>

#include "layout/display_layout.h"
#include "raster/dirty_region.h"
#include "raster/expand_kernels.h"

namespace quillmoor {

class Engine;

enum class PresentResult : int32_t {
    Ok = 0,
    Occluded = 1,    // cannot be seen; nothing to recreate, the next frame is full
    DeviceLost = 2,  // recreate the presenter
    Failed = 3,      // recreate the presenter
};

// A window handle as the portable code sees it (an HWND on Windows).
using WindowHandle = void*;

class Presenter {
public:
    virtual ~Presenter() = default;
    virtual bool init(WindowHandle window, int32_t width, int32_t height, bool vsync) = 0;
    virtual bool resize(int32_t width, int32_t height) = 0;
    // Shows the engine's framebuffer as the layout places it on the window:
    // the engine's own layout, or the window's view of a larger world. Only
    // the region's pixels changed since the last frame, unless full.
    virtual PresentResult present(const Engine& engine, const DisplayLayout& layout, const DirtyRegion& dirty,
                                  bool full) = 0;
    // Called after a frame's presents on every window of the thread: puts
    // what they copied on the screen where the system defers that. One call
    // may show the copies of all the thread's presenters.
    virtual void showPresented() = 0;
    // True when a vertical blank was waited for.
    virtual bool waitForVBlank() = 0;
    virtual const wchar_t* name() const = 0;
    // GPU time of a recent frame, or -1 when unknown.
    virtual double gpuMilliseconds() const = 0;
};

std::unique_ptr<Presenter> createD3D11Presenter();
std::unique_ptr<Presenter> createGdiPresenter(ExpandFn expand);

}  // namespace quillmoor

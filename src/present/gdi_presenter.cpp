// The processor path: the indexed image is expanded into a 32-bit top-down DIB
// section and the changed part is copied to the window with BitBlt.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "common/diagnostic_log.h"
#include "common/win_owners.h"
#include "engine/engine.h"
#include "present/presenter.h"
#include "present/presenter_rules.h"

namespace quillmoor {
namespace {

// Each colour looked up once and written `Scale` times; a fixed count lets
// the compiler write the run without a loop per pixel, and the indices come
// eight at a time from one 64-bit load, as in the optimised kernel.
template <int32_t Scale>
void replicateRow(const uint8_t* indices, uint32_t* pixels, int32_t length, const uint32_t* palette) {
    int32_t i = 0;
    for (; i + 8 <= length; i += 8) {
        uint64_t eight;
        std::memcpy(&eight, indices + i, 8);
        uint32_t* out = pixels + size_t(i) * Scale;
        for (int32_t k = 0; k < 8; ++k) {
            const uint32_t colour = palette[(eight >> (8 * k)) & 0xFF];
            for (int32_t copy = 0; copy < Scale; ++copy) out[k * Scale + copy] = colour;
        }
    }
    for (; i < length; ++i) {
        const uint32_t colour = palette[indices[i]];
        for (int32_t copy = 0; copy < Scale; ++copy) pixels[size_t(i) * Scale + size_t(copy)] = colour;
    }
}

// One row span into the bitmap. At scale 1 the surface's kernel does it in one
// call; above, each colour is looked up once and replicated.
void expandRow(ExpandFn expand, const uint8_t* indices, uint32_t* pixels, int32_t length, int32_t scale,
               const uint32_t* palette) {
    switch (scale) {
    case 0:
    case 1:
        expand(indices, pixels, length, palette);
        return;
    case 2:
        return replicateRow<2>(indices, pixels, length, palette);
    case 3:
        return replicateRow<3>(indices, pixels, length, palette);
    case 4:
        return replicateRow<4>(indices, pixels, length, palette);
    }
    for (int32_t i = 0; i < length; ++i)
        std::fill_n(pixels + size_t(i) * size_t(scale), scale, palette[indices[i]]);
}

// One BitBlt more costs about as much as copying this many pixels more.
constexpr int64_t pixelsPerBlit = 20000;

// Where window pixels are kept in memory that the display server reads later
// (Wine), they go to the screen, every window's at once, when some thread of
// the process next looks at its message queue. Left to the UI thread, that
// look can come while this thread writes the next frame, and the screen keeps
// a frame torn between two ticks until the look after; looking here, right
// after the frame's copies to all windows, shows the whole frame now. One
// look a frame, not one per window: each costs a round to the server.
thread_local bool copiesToShow = false;

class GdiPresenter final : public Presenter {
public:
    explicit GdiPresenter(ExpandFn expand) : expand_(expand) {}
    ~GdiPresenter() override { releaseBitmap(); }

    bool init(WindowHandle window, int32_t width, int32_t height, bool) override {
        // A null handle would make GetDC draw over the whole screen.
        if (!IsWindow(static_cast<HWND>(window))) return false;
        window_ = static_cast<HWND>(window);
        return resize(width, height);
    }

    bool resize(int32_t width, int32_t height) override {
        windowWidth_ = std::max(width, 1);
        windowHeight_ = std::max(height, 1);
        return allocate(margins_);
    }
    PresentResult present(const Engine& engine, const DisplayLayout& layout, const DirtyRegion& dirty,
                          bool full) override;
    // This thread has no windows, so the look finds nothing and changes nothing.
    void showPresented() override {
        if (!std::exchange(copiesToShow, false)) return;
        MSG message;
        PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
    }
    bool waitForVBlank() override { return false; }
    const wchar_t* name() const override { return L"GDI"; }
    double gpuMilliseconds() const override { return -1.0; }

private:
    // The window's size and the margins around it.
    bool allocate(const BitmapMargins& margins);
    // Expands the logical pixels of the span that fit in the bitmap.
    void expand(const Framebuffer& fb, const GdiSpan& s, const DisplayLayout& layout, const uint32_t* colours);

    // Clears every bitmap pixel outside columns x0 .. x1 - 1 of rows y0 .. y1 - 1.
    void clearOutside(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        const size_t rowPixels = size_t(dibWidth_);
        std::memset(bits_, 0, size_t(y0) * rowPixels * 4);
        for (int32_t y = y0; y < y1; ++y) {
            uint32_t* row = bits_ + size_t(y) * rowPixels;
            std::memset(row, 0, size_t(x0) * 4);
            std::memset(row + x1, 0, size_t(dibWidth_ - x1) * 4);
        }
        std::memset(bits_ + size_t(y1) * rowPixels, 0, size_t(dibHeight_ - y1) * rowPixels * 4);
    }

    // The memory DC was created after the DIB, so it goes first.
    void releaseBitmap() {
        if (memoryDc_ && previousBitmap_) SelectObject(memoryDc_.get(), previousBitmap_);
        previousBitmap_ = nullptr;
        memoryDc_.reset();
        dib_.reset();
        bits_ = nullptr;
    }

    ExpandFn expand_;
    HWND window_ = nullptr;
    // Kept from frame to frame: under Wine a GetDC and ReleaseDC cost about
    // as much processor time as a closed-in swarm's copies. Dropped when a
    // copy fails, so that the next frame asks for a new one.
    std::optional<WindowDc> windowDc_;
    UniqueGdiObject dib_;
    UniqueMemoryDc memoryDc_;
    HGDIOBJ previousBitmap_ = nullptr;
    uint32_t* bits_ = nullptr;
    int32_t windowWidth_ = 1;
    int32_t windowHeight_ = 1;
    BitmapMargins margins_;
    int32_t dibWidth_ = 0;
    int32_t dibHeight_ = 0;
    int64_t paletteVersion_ = 0;
    bool needsFull_ = true;
    DisplayLayout layout_{0, 0, 0, 0, 1, 0, 0, false};
    std::vector<BlitRect> blits_;  // a frame's copies, kept for their capacity
};

bool GdiPresenter::allocate(const BitmapMargins& margins) {
    releaseBitmap();
    margins_ = margins;
    dibWidth_ = windowWidth_ + margins.left + margins.right;
    dibHeight_ = windowHeight_ + margins.top + margins.bottom;

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = dibWidth_;
    info.bmiHeader.biHeight = -dibHeight_;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;

    void* bits = nullptr;
    // Beyond the limit nothing is made, and the size fails like a refused allocation.
    if (dibWidth_ <= maxClientDimension && dibHeight_ <= maxClientDimension) {
        WindowDc screen(nullptr);
        dib_.reset(CreateDIBSection(screen.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
        memoryDc_.reset(CreateCompatibleDC(screen.get()));
    }
    if (!dib_ || !memoryDc_ || !bits) {
        logLine(L"gdi: CreateDIBSection %dx%d failed", dibWidth_, dibHeight_);
        return false;
    }
    previousBitmap_ = SelectObject(memoryDc_.get(), dib_.get());
    bits_ = static_cast<uint32_t*>(bits);
    std::memset(bits_, 0, size_t(dibWidth_) * size_t(dibHeight_) * 4);
    needsFull_ = true;
    return true;
}

void GdiPresenter::expand(const Framebuffer& fb, const GdiSpan& s, const DisplayLayout& layout,
                          const uint32_t* colours) {
    if (s.span.x0 >= s.xEnd) return;
    const int32_t scale = std::max(layout.scale, 1);
    const int32_t length = s.xEnd - s.span.x0;
    const size_t runBytes = size_t(length) * size_t(scale) * 4;
    for (int32_t y = s.span.y0; y < s.yEnd; ++y) {
        uint32_t* row = bits_ + size_t(scale * y + layout.offsetY) * size_t(dibWidth_) +
                        size_t(layout.offsetX + s.span.x0 * scale);
        expandRow(expand_, fb.pixels() + size_t(y) * size_t(fb.stride()) + size_t(s.span.x0), row, length, scale,
                  colours);
        for (int32_t copy = 1; copy < scale; ++copy) std::memcpy(row + size_t(copy) * dibWidth_, row, runBytes);
    }
}

PresentResult GdiPresenter::present(const Engine& engine, const DisplayLayout& windowLayout,
                                    const DirtyRegion& dirty, bool full) {
    if (!window_) return PresentResult::Failed;
    // A window onto a larger world whose edges cut logical pixels draws them
    // whole into a bitmap that reaches past the window, and copies the part
    // the window shows.
    const BitmapMargins margins = cutPixelMargins(windowLayout);
    if (margins != margins_ && !allocate(margins)) return PresentResult::Failed;
    if (!bits_) return PresentResult::Failed;

    const DisplayLayout layout = bitmapLayout(windowLayout, margins_);
    const Palette& palette = engine.palette();
    // Expanded pixels hold colours, so a palette change repaints everything.
    full = full || needsFull_ || palette.paletteVersion != paletteVersion_ || layout.offsetX != layout_.offsetX ||
           layout.offsetY != layout_.offsetY || layout.scale != layout_.scale ||
           layout.logicalWidth != layout_.logicalWidth || layout.logicalHeight != layout_.logicalHeight;
    paletteVersion_ = palette.paletteVersion;
    layout_ = layout;
    needsFull_ = false;

    const Framebuffer& fb = engine.framebuffer();
    GdiFlush();  // no GDI call may still be reading the bits we are about to write
    blits_.clear();
    if (full) {
        const GdiSpan s = gdiSpan({}, true, fb.width(), fb.height(), layout, dibWidth_, dibHeight_);
        const int32_t scale = std::max(layout.scale, 1);
        // The black borders: everything the conversion below does not write.
        const bool converts = !s.span.empty() && s.span.x0 < s.xEnd && s.span.y0 < s.yEnd;
        clearOutside(converts ? layout.offsetX + scale * s.span.x0 : 0, converts ? layout.offsetY + scale * s.span.y0 : 0,
                     converts ? layout.offsetX + scale * s.xEnd : 0, converts ? layout.offsetY + scale * s.yEnd : 0);
        expand(fb, s, layout, palette.colours.data());
        blits_.push_back({0, 0, dibWidth_, dibHeight_});
    } else {
        // Each band's changed pixels; the copies of neighbouring bands go together.
        for (const DirtyRect& band : dirty.bands()) {
            const GdiSpan s = gdiSpan(band, false, fb.width(), fb.height(), layout, dibWidth_, dibHeight_);
            if (s.span.empty()) continue;
            expand(fb, s, layout, palette.colours.data());
            blits_.push_back({s.blitX, s.blitY, s.blitWidth, s.blitHeight});
        }
        if (blits_.empty()) return PresentResult::Ok;
        groupBlits(blits_, pixelsPerBlit);
    }
    finishExpansion();  // the rows reach the bitmap before the blit reads it

    // A window that cannot be drawn on (gone, or its session disconnected)
    // keeps stale pixels; the next frame must repaint it whole.
    if (!windowDc_) windowDc_.emplace(window_);
    for (const BlitRect& r : blits_) {
        if (!*windowDc_ || !BitBlt(windowDc_->get(), r.x - margins_.left, r.y - margins_.top, r.width, r.height,
                                   memoryDc_.get(), r.x, r.y, SRCCOPY)) {
            windowDc_.reset();
            needsFull_ = true;
            return PresentResult::Occluded;
        }
    }
    copiesToShow = true;
    return PresentResult::Ok;
}

}  // namespace

std::unique_ptr<Presenter> createGdiPresenter(ExpandFn expand) { return std::make_unique<GdiPresenter>(expand); }

}  // namespace quillmoor

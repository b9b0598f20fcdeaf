#pragma once
// The decisions of the two presenters that need no window: which logical
// pixels a GDI frame converts and copies, what a Direct3D result means for the
// caller, the shader's palette and parameters, and which timestamp slot is
// ready to be read.
#include <array>
#include <cstdint>
#include <vector>

#include "layout/display_layout.h"
#include "present/presenter.h"
#include "raster/dirty_rect.h"

namespace quillmoor {

// The largest client width or height either presenter takes: the texture
// limit of Direct3D 11 (a larger GDI bitmap of 32-bit pixels would take
// gigabytes for a window that no monitor shows whole).
inline constexpr int32_t maxClientDimension = 16384;

// The rectangle clipped to a width x height image; all zero when nothing is left.
DirtyRect clipToImage(const DirtyRect& rect, int32_t width, int32_t height);
// What two rectangles share; all zero when nothing.
DirtyRect intersect(const DirtyRect& a, const DirtyRect& b);

// The logical pixels of which at least a part lies on the window. A centred
// layout shows all of them; a window onto a larger world (offsets below 0,
// or the world reaching past the window) shows only some.
DirtyRect visibleLogical(const DisplayLayout& layout);

// How far a bitmap reaches beyond each edge of the window so that every
// visible logical pixel lies whole in it, the window's edges cutting some
// (each below the scale; all zero for a centred layout).
struct BitmapMargins {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    bool operator==(const BitmapMargins&) const = default;
};
BitmapMargins cutPixelMargins(const DisplayLayout& layout);
// The layout as the bitmap with those margins sees it: the client is the
// bitmap, the offsets count from its corner.
DisplayLayout bitmapLayout(const DisplayLayout& layout, const BitmapMargins& margins);

// One GDI frame, in logical pixels unless named otherwise.
struct GdiSpan {
    DirtyRect span;        // what changed, clipped to the framebuffer; empty: nothing to do
    int32_t xEnd = 0;      // the part of the span that fits in the bitmap: columns span.x0 .. xEnd - 1,
    int32_t yEnd = 0;      // rows span.y0 .. yEnd - 1 (xEnd <= span.x0 or yEnd <= span.y0: none)
    int32_t blitX = 0;     // the window area copied from the bitmap, in screen pixels
    int32_t blitY = 0;
    int32_t blitWidth = 0;
    int32_t blitHeight = 0;
};

// A full frame covers the visible framebuffer and copies the whole bitmap;
// otherwise the dirty rectangle is clipped to the visible framebuffer and the
// copy is the scaled span, whether or not all of it fits in the bitmap.
GdiSpan gdiSpan(const DirtyRect& dirty, bool full, int32_t framebufferWidth, int32_t framebufferHeight,
                const DisplayLayout& layout, int32_t dibWidth, int32_t dibHeight);

// A copy from the bitmap to the window, in bitmap pixels.
struct BlitRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;

    bool operator==(const BlitRect&) const = default;
};

// The copies of a frame whose bands, top to bottom, need those copies (each
// with a positive size): a band joins the copy before it while the box
// around both copies no more than pixelsPerCall pixels that neither needs,
// since one call more costs about as much as copying that many pixels.
// Groups in place, so that a frame allocates nothing.
void groupBlits(std::vector<BlitRect>& blits, int64_t pixelsPerCall);

// What the caller does after a Present result (an HRESULT's bits).
PresentResult presentResultOf(uint32_t hresult);

// Palette colour 0x00RRGGBB of each index as red, green, blue (each / 255) and 1.
using FloatPalette = std::array<float, 256 * 4>;
void floatPalette(const uint32_t* colours, FloatPalette& out);

// The 32-byte shader parameters: offsetX, offsetY, scale, 0, logicalWidth, logicalHeight, 0, 0.
using ShaderParams = std::array<int32_t, 8>;
ShaderParams shaderParams(const DisplayLayout& layout);

// Timestamps live in four slots, written in turn by the frame numbered
// framesPresented. Once framesPresented frames went out, the slot of the frame
// two before the latest is read, so the read never waits for the GPU; -1 for
// the first three frames.
inline constexpr int32_t timingSlots = 4;
int32_t timingSlotToRead(uint64_t framesPresented);
int32_t timingSlotToWrite(uint64_t framesPresented);

// Milliseconds between two GPU timestamps, or -1 when the measurement is
// unusable (the clock was disjoint or has no frequency).
double timestampMilliseconds(uint64_t begin, uint64_t end, uint64_t frequency, bool disjoint);

}  // namespace quillmoor

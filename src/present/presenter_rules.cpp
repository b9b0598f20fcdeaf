/*
 * Turns a layout, a dirty area or a Direct3D result into plain numbers, with no state kept between
 * calls. The geometry rests on visibleLogical: cutPixelMargins measures how far its outermost
 * pixels stick out of the window, bitmapLayout moves the layout by those margins, and gdiSpan
 * limits a frame to what is visible. Rectangles are half-open, x1 and y1 lying just outside. The
 * two timing slot functions must be given the same frame counter, since the slot read trails the
 * slot written by a fixed distance.
 */
#include "present/presenter_rules.h"

#include <algorithm>

namespace quillmoor {

DirtyRect clipToImage(const DirtyRect& rect, int32_t width, int32_t height) {
    const DirtyRect clipped{std::max(rect.x0, 0), std::max(rect.y0, 0), std::min(rect.x1, width),
                            std::min(rect.y1, height)};
    // Columns 10 to 12 clipped to a width of 8 come out reversed, 10 to 8; zeroing them keeps
    // negative sizes from later arithmetic.
    return clipped.empty() ? DirtyRect{} : clipped;
}

DirtyRect intersect(const DirtyRect& a, const DirtyRect& b) {
    const DirtyRect common{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
    return common.empty() ? DirtyRect{} : common;
}

namespace {

int32_t ceilDiv(int64_t a, int32_t b) { return int32_t((a + b - 1) / b); }

}  // namespace

// The end rounds up so that a pixel the window's edge cuts still counts. Scale 3, offset -7 and
// client width 21 show columns 2 to 9: 7 / 3 gives 2, and 28 / 3 rounded up gives 10 as the end,
// if the world is that wide.
DirtyRect visibleLogical(const DisplayLayout& layout) {
    const int32_t scale = std::max(layout.scale, 1);
    // Offsets at or above 0 start with pixel 0; below, the distance is positive and the division floors.
    const DirtyRect visible{layout.offsetX >= 0 ? 0 : int32_t(-int64_t(layout.offsetX) / scale),
                            layout.offsetY >= 0 ? 0 : int32_t(-int64_t(layout.offsetY) / scale),
                            std::min(layout.logicalWidth, ceilDiv(int64_t(layout.clientWidth) - layout.offsetX, scale)),
                            std::min(layout.logicalHeight, ceilDiv(int64_t(layout.clientHeight) - layout.offsetY, scale))};
    return visible.empty() ? DirtyRect{} : visible;
}

BitmapMargins cutPixelMargins(const DisplayLayout& layout) {
    const DirtyRect v = visibleLogical(layout);
    // Without this, a world wholly off the window would get margins as large as its distance from
    // it.
    if (v.empty()) return {};
    const int64_t scale = std::max(layout.scale, 1);
    return {int32_t(std::max<int64_t>(0, -(layout.offsetX + scale * v.x0))),
            int32_t(std::max<int64_t>(0, -(layout.offsetY + scale * v.y0))),
            int32_t(std::max<int64_t>(0, layout.offsetX + scale * v.x1 - layout.clientWidth)),
            int32_t(std::max<int64_t>(0, layout.offsetY + scale * v.y1 - layout.clientHeight))};
}

// With scale 3, offset -7 and client width 21 the margins are 1 and 2: the bitmap is 24 wide at
// offset -6, exactly the eight whole columns 2 to 9.
DisplayLayout bitmapLayout(const DisplayLayout& layout, const BitmapMargins& margins) {
    DisplayLayout shifted = layout;
    shifted.clientWidth += margins.left + margins.right;
    shifted.clientHeight += margins.top + margins.bottom;
    shifted.offsetX += margins.left;
    shifted.offsetY += margins.top;
    return shifted;
}

GdiSpan gdiSpan(const DirtyRect& dirty, bool full, int32_t framebufferWidth, int32_t framebufferHeight,
                const DisplayLayout& layout, int32_t dibWidth, int32_t dibHeight) {
    GdiSpan result;
    const DirtyRect visible = visibleLogical(layout);
    const DirtyRect wanted = full ? DirtyRect{0, 0, framebufferWidth, framebufferHeight} : dirty;
    result.span = clipToImage(intersect(wanted, visible), framebufferWidth, framebufferHeight);
    if (result.span.empty()) return result;

    // Integer division truncates towards zero, so a border wider than the
    // bitmap gives an end at or before the start: no rows are converted.
    const int32_t scale = std::max(layout.scale, 1);
    // Only logical pixels that fit whole are converted: a bitmap 20 wide at scale 3 and offset 0
    // takes 6 columns. A bitmap sized by bitmapLayout has no such remainder at a cut edge.
    result.xEnd = std::min((dibWidth - layout.offsetX) / scale, result.span.x1);
    result.yEnd = std::min((dibHeight - layout.offsetY) / scale, result.span.y1);

    // A full frame copies the borders too, which no span covers.
    if (full) {
        result.blitWidth = dibWidth;
        result.blitHeight = dibHeight;
    } else {
        result.blitX = scale * result.span.x0 + layout.offsetX;
        result.blitY = scale * result.span.y0 + layout.offsetY;
        result.blitWidth = scale * (result.span.x1 - result.span.x0);
        result.blitHeight = scale * (result.span.y1 - result.span.y0);
    }
    return result;
}

void groupBlits(std::vector<BlitRect>& blits, int64_t pixelsPerCall) {
    auto area = [](const BlitRect& r) { return int64_t(r.width) * r.height; };
    size_t groups = 0;  // blits[0 .. groups - 1] are the groups so far
    int64_t needed = 0;  // the pixels the bands of the last group need
    for (size_t i = 0; i < blits.size(); ++i) {
        const BlitRect band = blits[i];
        if (groups > 0) {
            BlitRect& last = blits[groups - 1];
            const int32_t x0 = std::min(last.x, band.x), y0 = std::min(last.y, band.y);
            const BlitRect box{x0, y0, std::max(last.x + last.width, band.x + band.width) - x0,
                               std::max(last.y + last.height, band.y + band.height) - y0};
            // The limit holds for the whole group's unneeded pixels, not for each step, so a long
            // chain of bands cannot pile up waste. Two 100x10 bands at y 0 and 30 have a 100x40
            // box: 4000 - 2000 leaves 2000 pixels, and they join if pixelsPerCall is at least
            // that.
            if (area(box) - needed - area(band) <= pixelsPerCall) {
                last = box;
                needed += area(band);
                continue;
            }
        }
        // groups never exceeds i, so this overwrites no band still to be read.
        blits[groups++] = band;
        needed = area(band);
    }
    blits.resize(groups);
}

PresentResult presentResultOf(uint32_t hresult) {
    constexpr uint32_t occluded = 0x087A0001;       // DXGI_STATUS_OCCLUDED
    constexpr uint32_t deviceRemoved = 0x887A0005;  // DXGI_ERROR_DEVICE_REMOVED
    constexpr uint32_t deviceReset = 0x887A0007;    // DXGI_ERROR_DEVICE_RESET
    // Occluded has the top bit clear like any success code, so it must be tested before the sign
    // check below.
    if (hresult == occluded) return PresentResult::Occluded;
    if (hresult == deviceRemoved || hresult == deviceReset) return PresentResult::DeviceLost;
    return (hresult & 0x80000000u) == 0 ? PresentResult::Ok : PresentResult::Failed;
}

// Reads exactly 256 colours and ignores their top byte; 0x00FF8000 becomes 1, about 0.502, 0, 1.
void floatPalette(const uint32_t* colours, FloatPalette& out) {
    for (int32_t i = 0; i < 256; ++i) {
        const uint32_t c = colours[i];
        out[size_t(i) * 4 + 0] = float((c >> 16) & 0xFF) / 255.0f;
        out[size_t(i) * 4 + 1] = float((c >> 8) & 0xFF) / 255.0f;
        out[size_t(i) * 4 + 2] = float(c & 0xFF) / 255.0f;
        out[size_t(i) * 4 + 3] = 1.0f;
    }
}

ShaderParams shaderParams(const DisplayLayout& layout) {
    return {layout.offsetX, layout.offsetY, layout.scale, 0, layout.logicalWidth, layout.logicalHeight, 0, 0};
}

// The mask replaces a modulo, which requires timingSlots to stay a power of two.
int32_t timingSlotToWrite(uint64_t framesPresented) { return int32_t(framesPresented & (timingSlots - 1)); }

int32_t timingSlotToRead(uint64_t framesPresented) {
    // Also keeps the subtraction below from wrapping. At a count of 4 the latest frame is number
    // 3, so slot 1 is read while the next write goes to slot 0.
    if (framesPresented < timingSlots) return -1;
    return int32_t((framesPresented - 3) & (timingSlots - 1));
}

double timestampMilliseconds(uint64_t begin, uint64_t end, uint64_t frequency, bool disjoint) {
    if (disjoint || frequency == 0) return -1.0;
    // The difference is unsigned, so end must not precede begin. 50000 ticks at 25000000 per
    // second give 2 ms.
    return double(end - begin) * 1000.0 / double(frequency);
}

}  // namespace quillmoor

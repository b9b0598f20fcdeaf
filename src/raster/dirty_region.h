#pragma once
// What changed in an image, finer than one rectangle: the image's rows are cut
// into bands of dirtyBandRows rows, and each band keeps the rectangle of what
// changed in it. A swarm that has closed in on the wasp leaves most of its
// bounding rectangle untouched, and a world across several monitors more so;
// presenting only the bands' rectangles spares the expansion and the copy of
// those pixels.
#include <cstdint>
#include <vector>

#include "raster/dirty_rect.h"
#include "raster/segment_view.h"

namespace quillmoor {

inline constexpr int32_t dirtyBandRows = 16;

class DirtyRegion {
public:
    DirtyRegion() = default;
    DirtyRegion(int32_t width, int32_t height) { clear(width, height); }

    // Nothing changed, in an image of that size (sizes below 0 become 0).
    void clear(int32_t width, int32_t height);
    void clear() { clear(width_, height_); }

    // Adds the rectangle, clipped to the image.
    void add(const DirtyRect& rect);
    // Adds what the other region holds inside part (all of it without a
    // part). A region of another size makes this one that size first, and
    // what it held is dropped: the image it described is gone.
    void unite(const DirtyRegion& other);
    void unite(const DirtyRegion& other, const DirtyRect& part);

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    bool empty() const { return bounds_.empty(); }
    // The bounding rectangle of everything added; all zero when empty.
    const DirtyRect& bounds() const { return bounds_; }
    // Band b holds rows b * dirtyBandRows up to the next band; its rectangle
    // lies within them and is all zero when nothing changed there.
    const std::vector<DirtyRect>& bands() const { return bands_; }
    // The pixels of the bands' rectangles.
    int64_t area() const;

    bool operator==(const DirtyRegion&) const = default;

private:
    void addClipped(const DirtyRect& rect);

    int32_t width_ = 0;
    int32_t height_ = 0;
    std::vector<DirtyRect> bands_;
    DirtyRect bounds_;
};

// Adds what one tick's erase and draw can touch: the wasp's two segments and
// every bee's old and new segment, each its bounding box. rect is the tick's
// tickDirtyRect; where a pass over every bee would cost more than the
// presents it can spare (many bees in a small rectangle: below 64 pixels a
// bee) the rectangle itself is added instead.
void addTick(DirtyRegion& region, const SegmentView& segments, const DirtyRect& rect);

}  // namespace quillmoor

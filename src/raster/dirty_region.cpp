#include "raster/dirty_region.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace quillmoor {

namespace {

// The pass over the bees costs about 20 ns a bee (measured natively), a
// pixel spared from the expansion and the copy about 1: the pass is made
// only where the rectangle holds at least this many pixels a bee, so that
// sparing a third of them pays for it.
constexpr int64_t passPixelsPerBee = 64;

}  // namespace

void DirtyRegion::clear(int32_t width, int32_t height) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    bands_.assign(size_t((height_ + dirtyBandRows - 1) / dirtyBandRows), DirtyRect{});
    bounds_ = {};
}

void DirtyRegion::add(const DirtyRect& rect) {
    const DirtyRect clipped{std::max(rect.x0, 0), std::max(rect.y0, 0), std::min(rect.x1, width_),
                            std::min(rect.y1, height_)};
    if (!clipped.empty()) addClipped(clipped);
}

void DirtyRegion::addClipped(const DirtyRect& rect) {
    bounds_ = quillmoor::unite(bounds_, rect);
    const int32_t last = (rect.y1 - 1) / dirtyBandRows;
    for (int32_t b = rect.y0 / dirtyBandRows; b <= last; ++b) {
        const DirtyRect inBand{rect.x0, std::max(rect.y0, b * dirtyBandRows), rect.x1,
                               std::min(rect.y1, (b + 1) * dirtyBandRows)};
        bands_[size_t(b)] = quillmoor::unite(bands_[size_t(b)], inBand);
    }
}

void DirtyRegion::unite(const DirtyRegion& other) { unite(other, {0, 0, other.width_, other.height_}); }

void DirtyRegion::unite(const DirtyRegion& other, const DirtyRect& part) {
    if (other.width_ != width_ || other.height_ != height_) clear(other.width_, other.height_);
    const DirtyRect within{std::max(part.x0, other.bounds_.x0), std::max(part.y0, other.bounds_.y0),
                           std::min(part.x1, other.bounds_.x1), std::min(part.y1, other.bounds_.y1)};
    if (within.empty()) return;
    const int32_t last = (within.y1 - 1) / dirtyBandRows;
    for (int32_t b = within.y0 / dirtyBandRows; b <= last; ++b) {
        const DirtyRect& r = other.bands_[size_t(b)];
        const DirtyRect cut{std::max(r.x0, within.x0), std::max(r.y0, within.y0), std::min(r.x1, within.x1),
                            std::min(r.y1, within.y1)};
        if (cut.empty()) continue;
        bands_[size_t(b)] = quillmoor::unite(bands_[size_t(b)], cut);
        bounds_ = quillmoor::unite(bounds_, cut);
    }
}

int64_t DirtyRegion::area() const {
    int64_t pixels = 0;
    for (const DirtyRect& r : bands_)
        if (!r.empty()) pixels += int64_t(r.x1 - r.x0) * (r.y1 - r.y0);
    return pixels;
}

void addTick(DirtyRegion& region, const SegmentView& s, const DirtyRect& rect) {
    if (rect.empty()) return;
    if (int64_t(rect.x1 - rect.x0) * (rect.y1 - rect.y0) < passPixelsPerBee * s.count) {
        region.add(rect);
        return;
    }
    // Inclusive bounds per band, gathered with plain minima and maxima (a
    // band no segment reached keeps x0 > x1), then added once per band.
    struct Box {
        int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
    };
    // Kept for its capacity: a tick allocates nothing.
    thread_local std::vector<Box> boxes;
    boxes.assign(region.bands().size(), Box{});
    const int32_t right = region.width() - 1, bottom = region.height() - 1;
    auto segment = [&](int32_t ax, int32_t ay, int32_t bx, int32_t by) {
        const int32_t x0 = std::max(std::min(ax, bx), 0), x1 = std::min(std::max(ax, bx), right);
        const int32_t y0 = std::max(std::min(ay, by), 0), y1 = std::min(std::max(ay, by), bottom);
        if (x0 > x1 || y0 > y1) return;
        for (int32_t b = y0 / dirtyBandRows, last = y1 / dirtyBandRows; b <= last; ++b) {
            Box& box = boxes[size_t(b)];
            box.x0 = std::min(box.x0, x0);
            box.x1 = std::max(box.x1, x1);
            box.y0 = std::min(box.y0, std::max(y0, b * dirtyBandRows));
            box.y1 = std::max(box.y1, std::min(y1, b * dirtyBandRows + dirtyBandRows - 1));
        }
    };
    segment(s.waspX[0], s.waspY[0], s.waspX[1], s.waspY[1]);
    segment(s.waspX[1], s.waspY[1], s.waspX[2], s.waspY[2]);
    const SegmentRows& fresh = s.newBees;
    const SegmentRows& old = s.oldBees;
    for (int64_t i = 0; i < s.count; ++i) {
        segment(fresh.fromX[i], fresh.fromY[i], fresh.toX[i], fresh.toY[i]);
        segment(old.fromX[i], old.fromY[i], old.toX[i], old.toY[i]);
    }
    for (const Box& box : boxes)
        if (box.x0 <= box.x1) region.add({box.x0, box.y0, box.x1 + 1, box.y1 + 1});
}

}  // namespace quillmoor

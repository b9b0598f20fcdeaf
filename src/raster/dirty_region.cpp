#include "raster/dirty_region.h"

#include <algorithm>

namespace quillmoor {

namespace {

// A pass over the bees costs a few nanoseconds a bee, a pixel spared from the
// expansion and the copy about one: below this many rectangle pixels a bee
// the pass cannot pay.
constexpr int64_t passPixelsPerBee = 16;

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
    auto segment = [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        region.add({std::min(x1, x2), std::min(y1, y2), std::max(x1, x2) + 1, std::max(y1, y2) + 1});
    };
    segment(s.waspX[0], s.waspY[0], s.waspX[1], s.waspY[1]);
    segment(s.waspX[1], s.waspY[1], s.waspX[2], s.waspY[2]);
    const SegmentRows& fresh = s.newBees;
    const SegmentRows& old = s.oldBees;
    for (int64_t i = 0; i < s.count; ++i) {
        segment(fresh.fromX[i], fresh.fromY[i], fresh.toX[i], fresh.toY[i]);
        segment(old.fromX[i], old.fromY[i], old.toX[i], old.toY[i]);
    }
}

}  // namespace quillmoor

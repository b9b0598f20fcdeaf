#pragma once
// The pixels of every short segment as byte offsets from its start for one
// row stride. Short unclipped segments are then plotted with independent
// stores instead of the walk's serial error term; the offsets come from the
// walk itself, so the bytes are the same.
#include <cstddef>
#include <cstdint>

#include "common/aligned_buffer.h"

namespace quillmoor {

class LineOffsets {
public:
    // Deltas with |dx| and |dy| up to this are covered: the default bee
    // velocity, so every segment of a default swarm but the drifting bees'.
    // The table (23 x 23 deltas of 12 offsets, 25 KB) stays inside a level-1
    // data cache next to the framebuffer lines; a reach of 16 measured slower.
    static constexpr int32_t reach = 11;
    // Offsets stored per delta: those of the longest covered segment.
    static constexpr size_t pixels = reach + 1;

    // Fills the table for the stride; left empty when an offset would not
    // fit an int32. Keeps the table when the stride has not changed.
    void build(int32_t stride);

    // The max(|dx|, |dy|) + 1 offsets of the segment from (0, 0) to
    // (dx, dy) in walk order, padded to `pixels` with repeats of the last
    // one; nullptr when the delta is not covered.
    const int32_t* find(int32_t dx, int32_t dy) const {
        constexpr uint32_t span = 2 * reach;
        if (!offsets_.data() || uint32_t(dx + reach) > span || uint32_t(dy + reach) > span) return nullptr;
        return offsets_.data() + (size_t(dy + reach) * side + size_t(dx + reach)) * pixels;
    }

    int32_t stride() const { return stride_; }

private:
    static constexpr size_t side = 2 * reach + 1;

    int32_t stride_ = 0;
    AlignedBuffer<int32_t> offsets_;
};

}  // namespace quillmoor

/*
 * Fills the table by running the line walk once per delta, in the row order find indexes.
 */
#include "raster/line_offsets.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "raster/line.h"

namespace quillmoor {

void LineOffsets::build(int32_t stride) {
    if (offsets_.data() && stride == stride_) return;
    offsets_.reset(0);
    stride_ = stride;
    // The farthest offset is reach rows plus reach columns.
    if (stride <= 0 || int64_t(reach) * (int64_t(stride) + 1) > std::numeric_limits<int32_t>::max()) return;
    offsets_.reset(side * side * pixels);
    for (int32_t dy = -reach; dy <= reach; ++dy) {
        for (int32_t dx = -reach; dx <= reach; ++dx) {
            int32_t* entry = offsets_.data() + (size_t(dy + reach) * side + size_t(dx + reach)) * pixels;
            walkOffsets(dx, dy, stride, entry);
            const size_t count = size_t(std::max(std::abs(dx), std::abs(dy))) + 1;
            // For (3, 1) the walk writes 4 offsets, and the last fills the other 8.
            std::fill(entry + count, entry + pixels, entry[count - 1]);
        }
    }
}

}  // namespace quillmoor

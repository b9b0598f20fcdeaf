/*
 * Allocates and fills the image; a create with a new stride also rebuilds the line offsets, which
 * depend on it.
 */
#include "raster/framebuffer.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace quillmoor {

void Framebuffer::create(int32_t width, int32_t height) {
    width = std::max(1, width);
    height = std::max(1, height);
    // Rounds up to a multiple of 64, 800 to 832, in int64 because widths near the int32 limit
    // would overflow.
    const int64_t stride = (int64_t(width) + 63) / 64 * 64;
    if (stride > std::numeric_limits<int32_t>::max()) throw std::bad_array_new_length();
    width_ = height_ = stride_ = 0;  // stays empty if the allocation throws
    pixels_.reset(size_t(stride) * size_t(height));  // frees the old image before allocating
    width_ = width;
    height_ = height;
    stride_ = int32_t(stride);
    lineOffsets_.build(stride_);
}

void Framebuffer::clear(uint8_t value) {
    if (pixels_.data()) std::memset(pixels_.data(), value, size_t(size()));
}

}  // namespace quillmoor

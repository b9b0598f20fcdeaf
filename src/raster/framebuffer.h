#pragma once
// The 8-bit indexed image of the logical grid. Rows are padded to a multiple
// of 64 bytes and the array is 64-byte aligned, so row-wise kernels may work
// in whole cache lines; pixel (x, y) is byte y * stride + x.
#include <cstdint>

#include "common/aligned_buffer.h"
#include "raster/line_offsets.h"

namespace quillmoor {

class Framebuffer {
public:
    Framebuffer() = default;
    Framebuffer(int32_t width, int32_t height) { create(width, height); }

    // Frees the old image and allocates a zero-filled one; sizes below 1 become 1.
    void create(int32_t width, int32_t height);
    // Fills every byte, the row padding included.
    void clear(uint8_t value);

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    int32_t stride() const { return stride_; }
    int64_t size() const { return int64_t(height_) * stride_; }
    uint8_t* pixels() { return pixels_.data(); }
    const uint8_t* pixels() const { return pixels_.data(); }
    // Short-segment offsets for this stride; read-only while drawing.
    const LineOffsets& lineOffsets() const { return lineOffsets_; }
    uint8_t at(int32_t x, int32_t y) const { return pixels_[size_t(y) * size_t(stride_) + size_t(x)]; }

private:
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t stride_ = 0;
    AlignedBuffer<uint8_t> pixels_;
    LineOffsets lineOffsets_;
};

}  // namespace quillmoor

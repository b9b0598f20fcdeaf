#pragma once
// A GIF read back with giflib and composed frame by frame as a viewer shows
// it, for tests of the writer.
#include <cstdint>
#include <string>
#include <vector>

#include "raster/dirty_rect.h"

namespace quillmoor::testing {

struct DecodedFrame {
    DirtyRect rect;
    int32_t delay = 0;
    int32_t disposal = 0;
    int32_t transparent = -1;
    bool localTable = false;
    std::vector<uint32_t> palette;  // the table the frame uses, 0x00RRGGBB
    std::vector<uint8_t> canvas;    // the whole screen after this frame, width x height indices
};

struct DecodedGif {
    std::string error;  // empty when giflib read the whole file
    int32_t width = 0;
    int32_t height = 0;
    bool loopsForever = false;
    std::vector<uint32_t> globalPalette;
    std::vector<DecodedFrame> frames;
};

DecodedGif decodeGif(const std::vector<uint8_t>& bytes);

}  // namespace quillmoor::testing

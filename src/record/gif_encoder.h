#pragma once
// A GIF89a stream of 8-bit indexed frames, written as the frames come: the
// header, the logical screen with a global colour table, the looping
// extension, then per frame its timing, its rectangle, a local colour table
// where the palette differs from the global one, and the LZW-coded indices.
// Nothing of a frame is kept once it is written.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/byte_sink.h"
#include "raster/dirty_rect.h"

namespace quillmoor {

// One frame: the rectangle `rect` of an image whose pixel (x, y) is
// pixels[y * pitch + x], shown for delay hundredths of a second. Pixels equal
// to `transparent` (when 0..255) leave the previous frame's pixel showing.
struct GifFrame {
    const uint8_t* pixels = nullptr;
    int64_t pitch = 0;
    DirtyRect rect;
    const uint32_t* palette = nullptr;  // 256 entries, 0x00RRGGBB
    uint16_t delay = 0;
    int32_t transparent = -1;
};

// The largest width or height the format stores.
inline constexpr int32_t kGifMaxSide = 65535;

class GifEncoder {
public:
    explicit GifEncoder(ByteSink& sink);

    // The header, the screen of width x height with `palette` as its global
    // colour table, and the extension that loops the animation for ever.
    bool begin(int32_t width, int32_t height, const uint32_t* palette);
    // The rectangle must lie inside the screen and hold at least one pixel.
    bool addFrame(const GifFrame& frame);
    // The trailer; the stream is complete once this returned true.
    bool finish();

private:
    bool put(const uint8_t* data, size_t size);
    bool putColourTable(const uint32_t* palette);
    bool putIndices(const GifFrame& frame);

    ByteSink& sink_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    std::vector<uint32_t> globalPalette_;
    // The LZW string table: (prefix code, next index) pairs with their codes,
    // pair << 12 | code, in an open-addressed table of 8192 slots (0 empty),
    // small enough to stay in the first-level cache. The slots filled since
    // the last clear are listed, so that a clear resets only those.
    std::vector<uint32_t> hash_;
    std::vector<uint32_t> added_;
    // Runs of one index, where frames spend most of their pixels: for each
    // code whether its string is n copies of one index (n, else 0), and for
    // each index the codes of its runs by length, so that a run is matched
    // by counting equal pixels instead of one table load per pixel.
    std::vector<uint16_t> runLength_;
    std::vector<uint8_t> runIndex_;
    std::vector<uint16_t> runCodes_;
    std::vector<uint16_t> longestRun_;
    bool ok_ = true;
};

}  // namespace quillmoor

/*
 * Decodes a GIF held in memory with giflib and replays its images onto one canvas of colour
 * indices, keeping a copy of the canvas after each image. decodeGif has giflib read everything
 * through readBytes, which draws on a Reader that lives on decodeGif's stack, and then fills in
 * size, palettes, loop flag and frames. A failure to open or read returns early with the error
 * text set and no frames.
 */
#include "gif_decoding.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>

namespace quillmoor::testing {

namespace {

struct Reader {
    const std::vector<uint8_t>* bytes;
    size_t at = 0;
};

int readBytes(GifFileType* file, GifByteType* into, int wanted) {
    Reader& r = *static_cast<Reader*>(file->UserData);
    // The request is cut to what is left, so with 10 bytes remaining a request for 255 yields 10,
    // and 0 at the end. giflib takes a short count as a failed read, which is how a truncated file
    // becomes an error.
    const size_t n = std::min(size_t(wanted), r.bytes->size() - r.at);
    std::memcpy(into, r.bytes->data() + r.at, n);
    r.at += n;
    return int(n);
}

std::vector<uint32_t> coloursOf(const ColorMapObject* map) {
    std::vector<uint32_t> colours;
    if (!map) return colours;
    for (int i = 0; i < map->ColorCount; ++i) {
        const GifColorType& c = map->Colors[i];
        colours.push_back(uint32_t(c.Red) << 16 | uint32_t(c.Green) << 8 | c.Blue);
    }
    return colours;
}

bool isLoopForever(const ExtensionBlock* blocks, int count) {
    // The loop count sits in the block after the application header, so the last block is not
    // tried as a header; blocks[i + 1] then exists.
    for (int i = 0; i + 1 < count; ++i) {
        const ExtensionBlock& b = blocks[i];
        if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11 &&
            std::memcmp(b.Bytes, "NETSCAPE2.0", 11) == 0) {
            const ExtensionBlock& data = blocks[i + 1];
            // Byte 0 is the sub-block number and the other two are the loop count, low byte first,
            // where 0 means endless. A count of 5 gives false.
            return data.ByteCount == 3 && data.Bytes[0] == 1 && data.Bytes[1] == 0 && data.Bytes[2] == 0;
        }
    }
    return false;
}

}  // namespace

DecodedGif decodeGif(const std::vector<uint8_t>& bytes) {
    DecodedGif gif;
    Reader reader{&bytes};
    int error = 0;
    GifFileType* file = DGifOpen(&reader, readBytes, &error);
    if (!file) {
        gif.error = GifErrorString(error);
        return gif;
    }
    if (DGifSlurp(file) != GIF_OK) {
        // The error is read before closing, because DGifCloseFile frees the file structure.
        gif.error = GifErrorString(file->Error);
        DGifCloseFile(file, &error);
        return gif;
    }
    gif.width = file->SWidth;
    gif.height = file->SHeight;
    gif.globalPalette = coloursOf(file->SColorMap);
    std::vector<uint8_t> canvas(size_t(gif.width) * size_t(gif.height), 0);
    for (int i = 0; i < file->ImageCount; ++i) {
        const SavedImage& image = file->SavedImages[i];
        if (i == 0) gif.loopsForever = isLoopForever(image.ExtensionBlocks, image.ExtensionBlockCount);
        DecodedFrame frame;
        GraphicsControlBlock control{};
        // An image without a graphics control block fails here and keeps the defaults, with
        // transparent at -1, which no 8-bit index can equal.
        if (DGifSavedExtensionToGCB(file, i, &control) == GIF_OK) {
            frame.delay = control.DelayTime;
            frame.disposal = control.DisposalMode;
            frame.transparent = control.TransparentColor;
        }
        const GifImageDesc& d = image.ImageDesc;
        frame.rect = {d.Left, d.Top, d.Left + d.Width, d.Top + d.Height};
        frame.localTable = d.ColorMap != nullptr;
        frame.palette = frame.localTable ? coloursOf(d.ColorMap) : gif.globalPalette;
        for (int y = 0; y < d.Height; ++y)
            for (int x = 0; x < d.Width; ++x) {
                const uint8_t index = image.RasterBits[size_t(y) * size_t(d.Width) + size_t(x)];
                const int cx = d.Left + x, cy = d.Top + y;
                // Transparent pixels leave the earlier image's index in place. The bounds keep an
                // image that overhangs the screen from writing outside the canvas: with width 10
                // and Left 8, x = 2 gives cx = 10 and is skipped.
                if (index == frame.transparent || cx >= gif.width || cy >= gif.height) continue;
                canvas[size_t(cy) * size_t(gif.width) + size_t(cx)] = index;
            }
        frame.canvas = canvas;
        gif.frames.push_back(std::move(frame));
    }
    DGifCloseFile(file, &error);
    return gif;
}

}  // namespace quillmoor::testing

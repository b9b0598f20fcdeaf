/*
 * Writes an animated GIF to a byte sink: begin sends the header, the global colours and the loop
 * block, addFrame one rectangle of LZW-compressed indices, and finish the trailer, in that order.
 * The first failed write clears ok_, and nothing more is sent. putIndices finds known strings in a
 * hash table, with a shortcut for runs of one index, and CodePacker cuts the codes into
 * sub-blocks. The tables are set up in begin, and each frame's compression leaves them ready for
 * the next.
 */
#include "record/gif_encoder.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace quillmoor {

namespace {

constexpr int32_t kMinCodeSize = 8;
constexpr uint32_t kClearCode = 256;
constexpr uint32_t kEndCode = 257;
constexpr uint32_t kFirstFreeCode = 258;
constexpr uint32_t kCodeLimit = 4096;  // 12-bit codes
constexpr int32_t kMaxCodeBits = 12;
constexpr size_t kSubBlock = 255;
// At most 4096 - 258 = 3838 strings are stored at once, under half of the 8192 slots, so a probe
// always meets a free one.
constexpr int32_t kHashBits = 13;
constexpr uint32_t kHashSize = 1u << kHashBits;

// Low byte first, as GIF stores its numbers: 800 becomes 0x20, 0x03. Higher bits than the 16th are
// dropped.
void putU16(uint8_t* at, int32_t value) {
    at[0] = uint8_t(value & 0xFF);
    at[1] = uint8_t((value >> 8) & 0xFF);
}

// Packs codes from the least significant bit on into sub-blocks of at most
// 255 bytes, each behind its length byte, and hands them to the sink a few
// kilobytes at a time.
class CodePacker {
public:
    explicit CodePacker(ByteSink& sink) : sink_(sink) {}

    // Fewer than 8 bits stay pending between calls, so a 12-bit code makes at most 19.
    void put(uint32_t code, int32_t bits) {
        pending_ |= uint64_t(code) << pendingBits_;
        pendingBits_ += bits;
        while (pendingBits_ >= 8) {
            byte(uint8_t(pending_));
            pending_ >>= 8;
            pendingBits_ -= 8;
        }
    }

    // The last partial byte, the last sub-block and the empty block that ends the data.
    bool close() {
        if (pendingBits_ > 0) byte(uint8_t(pending_));
        endBlock();
        buffer_[used_++] = 0;
        flush();
        return ok_;
    }

private:
    void byte(uint8_t value) {
        if (blockLength_ == 0) {
            // Room for the length byte, 255 data bytes and the final empty block. Flushing only
            // between blocks keeps the length byte in the buffer until endBlock fills it in.
            if (used_ + kSubBlock + 2 > buffer_.size()) flush();
            blockStart_ = used_++;
        }
        buffer_[used_++] = value;
        if (++blockLength_ == kSubBlock) endBlock();
    }
    void endBlock() {
        if (blockLength_ == 0) return;
        buffer_[blockStart_] = uint8_t(blockLength_);
        blockLength_ = 0;
    }
    void flush() {
        if (used_ > 0 && ok_) ok_ = sink_.write(buffer_.data(), used_);
        used_ = 0;
    }

    ByteSink& sink_;
    std::array<uint8_t, 16 * (kSubBlock + 1) + 1> buffer_{};
    size_t used_ = 0;
    size_t blockStart_ = 0;
    size_t blockLength_ = 0;
    uint64_t pending_ = 0;
    int32_t pendingBits_ = 0;
    bool ok_ = true;
};

}  // namespace

GifEncoder::GifEncoder(ByteSink& sink) : sink_(sink) {}

bool GifEncoder::put(const uint8_t* data, size_t size) {
    if (ok_) ok_ = sink_.write(data, size);
    return ok_;
}

bool GifEncoder::putColourTable(const uint32_t* palette) {
    std::array<uint8_t, 256 * 3> table;
    for (size_t i = 0; i < 256; ++i) {
        table[3 * i] = uint8_t(palette[i] >> 16);
        table[3 * i + 1] = uint8_t(palette[i] >> 8);
        table[3 * i + 2] = uint8_t(palette[i]);
    }
    return put(table.data(), table.size());
}

bool GifEncoder::begin(int32_t width, int32_t height, const uint32_t* palette) {
    width_ = width;
    height_ = height;
    globalPalette_.assign(palette, palette + 256);
    hash_.assign(kHashSize, 0);
    added_.clear();
    added_.reserve(kCodeLimit);
    runLength_.assign(kCodeLimit, 0);
    runIndex_.assign(kCodeLimit, 0);
    // One row per index; column n - 1 holds the code for a run of n pixels, valid up to
    // longestRun_.
    runCodes_.assign(size_t(kCodeLimit) * 256, 0);
    longestRun_.assign(256, 1);
    for (uint32_t index = 0; index < 256; ++index) {
        runLength_[index] = 1;
        runIndex_[index] = uint8_t(index);
        runCodes_[size_t(index) * kCodeLimit] = uint16_t(index);
    }

    uint8_t screen[13] = {'G', 'I', 'F', '8', '9', 'a'};
    putU16(screen + 6, width);
    putU16(screen + 8, height);
    screen[10] = 0xF7;  // global table of 2^(7+1) entries, 8 bits per primary
    screen[11] = 0;     // background index
    screen[12] = 0;     // square pixels
    // Loop count 0: for ever.
    static constexpr uint8_t looping[19] = {0x21, 0xFF, 11,  'N', 'E', 'T', 'S', 'C', 'A', 'P',
                                            'E',  '2',  '.', '0', 3,   1,   0,   0,   0};
    return put(screen, sizeof screen) && putColourTable(palette) && put(looping, sizeof looping);
}

bool GifEncoder::addFrame(const GifFrame& frame) {
    const bool transparent = frame.transparent >= 0 && frame.transparent <= 255;
    uint8_t control[8] = {0x21, 0xF9, 4, uint8_t((1 << 2) | (transparent ? 1 : 0))};  // disposal 1: keep
    putU16(control + 4, frame.delay);
    control[6] = transparent ? uint8_t(frame.transparent) : 0;
    control[7] = 0;

    // A frame carries its own 768 bytes of colours only when they differ from those given to
    // begin.
    const bool local = !std::equal(globalPalette_.begin(), globalPalette_.end(), frame.palette);
    uint8_t descriptor[10] = {0x2C};
    putU16(descriptor + 1, frame.rect.x0);
    putU16(descriptor + 3, frame.rect.y0);
    putU16(descriptor + 5, frame.rect.x1 - frame.rect.x0);
    putU16(descriptor + 7, frame.rect.y1 - frame.rect.y0);
    descriptor[9] = local ? 0x87 : 0x00;  // a local table of 256 entries, not interlaced

    if (!put(control, sizeof control) || !put(descriptor, sizeof descriptor)) return false;
    if (local && !putColourTable(frame.palette)) return false;
    return putIndices(frame);
}

// The prefix is the code of the string matched so far. If the prefix plus the next pixel is known,
// that becomes the prefix; if not, the prefix is sent, the longer string gets the next free code,
// and matching starts again from that pixel. Four pixels of index 7 go out as 7, 258, 7, between
// the clear and end codes.
bool GifEncoder::putIndices(const GifFrame& frame) {
    const uint8_t minimum = kMinCodeSize;
    if (!put(&minimum, 1)) return false;

    CodePacker packer(sink_);
    uint32_t* const table = hash_.data();
    uint16_t* const runLength = runLength_.data();
    uint8_t* const runIndex = runIndex_.data();
    uint16_t* const runCodes = runCodes_.data();
    uint16_t* const longestRun = longestRun_.data();
    int32_t bits = kMinCodeSize + 1;
    uint32_t next = kFirstFreeCode;
    // Empties only the slots in use. runLength and runIndex need no reset, since a code's entries
    // are written before it can become the prefix.
    const auto restart = [&] {
        for (const uint32_t slot : added_) table[slot] = 0;
        added_.clear();
        std::fill(longestRun, longestRun + 256, uint16_t(1));
        bits = kMinCodeSize + 1;
        next = kFirstFreeCode;
    };

    packer.put(kClearCode, bits);
    const DirtyRect& r = frame.rect;
    // The first pixel is the first prefix, so the rectangle must hold at least one. Strings run on
    // across row ends.
    uint32_t prefix = frame.pixels[int64_t(r.y0) * frame.pitch + r.x0];
    int32_t x = r.x0 + 1;
    for (int32_t y = r.y0; y < r.y1; ++y, x = r.x0) {
        const uint8_t* row = frame.pixels + int64_t(y) * frame.pitch;
        while (x < r.x1) {
            const uint8_t index = row[x];
            // The prefix is a run of this index: the longest known run that
            // the pixels continue is the match, as pixel by pixel.
            const int32_t length = runLength[prefix];
            if (length != 0 && runIndex[prefix] == index && longestRun[index] > length) {
                // Runs grow by one pixel at a time, so every length up to longestRun has a code.
                // With length 1, longestRun 5 and three equal pixels ahead, same ends at 3 and the
                // prefix becomes the code for 4.
                const int32_t limit = std::min(r.x1 - x, longestRun[index] - length);
                int32_t same = 1;
                while (same < limit && row[x + same] == index) ++same;
                prefix = runCodes[size_t(index) * kCodeLimit + size_t(length + same - 1)];
                x += same;
                continue;
            }
            // A slot holds this 20-bit pair above its 12-bit code. Codes in the table start at
            // 258, so a used slot is never 0.
            const uint32_t pair = prefix << 8 | index;
            uint32_t slot = (pair * 0x9E3779B1u) >> (32 - kHashBits);
            uint32_t entry;
            while ((entry = table[slot]) != 0 && (entry >> 12) != pair) slot = (slot + 1) & (kHashSize - 1);
            ++x;
            if (entry) {
                prefix = entry & 0xFFF;
                continue;
            }
            packer.put(prefix, bits);
            table[slot] = pair << 12 | next;
            added_.push_back(slot);
            const bool run = length != 0 && runIndex[prefix] == index;
            runLength[next] = uint16_t(run ? length + 1 : 0);
            runIndex[next] = index;
            if (run) {
                runCodes[size_t(index) * kCodeLimit + size_t(length)] = uint16_t(next);
                longestRun[index] = uint16_t(length + 1);
            }
            // The decoder widens its codes once its table reaches the
            // current width's limit, one code after the encoder added the
            // entry that reaches it.
            if (next == (1u << bits) && bits < kMaxCodeBits) ++bits;
            // Codes 258 to 4095 are used up. The clear code makes the decoder drop its table too,
            // and both sides go back to 9 bits.
            if (++next == kCodeLimit) {
                packer.put(kClearCode, bits);
                restart();
            }
            prefix = index;
        }
    }
    packer.put(prefix, bits);
    // The decoder adds an entry for this last code too before it reads the end.
    if (next == (1u << bits) && bits < kMaxCodeBits) ++bits;
    packer.put(kEndCode, bits);
    // The next frame's data opens with a clear code, so it must find the table empty.
    restart();
    if (!packer.close()) ok_ = false;
    return ok_;
}

bool GifEncoder::finish() {
    static constexpr uint8_t trailer = 0x3B;
    return put(&trailer, 1);
}

}  // namespace quillmoor

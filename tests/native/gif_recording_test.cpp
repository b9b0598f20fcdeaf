// The GIF writer read back with giflib: every frame, composed over the ones
// before it, holds exactly the indices and colours that were written.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

#include "engine/engine.h"
#include "gif_decoding.h"
#include "record/gif_recording.h"

namespace quillmoor {
namespace {

using testing::DecodedGif;
using testing::decodeGif;

struct MemorySink final : ByteSink {
    std::vector<uint8_t> bytes;
    size_t limit = SIZE_MAX;  // a disk that fills up after this many bytes
    bool write(const uint8_t* data, size_t size) override {
        if (bytes.size() + size > limit) return false;
        bytes.insert(bytes.end(), data, data + size);
        return true;
    }
};

std::array<uint32_t, 256> rampPalette(uint32_t salt) {
    std::array<uint32_t, 256> p{};
    for (uint32_t i = 0; i < 256; ++i) p[i] = ((i * 0x010305u) ^ (salt * 0x9E3779u)) & 0xFFFFFFu;
    return p;
}

// A de Bruijn sequence of the pairs of 256 indices: no pair of neighbours
// repeats, so every pixel after the first adds one LZW string, and the
// string table fills after a known number of pixels.
std::vector<uint8_t> everyPairOnce() {
    constexpr int k = 256, n = 2;
    std::vector<int> a(k * n, 0);
    std::vector<uint8_t> out;
    auto db = [&](auto&& self, int t, int p) -> void {
        if (t > n) {
            if (n % p == 0)
                for (int j = 1; j <= p; ++j) out.push_back(uint8_t(a[j]));
            return;
        }
        a[t] = a[t - p];
        self(self, t + 1, p);
        for (int j = a[t - p] + 1; j < k; ++j) {
            a[t] = j;
            self(self, t + 1, t);
        }
    };
    db(db, 1, 1);
    return out;
}

struct Image {
    int32_t width, height;
    std::vector<uint8_t> pixels;
};

void expectCanvas(const DecodedGif& gif, size_t frame, const Image& want) {
    ASSERT_LT(frame, gif.frames.size());
    const std::vector<uint8_t>& canvas = gif.frames[frame].canvas;
    ASSERT_EQ(canvas.size(), want.pixels.size());
    const auto diff = std::mismatch(canvas.begin(), canvas.end(), want.pixels.begin());
    ASSERT_TRUE(diff.first == canvas.end()) << "frame " << frame << " differs at pixel "
                                            << (diff.first - canvas.begin());
}

// Single frames of every shape the LZW coder must handle.
TEST(GifEncoder, SingleFramesDecodeToTheirIndices) {
    std::mt19937 random(7);
    const std::vector<uint8_t> pairs = everyPairOnce();
    ASSERT_EQ(pairs.size(), 65536u);
    auto image = [&](int32_t w, int32_t h, auto pixel) {
        Image im{w, h, std::vector<uint8_t>(size_t(w) * size_t(h))};
        for (size_t i = 0; i < im.pixels.size(); ++i) im.pixels[i] = pixel(i);
        return im;
    };
    // 258 + 3838 = 4096: with every pair new, the table is full after 3839
    // pixels; the cases run just before, at and after that point, and over
    // several clears.
    const struct {
        const char* name;
        Image image;
    } cases[] = {
        {"one pixel", image(1, 1, [](size_t) { return 9; })},
        {"one colour", image(300, 200, [](size_t) { return 0; })},
        {"noise", image(640, 480, [&](size_t) { return uint8_t(random()); })},
        {"table one short of full", image(3838, 1, [&](size_t i) { return pairs[i]; })},
        {"table full with the last pixel", image(3839, 1, [&](size_t i) { return pairs[i]; })},
        {"table full one pixel before the end", image(3840, 1, [&](size_t i) { return pairs[i]; })},
        {"every pair, many clears", image(256, 256, [&](size_t i) { return pairs[i]; })},
        {"16384 wide", image(16384, 3, [&](size_t i) { return uint8_t(i % 7 == 0 ? random() : i / 5000); })},
        {"runs across rows", image(7, 900, [](size_t i) { return uint8_t(i / 1000); })},
    };
    const auto palette = rampPalette(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemorySink sink;
        GifEncoder encoder(sink);
        ASSERT_TRUE(encoder.begin(c.image.width, c.image.height, palette.data()));
        ASSERT_TRUE(encoder.addFrame({c.image.pixels.data(), c.image.width, {0, 0, c.image.width, c.image.height},
                                      palette.data(), 5}));
        ASSERT_TRUE(encoder.finish());
        const DecodedGif gif = decodeGif(sink.bytes);
        ASSERT_EQ(gif.error, "");
        EXPECT_EQ(gif.width, c.image.width);
        EXPECT_EQ(gif.height, c.image.height);
        EXPECT_TRUE(gif.loopsForever);
        ASSERT_EQ(gif.frames.size(), 1u);
        EXPECT_EQ(gif.frames[0].delay, 5);
        EXPECT_EQ(gif.frames[0].disposal, 1);
        EXPECT_FALSE(gif.frames[0].localTable);
        EXPECT_TRUE(std::equal(palette.begin(), palette.end(), gif.globalPalette.begin(), gif.globalPalette.end()));
        expectCanvas(gif, 0, c.image);
    }
}

// Palette cycling: a frame whose palette differs from the first carries its
// own table, and one that returns to the first palette does not.
TEST(GifEncoder, LocalTablesOnlyWherePalettesDiffer) {
    const auto first = rampPalette(1), second = rampPalette(2);
    Image im{16, 8, std::vector<uint8_t>(128)};
    std::iota(im.pixels.begin(), im.pixels.end(), uint8_t(0));
    MemorySink sink;
    GifEncoder encoder(sink);
    ASSERT_TRUE(encoder.begin(16, 8, first.data()));
    const uint32_t* palettes[] = {first.data(), second.data(), first.data(), second.data()};
    for (const uint32_t* p : palettes) ASSERT_TRUE(encoder.addFrame({im.pixels.data(), 16, {2, 1, 9, 5}, p, 3}));
    ASSERT_TRUE(encoder.finish());
    const DecodedGif gif = decodeGif(sink.bytes);
    ASSERT_EQ(gif.error, "");
    ASSERT_EQ(gif.frames.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const bool differs = palettes[i] == second.data();
        EXPECT_EQ(gif.frames[i].localTable, differs);
        EXPECT_TRUE(std::equal(gif.frames[i].palette.begin(), gif.frames[i].palette.end(), palettes[i],
                               palettes[i] + 256));
        EXPECT_EQ(gif.frames[i].rect, (DirtyRect{2, 1, 9, 5}));
    }
}

// Delays at several tick rates: whole hundredths summing to the ticks' time
// exactly, never below 2 (viewers show 0 and 1 as 10, so such a frame would
// stall every loop); a last piece worth less joins the frame before it.
TEST(GifRecording, DelaysKeepTheClock) {
    const struct {
        const char* name;
        int32_t hz;
        int32_t ticks;
        int32_t framesWanted;
        std::vector<int> lastDelays;
    } cases[] = {
        {"one tick a frame", 25, 100, 100, {4, 4, 4}},
        {"a whole last frame of one tick", 50, 101, 101, {2, 2, 2}},
        {"whole frames", 60, 120, 60, {3, 4, 3}},
        {"a last tick worth 2", 60, 121, 61, {4, 3, 2}},
        {"a last tick worth 1", 60, 5, 2, {3, 5}},
        {"a stop one tick after a frame, worth 2", 60, 7, 4, {4, 3, 2}},
        {"a stop one tick after a frame, worth 1", 60, 11, 5, {3, 3, 5}},
        {"two last ticks worth 1", 144, 500, 166, {2, 2, 3}},
        {"ten last ticks worth 1", 1000, 1010, 50, {2, 2, 3}},
        {"a last tick worth 0", 1000, 1001, 50, {2, 2, 2}},
        {"shorter than one frame", 1000, 5, 1, {1}},
    };
    Framebuffer fb(4, 3);
    Palette palette;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.name << ": " << c.hz << " ticks/s, " << c.ticks << " ticks");
        MemorySink sink;
        GifRecording recording(sink, c.hz);
        ASSERT_TRUE(recording.begin(fb, palette));
        for (int32_t t = 0; t < c.ticks;) {
            const int32_t n = std::min(recording.ticksToNextFrame(), c.ticks - t);
            ASSERT_TRUE(recording.afterTicks(fb, palette, n, {}));
            t += n;
        }
        ASSERT_TRUE(recording.finish(fb, palette));
        EXPECT_EQ(recording.framesWritten(), c.framesWanted);
        const DecodedGif gif = decodeGif(sink.bytes);
        ASSERT_EQ(gif.error, "");
        ASSERT_EQ(int32_t(gif.frames.size()), c.framesWanted);
        std::vector<int> delays;
        for (const auto& frame : gif.frames) delays.push_back(frame.delay);
        if (delays.size() > 1) EXPECT_GE(*std::min_element(delays.begin(), delays.end()), 2);
        const std::vector<int> last(delays.end() - std::ptrdiff_t(c.lastDelays.size()), delays.end());
        EXPECT_EQ(last, c.lastDelays);
        EXPECT_EQ(std::accumulate(delays.begin(), delays.end(), int64_t(0)),
                  (int64_t(c.ticks) * 100 * 2 + c.hz) / (2 * c.hz));
    }
    EXPECT_EQ(gifTicksPerFrame(60), 2);
    EXPECT_EQ(gifTicksPerFrame(50), 1);
    EXPECT_EQ(gifTicksPerFrame(144), 3);
    const int64_t sixty[] = {3, 4, 3, 3, 4, 3};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(gifCentisecondsAt(2 * (i + 1), 60) - gifCentisecondsAt(2 * i, 60), sixty[i]);
}

Image framebufferImage(const Framebuffer& fb) {
    Image im{fb.width(), fb.height(), {}};
    for (int32_t y = 0; y < fb.height(); ++y)
        im.pixels.insert(im.pixels.end(), fb.pixels() + int64_t(y) * fb.stride(),
                         fb.pixels() + int64_t(y) * fb.stride() + fb.width());
    return im;
}

// A swarm recorded tick by tick: each frame, composed over the earlier
// ones, is the framebuffer at its tick, for the default swarm and for one
// that XOR-draws with a single-colour ramp; the palette is the engine's. A
// last tick too short for a frame of its own shows in the frame before it,
// so the animation still ends on the last tick's picture.
TEST(GifRecording, FramesAreTheFramebufferAtTheirTicks) {
    struct Case {
        const char* name;
        int32_t variant;
        int32_t hz;
        int32_t ticks;
        bool lastTickJoins;
    } cases[] = {
        {"default", 0, 60, 121, false},
        {"xswarm order", 1, 60, 90, false},
        {"a last tick worth 1", 0, 60, 11, true},
        {"a last tick worth 0", 1, 1000, 1001, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settings settings;
        if (c.variant != 0) applyHistoricalDefaults(settings, uint8_t(c.variant));
        settings.TickRateHz = c.hz;
        Engine engine;
        engine.configure(settings, 320, 200, 96, false, 1234);
        MemorySink sink;
        GifRecording recording(sink, settings.TickRateHz);
        ASSERT_TRUE(recording.begin(engine.framebuffer(), engine.palette()));
        const int32_t k = gifTicksPerFrame(c.hz);
        std::vector<Image> shown;
        for (int32_t t = 0; t < c.ticks; ++t) {
            const DirtyRect dirty = engine.tick();
            ASSERT_TRUE(recording.afterTicks(engine.framebuffer(), engine.palette(), 1, dirty));
            if (recording.ticksToNextFrame() == k) shown.push_back(framebufferImage(engine.framebuffer()));
        }
        ASSERT_TRUE(recording.finish(engine.framebuffer(), engine.palette()));
        if (c.ticks % k != 0) {
            if (c.lastTickJoins) shown.pop_back();
            shown.push_back(framebufferImage(engine.framebuffer()));
        }

        const DecodedGif gif = decodeGif(sink.bytes);
        ASSERT_EQ(gif.error, "");
        ASSERT_EQ(gif.frames.size(), shown.size());
        EXPECT_TRUE(std::equal(gif.globalPalette.begin(), gif.globalPalette.end(), engine.palette().colours.begin(),
                               engine.palette().colours.end()));
        for (size_t i = 0; i < shown.size(); ++i) {
            expectCanvas(gif, i, shown[i]);
            EXPECT_FALSE(gif.frames[i].localTable);
            EXPECT_GE(gif.frames[i].delay, 2) << "frame " << i;
        }
        // Later frames hold only what changed, not the whole picture.
        const DirtyRect last = gif.frames.back().rect;
        EXPECT_TRUE(last.x1 - last.x0 < 320 || last.y1 - last.y0 < 200);
    }
}

// A sink that stops taking bytes ends the recording: every later call fails
// and nothing more is written.
TEST(GifRecording, AFailedWriteEndsTheRecording) {
    Framebuffer fb(64, 64);
    Palette palette;
    MemorySink sink;
    sink.limit = 1000;
    GifRecording recording(sink, 60);
    ASSERT_TRUE(recording.begin(fb, palette));
    bool failed = false;
    for (int t = 0; t < 100 && !failed; ++t) failed = !recording.afterTicks(fb, palette, 1, {0, 0, 64, 64});
    EXPECT_TRUE(failed);
    const size_t written = sink.bytes.size();
    sink.limit = SIZE_MAX;
    EXPECT_FALSE(recording.afterTicks(fb, palette, 2, {0, 0, 64, 64}));
    EXPECT_FALSE(recording.finish(fb, palette));
    EXPECT_EQ(sink.bytes.size(), written);
}

}  // namespace
}  // namespace quillmoor

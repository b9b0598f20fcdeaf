/*
 * Turns a ticking framebuffer into GIF frames through a buffer that holds one frame back. Ticks
 * and dirty rectangles gather until a frame is due; then the held frame is written and the current
 * picture takes its place, so the output runs one frame behind. finish settles the leftover ticks
 * and writes the trailer. begin must come first, because it sizes the held buffer. Once a write
 * fails, ok_ stays false and no more frames or trailer go out.
 */
#include "record/gif_recording.h"

#include <algorithm>
#include <cstring>

namespace quillmoor {

namespace {

// Common viewers show a delay of 0 or 1 hundredths as 10.
constexpr int64_t kShortestDelay = 2;

// Nothing changed: one pixel as it is, so that the frame still takes its time.
DirtyRect shownRect(const DirtyRect& changed) { return changed.empty() ? DirtyRect{0, 0, 1, 1} : changed; }

}  // namespace

int32_t gifTicksPerFrame(int32_t tickRateHz) {
    const int32_t hz = std::max(1, tickRateHz);
    return (hz + 49) / 50;
}

// The fraction 100 * tick / hz is doubled so that the half for rounding stays an integer. At 60 Hz
// ticks 2, 4 and 6 end at 3, 7 and 10, so the delays are 3, 4 and 3 and no rounding error builds
// up.
int64_t gifCentisecondsAt(int64_t tick, int32_t tickRateHz) {
    const int64_t hz = std::max(1, tickRateHz);
    return (200 * tick + hz) / (2 * hz);
}

GifRecording::GifRecording(ByteSink& sink, int32_t tickRateHz)
    : encoder_(sink), tickRateHz_(std::max(1, tickRateHz)), ticksPerFrame_(gifTicksPerFrame(tickRateHz)) {}

bool GifRecording::begin(const Framebuffer& framebuffer, const Palette& palette) {
    // The first frame is the whole picture.
    pendingDirty_ = {0, 0, framebuffer.width(), framebuffer.height()};
    held_.pitch = framebuffer.width();
    // Sized for the whole screen, so that a rectangle is copied to its own coordinates without an
    // offset.
    held_.pixels.assign(size_t(framebuffer.width()) * size_t(framebuffer.height()), 0);
    ok_ = encoder_.begin(framebuffer.width(), framebuffer.height(), palette.colours.data());
    return ok_;
}

bool GifRecording::afterTicks(const Framebuffer& framebuffer, const Palette& palette, int32_t n,
                              const DirtyRect& dirty) {
    pendingTicks_ += n;
    ticks_ += n;
    pendingDirty_ = unite(pendingDirty_, dirty);
    if (pendingTicks_ >= ticksPerFrame_ && ok_) {
        // The held frame must go out before holdFrame overwrites its pixels. For the first
        // completed frame nothing is held, and writeHeld just succeeds.
        ok_ = writeHeld();
        if (ok_) holdFrame(framebuffer, palette);
    }
    return ok_;
}

bool GifRecording::finish(const Framebuffer& framebuffer, const Palette& palette) {
    if (pendingTicks_ > 0 && ok_) {
        // At 120 Hz a frame covers 3 ticks; one tick left after tick 3 gives 3 - 3 = 0 hundredths,
        // so it joins the held frame.
        const int64_t rest = gifCentisecondsAt(ticks_, tickRateHz_) - gifCentisecondsAt(shownTicks_, tickRateHz_);
        if (held_.present && rest < kShortestDelay) {
            // The last picture covers what the held frame changed as well.
            held_.present = false;
            ok_ = write(framebuffer.pixels(), framebuffer.stride(), unite(held_.rect, pendingDirty_),
                        palette.colours.data(), held_.delay + rest);
        } else {
            ok_ = writeHeld() && write(framebuffer.pixels(), framebuffer.stride(), pendingDirty_,
                                       palette.colours.data(), rest);
        }
    } else if (ok_) {
        ok_ = writeHeld();
    }
    if (ok_) ok_ = encoder_.finish();
    return ok_;
}

void GifRecording::holdFrame(const Framebuffer& framebuffer, const Palette& palette) {
    const DirtyRect rect = shownRect(pendingDirty_);
    for (int32_t y = rect.y0; y < rect.y1; ++y)
        std::memcpy(held_.pixels.data() + y * held_.pitch + rect.x0,
                    framebuffer.pixels() + int64_t(y) * framebuffer.stride() + rect.x0, size_t(rect.x1 - rect.x0));
    held_.rect = rect;
    held_.palette = palette.colours;
    // Taken before shownTicks_ moves on, which would make the difference zero.
    held_.delay = gifCentisecondsAt(ticks_, tickRateHz_) - gifCentisecondsAt(shownTicks_, tickRateHz_);
    held_.present = true;
    pendingTicks_ = 0;
    pendingDirty_ = {};
    shownTicks_ = ticks_;
}

bool GifRecording::writeHeld() {
    if (!held_.present) return true;
    held_.present = false;
    return write(held_.pixels.data(), held_.pitch, held_.rect, held_.palette.data(), held_.delay);
}

bool GifRecording::write(const uint8_t* pixels, int64_t pitch, const DirtyRect& rect, const uint32_t* palette,
                         int64_t delay) {
    GifFrame frame;
    frame.pixels = pixels;
    frame.pitch = pitch;
    frame.rect = shownRect(rect);
    frame.palette = palette;
    // The format stores 16 bits; a longer delay is cut to 65535 instead of wrapping.
    frame.delay = uint16_t(std::min<int64_t>(delay, 65535));
    ++frames_;
    return encoder_.addFrame(frame);
}

}  // namespace quillmoor

#include "record/gif_recording.h"

#include <algorithm>

namespace quillmoor {

int32_t gifTicksPerFrame(int32_t tickRateHz) {
    const int32_t hz = std::max(1, tickRateHz);
    return (hz + 49) / 50;
}

int64_t gifCentisecondsAt(int64_t tick, int32_t tickRateHz) {
    const int64_t hz = std::max(1, tickRateHz);
    return (200 * tick + hz) / (2 * hz);
}

GifRecording::GifRecording(ByteSink& sink, int32_t tickRateHz)
    : encoder_(sink), tickRateHz_(std::max(1, tickRateHz)), ticksPerFrame_(gifTicksPerFrame(tickRateHz)) {}

bool GifRecording::begin(const Framebuffer& framebuffer, const Palette& palette) {
    // The first frame is the whole picture.
    pendingDirty_ = {0, 0, framebuffer.width(), framebuffer.height()};
    ok_ = encoder_.begin(framebuffer.width(), framebuffer.height(), palette.colours.data());
    return ok_;
}

bool GifRecording::afterTicks(const Framebuffer& framebuffer, const Palette& palette, int32_t n,
                              const DirtyRect& dirty) {
    pendingTicks_ += n;
    ticks_ += n;
    pendingDirty_ = unite(pendingDirty_, dirty);
    if (pendingTicks_ >= ticksPerFrame_ && ok_) ok_ = writeFrame(framebuffer, palette);
    return ok_;
}

bool GifRecording::finish(const Framebuffer& framebuffer, const Palette& palette) {
    if (pendingTicks_ > 0 && ok_) ok_ = writeFrame(framebuffer, palette);
    if (ok_) ok_ = encoder_.finish();
    return ok_;
}

bool GifRecording::writeFrame(const Framebuffer& framebuffer, const Palette& palette) {
    const int64_t shown = gifCentisecondsAt(shownTicks_, tickRateHz_);
    const int64_t now = gifCentisecondsAt(ticks_, tickRateHz_);
    GifFrame frame;
    frame.pixels = framebuffer.pixels();
    frame.pitch = framebuffer.stride();
    // Nothing changed: one pixel as it is, so that the frame still takes its time.
    frame.rect = pendingDirty_.empty() ? DirtyRect{0, 0, 1, 1} : pendingDirty_;
    frame.palette = palette.colours.data();
    frame.delay = uint16_t(std::min<int64_t>(now - shown, 65535));
    pendingTicks_ = 0;
    pendingDirty_ = {};
    shownTicks_ = ticks_;
    ++frames_;
    return encoder_.addFrame(frame);
}

}  // namespace quillmoor

#pragma once
// An animation of a framebuffer as it ticks: one GIF frame every few ticks,
// each the part of the framebuffer that those ticks changed, with delays
// that keep the animation's clock exact to a hundredth of a second.
#include <array>
#include <cstdint>
#include <vector>

#include "common/byte_sink.h"
#include "raster/dirty_rect.h"
#include "raster/framebuffer.h"
#include "raster/palette.h"
#include "record/gif_encoder.h"

namespace quillmoor {

// GIF delays are whole hundredths of a second, and common viewers slow
// delays below 2 down to 10: a frame covers ceil(Hz / 50) ticks.
int32_t gifTicksPerFrame(int32_t tickRateHz);
// Hundredths of a second from the start of the animation to the end of
// tick t, rounded to the nearest (halves upwards); a frame's delay is the
// difference between its last tick's and the previous frame's.
int64_t gifCentisecondsAt(int64_t tick, int32_t tickRateHz);

class GifRecording {
public:
    GifRecording(ByteSink& sink, int32_t tickRateHz);

    // The animation's screen is the framebuffer's size, its global colour
    // table the palette; the ticks counted start here.
    bool begin(const Framebuffer& framebuffer, const Palette& palette);
    // How many ticks may run before afterTicks must hear of them.
    int32_t ticksToNextFrame() const { return ticksPerFrame_ - pendingTicks_; }
    // After n ticks (at most ticksToNextFrame) that changed `dirty`; writes
    // a frame when they complete one. False once a write failed.
    bool afterTicks(const Framebuffer& framebuffer, const Palette& palette, int32_t n, const DirtyRect& dirty);
    // A last, shorter frame for ticks not yet shown, then the trailer. Ticks
    // worth less than the shortest delay a viewer keeps (2 hundredths) join
    // the frame before them instead: it shows the last picture for both.
    bool finish(const Framebuffer& framebuffer, const Palette& palette);

    // Frames handed to the file; a completed frame waits there until the
    // next one completes or the recording finishes.
    int64_t framesWritten() const { return frames_; }
    int64_t ticksRecorded() const { return ticks_; }

private:
    // The frame the pending ticks completed, kept back: only the ticks after
    // it tell whether it is the last frame, and a too short last frame is
    // merged into it.
    struct HeldFrame {
        std::vector<uint8_t> pixels;  // the framebuffer's size
        int64_t pitch = 0;            // the framebuffer's width
        DirtyRect rect;
        std::array<uint32_t, 256> palette{};
        int64_t delay = 0;
        bool present = false;
    };

    void holdFrame(const Framebuffer& framebuffer, const Palette& palette);
    bool writeHeld();
    bool write(const uint8_t* pixels, int64_t pitch, const DirtyRect& rect, const uint32_t* palette, int64_t delay);

    GifEncoder encoder_;
    int32_t tickRateHz_;
    int32_t ticksPerFrame_;
    int32_t pendingTicks_ = 0;
    DirtyRect pendingDirty_{};
    int64_t ticks_ = 0;         // ticks since begin
    int64_t shownTicks_ = 0;    // the tick the last frame showed
    int64_t frames_ = 0;
    HeldFrame held_;
    bool ok_ = true;
};

}  // namespace quillmoor

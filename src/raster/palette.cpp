/*
 * Turns the colour settings into a table of 256 colours with its cycling rules, and picks the
 * bees' index for a tick. buildPalette returns a fresh value each time. beeColourIndex reads it
 * through the DrawState, whose ramp position and step counter carry the cycle from call to call.
 */
#include "raster/palette.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "settings/hsb_ramp.h"

namespace quillmoor {

namespace {

constexpr uint32_t colourMask = 0xFFFFFFu;
constexpr int32_t historicalHues = 64;
constexpr size_t maxRamp = 254;  // indices 2 .. 255

// Atomic, so that builds on different threads cannot draw the same number.
std::atomic<int64_t> nextPaletteVersion{1};

enum ColourPreset : int32_t { historical = 0, rememberedRgb = 1, monochrome = 2, custom = 3 };

}  // namespace

Palette buildPalette(const Settings& settings, bool xswarm) {
    Palette palette;
    palette.paletteVersion = nextPaletteVersion.fetch_add(1);
    uint32_t background = 0x000000, wasp = 0xFFFFFF;
    std::vector<uint32_t> ramp;

    switch (settings.ColorPreset) {
        case historical:
            // With xswarm the ramp stays empty, and beeColourIndex then gives index 1.
            if (!xswarm) ramp = hsbRamp(settings.SaturationPerMille, historicalHues);
            palette.cycle = true;
            break;
        case rememberedRgb:
            ramp = {0xFF0000, 0x00FF00, 0x0000FF};
            palette.cycle = true;
            palette.ticksPerStep = std::max(1, settings.RgbHoldTicks);
            break;
        case custom:
            // Colours past the 254th are dropped: the last one kept lands on index 2 + 253 = 255.
            ramp.assign(settings.CustomPalette.begin(),
                        settings.CustomPalette.begin() +
                            std::ptrdiff_t(std::min(settings.CustomPalette.size(), maxRamp)));
            palette.cycle = settings.PaletteCycle && ramp.size() > 1;
            palette.ticksPerStep = std::max(1, settings.TicksPerColorStep);
            palette.reverse = settings.PaletteReverse;
            background = settings.BackgroundColor;
            wasp = settings.WaspColor;
            break;
        default:  // Monochrome, and any unknown preset
            break;
    }

    palette.rampCount = int32_t(ramp.size());
    palette.colours.fill(background & colourMask);
    palette.colours[1] = wasp & colourMask;
    for (size_t k = 0; k < ramp.size(); ++k) palette.colours[2 + k] = ramp[k] & colourMask;
    return palette;
}

uint8_t beeColourIndex(DrawState& state) {
    const Palette* palette = state.palette;
    if (!palette || palette->rampCount <= 0) return 1;  // bees take the wasp colour
    const int32_t count = palette->rampCount;
    if (state.rampPosition < 0 || state.rampPosition >= count) state.rampPosition = 0;
    // With 3 colours in reverse, ramp positions 0, 1, 2 give indices 4, 3, 2.
    const int32_t position = palette->reverse ? count - 1 - state.rampPosition : state.rampPosition;
    // Position is already taken, so a step shows from the next call on: with ticksPerStep 3,
    // starting from zeros, four calls see ramp positions 0, 0, 0, 1.
    if (palette->cycle && ++state.stepCounter >= palette->ticksPerStep) {
        state.stepCounter = 0;
        state.rampPosition = (state.rampPosition + 1) % count;
    }
    return uint8_t(2 + position);
}

}  // namespace quillmoor

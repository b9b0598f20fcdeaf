#pragma once
// The 256 colours behind the framebuffer's indices and the colour presets.
// Index 0 is the background, 1 the wasp (and the only XOR value), 2 onward
// the bee ramp; every index past the ramp shows the background colour.
#include <array>
#include <cstdint>

#include "raster/draw_state.h"
#include "settings/settings.h"

namespace quillmoor {

struct Palette {
    std::array<uint32_t, 256> colours{};  // 0x00RRGGBB
    int32_t rampCount = 0;                // bee colours at indices 2 .. rampCount + 1
    bool cycle = false;                   // the bee colour advances over time
    int32_t ticksPerStep = 1;
    bool reverse = false;                 // the ramp is walked from its end
    int64_t paletteVersion = 0;           // unique per build in the process; 0 = never built
};

// Builds the palette of the colour settings; xswarm is true for variants 1 and 2.
Palette buildPalette(const Settings& settings, bool xswarm);

// The bee index of this tick; the colour cycle then advances once.
uint8_t beeColourIndex(DrawState& state);

}  // namespace quillmoor

#pragma once
// The per-tick drawing parameters: the rasteriser reads the first four
// fields; the colour cycle (palette, position, counter) picks the bee index.
#include <cstdint>

namespace quillmoor {

struct Palette;

// The index every erase writes, and the one every plot XORs in XOR mode (the
// wasp's index): XOR-ing it twice restores a pixel.
inline constexpr uint8_t backgroundIndex = 0;
inline constexpr uint8_t xorValue = 1;

struct DrawState {
    bool xswarmOrder = false;  // variants 1 and 2: wasp drawn before the bee erase
    bool xorDraw = false;      // every plot XORs the wasp index
    uint8_t waspIndex = 1;
    uint8_t beeIndex = 1;      // this tick's bee colour
    const Palette* palette = nullptr;
    int32_t rampPosition = 0;
    int32_t stepCounter = 0;
};

}  // namespace quillmoor

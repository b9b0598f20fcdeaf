/*
 * Checks how buildPalette turns settings into a table of 256 colours and how beeColourIndex steps
 * through it. Slot 0 is the background, slot 1 the wasp, and the ramp starts at slot 2. The place
 * in the ramp lives in DrawState and moves on with each call, so the tests start from a fresh
 * state and compare the indices of successive ticks. The state only points to the palette, which
 * must outlive it.
 */
#include "raster/palette.h"

#include <gtest/gtest.h>

#include <vector>

#include "settings/hsb_ramp.h"

namespace quillmoor {
namespace {

// The bee indices of the first n ticks with a fresh draw state.
std::vector<int> tickIndices(const Palette& palette, int n) {
    DrawState state;
    state.palette = &palette;
    std::vector<int> indices;
    for (int k = 0; k < n; ++k) indices.push_back(beeColourIndex(state));
    return indices;
}

// Preset 3 is the one that reads CustomPalette, so both are set together.
Settings customSettings(std::vector<uint32_t> colours) {
    Settings s;
    s.ColorPreset = 3;
    s.CustomPalette = std::move(colours);
    return s;
}

TEST(Palette, HistoricalRampForTheFirstVariant) {
    const Palette p = buildPalette(Settings{}, false);
    const auto ramp = hsbRamp(1.0f, 64);
    EXPECT_EQ(p.rampCount, 64);
    EXPECT_TRUE(p.cycle);
    EXPECT_EQ(p.colours[0], 0x000000u);
    EXPECT_EQ(p.colours[1], 0xFFFFFFu);
    // Ramp entry k sits in slot 2 + k, so 64 entries fill slots 2 to 65 and the rest stay black
    // like the background.
    for (int k = 0; k < 64; ++k) EXPECT_EQ(p.colours[size_t(2 + k)], ramp[size_t(k)]);
    for (int k = 66; k < 256; ++k) EXPECT_EQ(p.colours[size_t(k)], 0u);
    // The colour is taken before the advance: ticks 0, 1 and 64 show entries 0, 1 and 0.
    const auto indices = tickIndices(p, 66);
    EXPECT_EQ(p.colours[size_t(indices[0])], 0xFF0000u);
    EXPECT_EQ(p.colours[size_t(indices[1])], 0xFF1700u);
    // The last ramp slot is 65, and the tick after it wraps to slot 2, not to the background at 0.
    EXPECT_EQ(indices[63], 65);
    EXPECT_EQ(indices[64], 2);
    Settings pale;
    pale.SaturationPerMille = 0.5f;
    // At half saturation the weaker channels of red rise to 127.5, which is cut to 0x7F.
    EXPECT_EQ(buildPalette(pale, false).colours[2], 0xFF7F7Fu);
}

TEST(Palette, PresetsWithoutRampDrawBeesInTheWaspColour) {
    Settings monochrome;
    monochrome.ColorPreset = 2;
    Settings unknown;
    // No preset has this number. It must give a palette without a ramp, just like monochrome.
    unknown.ColorPreset = 17;
    const struct {
        const char* name;
        Settings settings;
        bool xswarm;
    } cases[] = {{"historical xswarm", Settings{}, true}, {"monochrome", monochrome, false}, {"unknown", unknown, false}};
    for (const auto& c : cases) {
        const Palette p = buildPalette(c.settings, c.xswarm);
        EXPECT_EQ(p.rampCount, 0) << c.name;
        EXPECT_EQ(p.colours[0], 0x000000u) << c.name;
        EXPECT_EQ(p.colours[1], 0xFFFFFFu) << c.name;
        // Stops at the first wrong slot, where EXPECT would report up to 254 of them.
        for (int k = 2; k < 256; ++k) ASSERT_EQ(p.colours[size_t(k)], 0u) << c.name;
        // Without a ramp there is nothing to advance, so each tick gives slot 1, the wasp's.
        EXPECT_EQ(tickIndices(p, 3), (std::vector<int>{1, 1, 1})) << c.name;
    }
    // A state without a palette falls back to the same slot.
    DrawState noPalette;
    EXPECT_EQ(beeColourIndex(noPalette), 1);
}

TEST(Palette, RememberedRgbHoldsEachColour) {
    Settings s;
    s.ColorPreset = 1;
    s.RgbHoldTicks = 21;
    s.PaletteReverse = true;  // only Custom walks backwards
    const Palette p = buildPalette(s, true);
    EXPECT_EQ(p.rampCount, 3);
    EXPECT_FALSE(p.reverse);
    EXPECT_EQ(p.colours[2], 0xFF0000u);
    EXPECT_EQ(p.colours[3], 0x00FF00u);
    EXPECT_EQ(p.colours[4], 0x0000FFu);
    const auto indices = tickIndices(p, 64);
    // Each colour holds for 21 ticks: 0 to 20 show slot 2, 21 to 41 slot 3, 42 to 62 slot 4, and
    // tick 63 is the first of the second round.
    for (int t = 0; t < 64; ++t) ASSERT_EQ(indices[size_t(t)], t < 21 ? 2 : t < 42 ? 3 : t < 63 ? 4 : 2) << t;
    // A hold of 0 is raised to 1, so a colour lasts at least one tick.
    s.RgbHoldTicks = 0;
    EXPECT_EQ(buildPalette(s, false).ticksPerStep, 1);
}

TEST(Palette, CustomCyclingTable) {
    const struct {
        const char* name;
        std::vector<uint32_t> colours;
        bool cycle;
        int32_t ticksPerStep;
        bool reverse;
        // Slots, not colours. Three reversed colours start at the last one and go 4, 3, 2, then 4
        // again. With cycling off the start slot stays: 2 forwards, 4 reversed. An empty palette
        // has no ramp and gives the wasp's slot 1.
        std::vector<int> expected;
    } cases[] = {
        {"one colour never cycles", {0x123456}, true, 1, false, {2, 2, 2, 2}},
        {"three reversed", {1, 2, 3}, true, 1, true, {4, 3, 2, 4, 3}},
        {"two ticks per step", {1, 2, 3}, true, 2, false, {2, 2, 3, 3, 4, 4, 2}},
        {"cycle off", {1, 2, 3}, false, 1, false, {2, 2, 2}},
        {"cycle off reversed", {1, 2, 3}, false, 1, true, {4, 4, 4}},
        {"no colours", {}, true, 1, false, {1, 1}},
    };
    for (const auto& c : cases) {
        Settings s = customSettings(c.colours);
        s.PaletteCycle = c.cycle;
        s.TicksPerColorStep = c.ticksPerStep;
        s.PaletteReverse = c.reverse;
        const Palette p = buildPalette(s, false);
        // The setting alone doesn't make a palette cycle, it takes at least two colours.
        EXPECT_EQ(p.cycle, c.cycle && c.colours.size() > 1) << c.name;
        EXPECT_EQ(tickIndices(p, int(c.expected.size())), c.expected) << c.name;
    }
}

TEST(Palette, CustomColoursAreMaskedAndCutTo254) {
    std::vector<uint32_t> many;
    // The high byte is no part of a colour and must be masked off. The low bits number the
    // entries, so the cut can be seen.
    for (uint32_t k = 0; k < 300; ++k) many.push_back(0xAB000000u | k);
    Settings s = customSettings(many);
    s.BackgroundColor = 0xFF102030;
    s.WaspColor = 0x01ABCDEF;
    const Palette p = buildPalette(s, true);
    // 256 slots less background and wasp leave 254, so the last slot holds entry 253 and entries
    // 254 to 299 are dropped.
    EXPECT_EQ(p.rampCount, 254);
    EXPECT_EQ(p.colours[0], 0x102030u);
    EXPECT_EQ(p.colours[1], 0xABCDEFu);
    EXPECT_EQ(p.colours[2], 0u);
    EXPECT_EQ(p.colours[255], 253u);

    Settings few = customSettings({0xFFFF0000, 0x00FF00});
    few.BackgroundColor = 0x202020;
    const Palette q = buildPalette(few, false);
    EXPECT_EQ(q.colours[2], 0xFF0000u);
    // Two colours fill slots 2 and 3. The rest take the background, not a fixed black.
    for (int k = 4; k < 256; ++k) ASSERT_EQ(q.colours[size_t(k)], 0x202020u) << k;  // the background shows
}

TEST(Palette, EveryBuildHasItsOwnVersion) {
    const Palette a = buildPalette(Settings{}, false);
    const Palette b = buildPalette(Settings{}, false);
    EXPECT_EQ(a.colours, b.colours);
    EXPECT_GT(a.paletteVersion, 0);
    // Equal colours still get a higher version, so the version tells builds apart and not
    // contents. 0 belongs to a palette that was never built.
    EXPECT_GT(b.paletteVersion, a.paletteVersion);
    EXPECT_EQ(Palette{}.paletteVersion, 0);
}

TEST(Palette, PositionBeyondTheRampStartsOver) {
    const Palette p = buildPalette(customSettings({1, 2, 3}), false);
    DrawState state;
    state.palette = &p;
    state.rampPosition = 7;  // left over from a longer ramp
    // Position 7 starts over at the first colour. Taking it modulo the three entries would give 1
    // and so slot 3.
    EXPECT_EQ(beeColourIndex(state), 2);
    EXPECT_EQ(beeColourIndex(state), 3);
}

}  // namespace
}  // namespace quillmoor

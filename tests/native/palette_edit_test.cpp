// The palette editor's decisions: the five list operations over small and
// full palettes and every selection that matters, and the conversion of each
// preset into the custom palette it shows.
#include <gtest/gtest.h>

#include "dialog/palette_edit.h"
#include "dialog/page_values.h"
#include "raster/palette.h"

namespace quillmoor {
namespace {

// Entry i has the value 0x100000 + i, so entries are all different and a moved or removed one can
// be told by its value. None equals the chosen colour of the tests below.
std::vector<uint32_t> numbered(size_t n) {
    std::vector<uint32_t> colours;
    for (size_t i = 0; i < n; ++i) colours.push_back(uint32_t(0x100000 + i));
    return colours;
}

TEST(PaletteEdit, ListOperations) {
    constexpr uint32_t chosen = 0xABCDEF;
    using Op = PaletteOperation;
    const struct {
        Op op;
        size_t n;
        // The selected row before the operation. -1 means none, and n is one past the end, which
        // the operations must bear as well.
        int32_t s;
        std::vector<uint32_t> palette;  // after, from numbered(n)
        // Add inserts behind the selection and selects the new entry: with three entries and row 0
        // selected it lands at 1. Remove keeps the row number unless that row is gone, so removing
        // row 2 of three selects 1. A move takes the selection along with its entry. An operation
        // that can't be done returns palette and selection as they were, even an invalid
        // selection.
        int32_t selection;
    } cases[] = {
        {Op::Add, 0, 0, {chosen}, 0},  // the list showed the wasp over an empty palette
        {Op::Add, 1, -1, {0x100000, chosen}, 1},
        {Op::Add, 1, 0, {0x100000, chosen}, 1},
        {Op::Add, 3, 0, {0x100000, chosen, 0x100001, 0x100002}, 1},
        {Op::Add, 3, 2, {0x100000, 0x100001, 0x100002, chosen}, 3},
        {Op::Add, 3, 3, {0x100000, 0x100001, 0x100002, chosen}, 3},  // past the end: appended
        {Op::Edit, 2, 1, {0x100000, chosen}, 1},
        {Op::Edit, 2, -1, {0x100000, 0x100001}, -1},
        {Op::Edit, 2, 2, {0x100000, 0x100001}, 2},
        {Op::Remove, 1, 0, {0x100000}, 0},  // the last entry stays
        {Op::Remove, 2, 1, {0x100000}, 0},
        {Op::Remove, 3, 0, {0x100001, 0x100002}, 0},
        {Op::Remove, 3, 2, {0x100000, 0x100001}, 1},
        {Op::Remove, 3, -1, {0x100000, 0x100001, 0x100002}, -1},
        {Op::Remove, 3, 3, {0x100000, 0x100001, 0x100002}, 3},
        {Op::MoveUp, 3, 0, {0x100000, 0x100001, 0x100002}, 0},
        {Op::MoveUp, 3, 2, {0x100000, 0x100002, 0x100001}, 1},
        {Op::MoveUp, 3, 3, {0x100000, 0x100001, 0x100002}, 3},
        {Op::MoveUp, 2, -1, {0x100000, 0x100001}, -1},
        {Op::MoveDown, 3, 2, {0x100000, 0x100001, 0x100002}, 2},
        {Op::MoveDown, 3, 0, {0x100001, 0x100000, 0x100002}, 1},
        {Op::MoveDown, 3, -1, {0x100000, 0x100001, 0x100002}, -1},
        {Op::MoveDown, 1, 0, {0x100000}, 0},
    };
    for (const auto& c : cases) {
        const auto result = applyPaletteOperation(c.op, numbered(c.n), c.s, chosen);
        EXPECT_EQ(result.palette, c.palette) << int(c.op) << " n " << c.n << " s " << c.s;
        EXPECT_EQ(result.selection, c.selection) << int(c.op) << " n " << c.n << " s " << c.s;
    }
}

TEST(PaletteEdit, FullPalettesAndTheChooser) {
    // 64 entries is the limit for Add. The other operations go on working on a full palette.
    const auto full = numbered(64);
    // A false result means that there is no colour to ask for, here because nothing could be
    // added.
    EXPECT_FALSE(chooserStart(PaletteOperation::Add, full, 5));
    // The limit holds in the operation too, not just in the question whether to open the chooser.
    EXPECT_EQ(applyPaletteOperation(PaletteOperation::Add, full, 5, 0x123456).palette, full);
    EXPECT_EQ(applyPaletteOperation(PaletteOperation::Remove, full, 63).selection, 62);
    EXPECT_EQ(applyPaletteOperation(PaletteOperation::MoveUp, full, 63).palette[62], full[63]);

    const auto three = numbered(3);
    // Adding starts from the selected entry. Without a valid selection it starts from red, whereas
    // Edit then has nothing to start from.
    EXPECT_EQ(chooserStart(PaletteOperation::Add, three, 1), 0x100001u);
    EXPECT_EQ(chooserStart(PaletteOperation::Add, three, -1), 0xFF0000u);
    EXPECT_EQ(chooserStart(PaletteOperation::Add, three, 3), 0xFF0000u);
    EXPECT_EQ(chooserStart(PaletteOperation::Edit, three, 2), 0x100002u);
    EXPECT_FALSE(chooserStart(PaletteOperation::Edit, three, -1));
    EXPECT_FALSE(chooserStart(PaletteOperation::Remove, three, 1));
    // A cancelled chooser adds or edits nothing.
    EXPECT_EQ(applyPaletteOperation(PaletteOperation::Add, three, 1).palette, three);
    EXPECT_EQ(applyPaletteOperation(PaletteOperation::Edit, three, 1).palette, three);
}

// Walks all pairs of three variants and four presets, each at full and at half saturation. The
// custom settings must give the same entries, background, wasp and timing as the settings they
// came from.
TEST(PaletteEdit, ConversionTakesExactlyTheColoursShown) {
    for (int variant = 0; variant < 3; ++variant)
        for (int preset = 0; preset < 4; ++preset)
            for (float saturation : {1.0f, 0.5f}) {
                Settings s;
                s.Variant = uint8_t(variant);
                s.ColorPreset = preset;
                s.SaturationPerMille = saturation;
                // The RGB preset takes its step time from RgbHoldTicks, a custom palette from
                // TicksPerColorStep. Conversion has to carry the time over and still leave
                // RgbHoldTicks at 7.
                s.RgbHoldTicks = 7;
                s.PaletteReverse = true;
                // Only preset 3 shows these two colours. For the other presets the conversion must
                // replace them.
                s.CustomPalette = {0x111111, 0x222222};
                const Settings custom = convertToCustom(s);
                const std::string name = "variant " + std::to_string(variant) + " preset " + std::to_string(preset);
                EXPECT_EQ(custom.ColorPreset, 3) << name;
                EXPECT_EQ(paletteEntries(custom), paletteEntries(s)) << name;
                // Both builds get the same flag, because the default preset has a ramp only when
                // the flag is false.
                const Palette before = buildPalette(s, variant != 0), after = buildPalette(custom, variant != 0);
                EXPECT_EQ(after.colours[0], before.colours[0]) << name;  // background
                EXPECT_EQ(after.colours[1], before.colours[1]) << name;  // wasp
                // A single colour has no other to step to, so the converted palette doesn't cycle
                // even where the preset's flag was set.
                EXPECT_EQ(after.cycle, before.cycle && before.rampCount > 1) << name;
                EXPECT_EQ(after.ticksPerStep, before.ticksPerStep) << name;
                EXPECT_TRUE(custom.PaletteReverse) << name;
                EXPECT_EQ(custom.RgbHoldTicks, 7) << name;
                // Settings that are custom already must come back equal in every compared field.
                if (preset == 3) EXPECT_EQ(custom, s) << name;
            }
    Settings rgb;
    rgb.ColorPreset = 1;
    const Settings converted = convertToCustom(rgb);
    EXPECT_EQ(converted.CustomPalette, (std::vector<uint32_t>{0xFF0000, 0x00FF00, 0x0000FF}));
    // The default hold of the RGB preset, now as the step time of the custom palette.
    EXPECT_EQ(converted.TicksPerColorStep, 21);
    EXPECT_TRUE(converted.PaletteCycle);
    Settings mono;
    mono.ColorPreset = 2;
    // This preset has no ramp. Its bees are drawn in the wasp's white, which becomes the one
    // entry.
    EXPECT_EQ(convertToCustom(mono).CustomPalette, std::vector<uint32_t>{0xFFFFFF});
    // The default ramp has 64 colours and so just fits the limit of an editable palette.
    EXPECT_EQ(convertToCustom(Settings{}).CustomPalette.size(), 64u);
}

TEST(PaletteEdit, RestoreAndColourForms) {
    Settings s;
    s.ColorPreset = 3;
    s.SaturationPerMille = 0.3f;
    s.CustomPalette = {1, 2, 3};
    s.BackgroundColor = 0x102030;
    s.WaspColor = 0x405060;
    s.PaletteCycle = false;
    s.TicksPerColorStep = 9;
    s.PaletteReverse = true;
    s.RgbHoldTicks = 2;
    s.Bees = 555;
    // Only Bees differs from the defaults here, so the colour fields set above must all go back
    // while the bee count stays.
    Settings expected;
    expected.Bees = 555;
    EXPECT_EQ(restoreHistoricalColours(s), expected);

    // The system form has red in the lowest byte, so the outer bytes change places and green
    // stays: 12 34 56 becomes 56 34 12. The same swap leads back.
    EXPECT_EQ(toSystemColour(0x123456), 0x563412u);
    EXPECT_EQ(fromSystemColour(0x8000FF), 0xFF0080u);
    EXPECT_EQ(fromSystemColour(toSystemColour(0xA1B2C3)), 0xA1B2C3u);
}

}  // namespace
}  // namespace quillmoor

/*
 * Checks the text forms of a single colour and of a palette, in both directions. Palette parsing
 * is lenient and drops pieces that are no colour, while parseColour reports such text as no value.
 * Formatting writes one strict form, upper case with a leading #, which both parsers must read
 * back.
 */
#include "settings/palette_text.h"

#include <gtest/gtest.h>

#include <optional>

#include "settings/colour_text.h"

namespace quillmoor {
namespace {

using Colours = std::vector<uint32_t>;

TEST(PaletteText, ParsesValidPiecesAndSkipsTheRest) {
    struct Case {
        const wchar_t* text;
        Colours colours;
    };
    // The # may be missing, but six hex digits are needed: 654321 counts, 0x123456 doesn't. Line
    // breaks around a piece are blanks too.
    const Case cases[] = {
        {L"", {}},
        {L";;;", {}},
        {L"#FF0000;#00FF00", {0xFF0000, 0x00FF00}},
        {L"#ff0000; junk ;#00FF00 ;", {0xFF0000, 0x00FF00}},
        {L"  #123456\t ;\n654321  ", {0x123456, 0x654321}},  // blanks around a piece
        {L"#12345;#1234567;#12345G;##123456", {}},           // pieces that are no colour
        {L"0x123456;#000001", {0x000001}},
        {L"#FFFFFF;", {0xFFFFFF}},
    };
    for (const Case& c : cases) EXPECT_EQ(parsePalette(c.text), c.colours) << c.text;
}

TEST(PaletteText, StopsAfterSixtyFourColours) {
    std::wstring text;
    Colours first64;
    for (uint32_t i = 0; i < 70; ++i) {
        // A single colour is formatted without a semicolon, so one has to come before the junk.
        // Skipped pieces must not count towards the 64, or only 32 colours would come back.
        text += formatPalette({i * 0x010203u}) + L";junk;";
        if (i < 64) first64.push_back(i * 0x010203u);
    }
    EXPECT_EQ(parsePalette(text), first64);
}

TEST(PaletteText, FormatsUpperCaseEntriesJoinedBySemicolons) {
    EXPECT_EQ(formatPalette({}), L"");
    EXPECT_EQ(formatPalette({0xFF0000}), L"#FF0000");
    EXPECT_EQ(formatPalette({0xFF0000, 0x00FF00, 0x0a0b0c}), L"#FF0000;#00FF00;#0A0B0C");
    // Only the colour bits are stored.
    EXPECT_EQ(formatPalette({0xFF123456}), L"#123456");
}

TEST(PaletteText, RoundTrip) {
    Colours colours;
    // Masked, because formatting drops the high byte and the comparison would then fail.
    for (uint32_t i = 0; i < 64; ++i) colours.push_back((i * 0x9E3779B9u) & 0xFFFFFF);
    EXPECT_EQ(parsePalette(formatPalette(colours)), colours);
}

TEST(ColourText, FormatAndParse) {
    EXPECT_EQ(formatColour(0xA1B2C3), L"#A1B2C3");
    EXPECT_EQ(formatColour(0xFF00000F), L"#00000F");
    const struct {
        const wchar_t* text;
        // Black is the value 0 and must stay distinct from no value.
        std::optional<uint32_t> value;
    } cases[] = {
        {L"  #a1B2c3 \t", 0xA1B2C3}, {L"A1B2C3", 0xA1B2C3}, {L"#000000", 0u}, {L"\n#FfFfFf\r\n", 0xFFFFFF},
        {L"#A1B2C", std::nullopt},   {L"#A1B2C3D", std::nullopt}, {L"##A1B2C3", std::nullopt},
        {L"#", std::nullopt},        {L"", std::nullopt},         {L"   ", std::nullopt},
        {L"# A1B2C3", std::nullopt}, {L"#A1B2G3", std::nullopt},  {L"#A1B2C3 x", std::nullopt},
        {L"0xA1B2C3", std::nullopt}, {L"#A1 B2C3", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parseColour(c.text), c.value) << testing::PrintToString(std::wstring(c.text));
    for (uint32_t colour : {0x000000u, 0x123456u, 0xFEDCBAu, 0xFFFFFFu}) EXPECT_EQ(parseColour(formatColour(colour)), colour);
}

}  // namespace
}  // namespace quillmoor

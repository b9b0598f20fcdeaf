/*
 * Checks the rules that keep settings usable: validation corrects a Settings object in place and
 * returns one message for each correction it reports, in a fixed order. Most cases start from
 * defaults, spoil a few fields, validate, compare messages and fields, and validate again to show
 * that nothing is left to correct. Further tests cover the historical defaults of a variant, the
 * one-line description and the names, which must cope with numbers outside their lists.
 */
#include "settings/settings.h"

#include <gtest/gtest.h>

#include <functional>

namespace quillmoor {
namespace {

// Colours are written as 0xRRGGBB. The entries are full-strength hues 45 degrees apart, with
// fractions cut off: a quarter of 255 is 63.75 and becomes 0x3F.
const std::vector<uint32_t> eightRamp = {0xFF0000, 0xFFBF00, 0x7FFF00, 0x00FF3F,
                                         0x00FFFF, 0x003FFF, 0x7F00FF, 0xFF00BF};

// An empty custom palette is filled without a message, since the user entered nothing wrong.
// Comparing the whole object shows that validation leaves the other defaults alone.
TEST(ValidateSettings, DefaultsGiveNoMessageAndFillThePalette) {
    Settings s;
    EXPECT_TRUE(validateSettings(s).empty());
    EXPECT_EQ(s.CustomPalette, eightRamp);
    Settings expected;
    expected.CustomPalette = eightRamp;
    EXPECT_EQ(s, expected);
}

struct ValidationCase {
    const char* name;
    std::function<void(Settings&)> edit;
    // The complete list in order, so an extra, missing or moved message fails the case. An empty
    // list means the edit is accepted or changed silently.
    std::vector<std::wstring> messages;
    std::function<void(const Settings&)> check;
};

// Later corrections build on earlier ones. Variant 7 is first reset to 0, and XOR drawing is then
// refused because variant 0 is xlock. A historical size of 0 x 0 passes, but once the width is set
// a height of 0 is out of range too.
TEST(ValidateSettings, Table) {
    // The expected trails fit a limit of bees x (trail + 2) <= 8000000: 200000 x 40 and 1000000 x
    // 8 reach it exactly, and 121212 x 66 = 7999992 stays just below, so trail 64 is kept.
    const ValidationCase cases[] = {
        {"many bees shorten the trail",
         [](Settings& s) { s.Bees = 200000; s.Trail = 64; },
         {L"Trail length reduced so bees x trail stays within memory limits."},
         [](const Settings& s) { EXPECT_EQ(s.Trail, 38); }},
        {"a million bees",
         [](Settings& s) { s.Bees = 1000000; s.Trail = 10; },
         {L"Trail length reduced so bees x trail stays within memory limits."},
         [](const Settings& s) { EXPECT_EQ(s.Trail, 6); }},
        {"121212 bees keep trail 64", [](Settings& s) { s.Bees = 121212; s.Trail = 64; }, {},
         [](const Settings& s) { EXPECT_EQ(s.Trail, 64); }},
        {"zero bees",
         [](Settings& s) { s.Bees = 0; s.Trail = 64; },
         {L"Number of bees 0 is out of range; using 1."},
         [](const Settings& s) { EXPECT_EQ(s.Bees, 1); EXPECT_EQ(s.Trail, 64); }},
        {"negative value prints signed",
         [](Settings& s) { s.Border = int32_t(0xFFFFFFFFu); },
         {L"Wasp border -1 is out of range; using 0."},
         [](const Settings& s) { EXPECT_EQ(s.Border, 0); }},
        {"variant 7 with XOR",
         [](Settings& s) { s.Variant = 7; s.XorDraw = true; },
         {L"Implementation had an unknown value; reset to default.",
          L"XOR drawing exists only in xswarm; disabled for xlock."},
         [](const Settings& s) { EXPECT_EQ(s.Variant, 0); EXPECT_FALSE(s.XorDraw); }},
        {"XOR kept for xswarm", [](Settings& s) { s.Variant = 1; s.XorDraw = true; }, {},
         [](const Settings& s) { EXPECT_TRUE(s.XorDraw); }},
        {"historical width alone",
         [](Settings& s) { s.HistoricalWidth = 100; },
         {L"Logical width 100 is out of range; using 320.", L"Logical height 0 is out of range; using 320."},
         [](const Settings& s) { EXPECT_EQ(s.HistoricalWidth, 320); EXPECT_EQ(s.HistoricalHeight, 320); }},
        {"70-entry palette",
         [](Settings& s) {
             s.CustomPalette.assign(70, 0x010203);
             // The top byte is not part of the colour and is masked off without a message of its
             // own; the one message is about the length.
             s.CustomPalette[0] = 0xFF123456;
         },
         {L"Custom palette truncated to 64 entries."},
         [](const Settings& s) {
             // Fatal on failure, so the entry below is not read from a palette of the wrong size.
             ASSERT_EQ(s.CustomPalette.size(), 64u);
             EXPECT_EQ(s.CustomPalette[0], 0x00123456u);
         }},
        {"masked colours, no message", [](Settings& s) { s.BackgroundColor = 0xAB000001; s.WaspColor = 0xFF00FF00; }, {},
         [](const Settings& s) { EXPECT_EQ(s.BackgroundColor, 1u); EXPECT_EQ(s.WaspColor, 0xFF00u); }},
        {"expand kernel -1",
         [](Settings& s) { s.ExpandKernel = -1; },
         {L"Expansion kernel had an unknown value; reset to default."},
         [](const Settings& s) { EXPECT_EQ(s.ExpandKernel, 0); }},
        {"monitor mode 3 spans the monitors", [](Settings& s) { s.MonitorMode = 3; }, {},
         [](const Settings& s) { EXPECT_EQ(s.MonitorMode, 3); }},
        {"monitor mode above 3",
         [](Settings& s) { s.MonitorMode = 4; },
         {L"Monitor selection had an unknown value; reset to default."},
         [](const Settings& s) { EXPECT_EQ(s.MonitorMode, 0); }},
        {"saturation above one",
         [](Settings& s) { s.SaturationPerMille = 1.5f; },
         {L"Saturation 1.5 is out of range; using 1."},
         [](const Settings& s) { EXPECT_EQ(s.SaturationPerMille, 1.0f); }},
        {"messages follow the steps' order",
         [](Settings& s) {
             // The fields are set in roughly the reverse of the order in which validation looks at
             // them, so the messages cannot simply follow the assignments. This first one is valid
             // and must survive the corrections around it.
             s.CaptureKey = false;
             s.ExpandKernel = 9;
             s.ManualWorkers = 0;
             s.PixelScale = 17;
             s.ColorPreset = 4;
             s.DriftSeconds = 61;
             s.Bees = 2000000;
         },
         {L"Number of bees 2000000 is out of range; using 1000000.", L"Drift duration 61 is out of range; using 60.",
          L"Colour preset had an unknown value; reset to default.", L"Pixel scale 17 is out of range; using 16.",
          L"Manual worker count 0 is out of range; using 1.", L"Expansion kernel had an unknown value; reset to default."},
         [](const Settings& s) { EXPECT_FALSE(s.CaptureKey); }},
    };
    for (const ValidationCase& c : cases) {
        SCOPED_TRACE(c.name);
        Settings s;
        c.edit(s);
        // Must run before the check, because this call corrects s as well as returning the
        // messages.
        EXPECT_EQ(validateSettings(s), c.messages);
        c.check(s);
        EXPECT_TRUE(validateSettings(s).empty()) << "validation is idempotent";
    }
}

TEST(ApplyHistoricalDefaults, PerVariant) {
    Settings s;
    s.Bees = 5000;
    s.Trail = 9;
    s.Drift = true;
    s.XorDraw = true;
    // The seed is not part of a variant's defaults, so it has to survive the call while the fields
    // above are overwritten.
    s.Seed = 42;
    applyHistoricalDefaults(s, 2);
    EXPECT_EQ(s.Variant, 2);
    EXPECT_EQ(s.Bees, 20);
    EXPECT_EQ(s.TickRateHz, 25);
    EXPECT_EQ(s.Trail, 1);
    EXPECT_FALSE(s.Drift);
    EXPECT_FALSE(s.XorDraw);
    EXPECT_EQ(s.Seed, 42u);
    // Applied to the same object, so the values of variant 2 must be replaced and not kept as the
    // user's own.
    applyHistoricalDefaults(s, 0);
    EXPECT_EQ(s.Bees, 100);
    EXPECT_EQ(s.TickRateHz, 60);
}

TEST(DescribeSettings, DefaultsAndVariations) {
    // The full line fixes the order and spelling of the fields. The drift entry combines interval,
    // percentage and duration.
    EXPECT_EQ(describeSettings(Settings{}),
              L"variant=xlock1991 bees=100 beeAcc=3 beeVel=11 waspAcc=5 waspVel=12 border=50 tickHz=60 seed=random "
              L"trail=1 xor=0 drift=8s/35%/3s preset=0 display=adaptive scale=0 backend=0 profile=0");
    Settings s;
    s.Variant = 2;
    s.RandomSeed = false;
    // The largest 32-bit value; printed as a signed number it would appear as -1.
    s.Seed = 4294967295u;
    s.XorDraw = true;
    s.Drift = false;
    s.DisplayMode = 1;
    s.PerformanceProfile = 3;
    const std::wstring line = describeSettings(s);
    // The blanks around the searched text mark where a field ends, so a longer value with the same
    // beginning does not match. The profile comes last and has no blank after it.
    EXPECT_NE(line.find(L"variant=xswarm23 "), std::wstring::npos);
    EXPECT_NE(line.find(L" seed=4294967295 "), std::wstring::npos);
    EXPECT_NE(line.find(L" xor=1 drift=off "), std::wstring::npos);
    EXPECT_NE(line.find(L" display=historical "), std::wstring::npos);
    EXPECT_NE(line.find(L" profile=3"), std::wstring::npos);
}

// A number beyond either end of a list gives a question mark instead of reading outside it, so a
// log line can be written before the settings are validated.
TEST(Names, OutOfRangeGiveQuestionMark) {
    EXPECT_STREQ(variantIdentifier(1), "xswarm1990");
    EXPECT_STREQ(variantIdentifier(3), "?");
    EXPECT_STREQ(variantLabel(-1), L"?");
    EXPECT_EQ(std::wstring(variantLabel(1)).rfind(L"xswarm 1.0 (", 0), 0u);
    EXPECT_NE(std::wstring(variantLabel(2)).find(L"Aug 1992"), std::wstring::npos);
    EXPECT_STREQ(profileName(3), "Maximum Performance");
    EXPECT_STREQ(profileName(5), "?");
}

}  // namespace
}  // namespace quillmoor

// The settings pages without a window: number parsing, what the controls show
// and read back, the enable rules and the live texts.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "dialog/control_ids.h"
#include "dialog/info_texts.h"
#include "dialog/number_text.h"
#include "dialog/page_texts.h"
#include "dialog/page_values.h"

namespace quillmoor {
namespace {

// Both parsers skip leading blanks, take one sign and stop at the first character that is not a
// digit. Text without a digit gives no value rather than 0, so a caller can tell an empty edit
// from a typed zero. Numbers too large for the type stop at its limit instead of wrapping, and the
// unsigned parser turns a negative number into 0.
TEST(NumberText, SignedAndUnsignedParsing) {
    const struct {
        const wchar_t* text;
        std::optional<int32_t> asSigned;
        std::optional<uint32_t> asUnsigned;
    } cases[] = {
        {L"100", 100, 100u},
        {L"  42", 42, 42u},
        {L"+7", 7, 7u},
        {L"-5", -5, 0u},
        {L"12abc", 12, 12u},
        {L"", std::nullopt, std::nullopt},
        {L"-", std::nullopt, std::nullopt},
        {L"abc", std::nullopt, std::nullopt},
        {L"2147483648", 2147483647, 2147483648u},
        {L"-2147483649", -2147483647 - 1, 0u},
        {L"3000000000", 2147483647, 3000000000u},
        {L"4294967295", 2147483647, 4294967295u},
        {L"4294967296", 2147483647, 4294967295u},
        {L"1234567890123456789012345678901234567890", 2147483647, 4294967295u},
        // Only 31 characters count: the digits after them are not read.
        {L"                             12345", 12, 12u},
    };
    // In the last case 29 blanks use up most of the 31 characters, which leaves room for the
    // digits 1 and 2 and gives 12.
    for (const auto& c : cases) {
        // PrintToString puts quotes around the text, so leading blanks and an empty string stay
        // visible in a failure message.
        EXPECT_EQ(parseSignedNumber(c.text), c.asSigned) << testing::PrintToString(std::wstring(c.text));
        EXPECT_EQ(parseUnsignedNumber(c.text), c.asUnsigned) << testing::PrintToString(std::wstring(c.text));
    }
}

// The arguments after the text are the step, the low end and the high end. The step is added to
// the parsed number first and the sum is then brought into the range.
TEST(NumberText, ArrowsBringTextBackIntoTheRange) {
    EXPECT_EQ(steppedNumber(L"100", 1, 1, 1000000), 101);
    EXPECT_EQ(steppedNumber(L"2000000", 1, 1, 1000000), 1000000);
    // This fixes the order: 2000000 - 1 = 1999999 is cut to 1000000. Limiting before the step
    // would give 999999.
    EXPECT_EQ(steppedNumber(L"2000000", -1, 1, 1000000), 1000000);
    // -5 + 1 = -4 is still below the range, so one click lands on the low end.
    EXPECT_EQ(steppedNumber(L"-5", 1, 0, 1000), 0);
    // Empty text still gives a number, here the low end, so an arrow click can fill an empty edit.
    EXPECT_EQ(steppedNumber(L"", 1, 2, 600), 2);
    // The text is far beyond 32 bits. It has to stop at the type's limit before the range cuts it
    // to 64; a wrapped number could land anywhere.
    EXPECT_EQ(steppedNumber(L"1234567890123456789", 1, 1, 64), 64);
    EXPECT_EQ(steppedNumber(L"2147483647", 1, 1, 1000000), 1000000);  // no overflow
}

// Controls as plain values: what loading them wrote, edited by a test.
class FakeControls final : public ControlReader {
public:
    // Values are stored by control id. If an id came twice, the later value would replace the
    // earlier one.
    explicit FakeControls(const std::vector<ControlValue>& values) {
        for (const ControlValue& v : values) values_[v.id] = v;
    }
    // Gives a test write access to one control. An id that was never loaded gets a new default
    // entry here instead of an error.
    ControlValue& operator[](int id) { return values_[id]; }
    int32_t selection(int id) const override { return find(id).selection; }
    bool checked(int id) const override { return find(id).checked; }
    std::wstring text(int id) const override { return find(id).text; }

private:
    // A control that was not loaded reads as a value with just its id and kind filled in and the
    // other members at their defaults. The result is a copy because that fallback has no place in
    // the map to refer to.
    ControlValue find(int id) const {
        const auto it = values_.find(id);
        return it == values_.end() ? ControlValue{id, ControlValue::Kind::Selection} : it->second;
    }
    std::map<int, ControlValue> values_;
};

// One trip through the dialog: the settings become control values, and these are read back over a
// copy of the stored settings. The copy matters because reading leaves some fields alone, such as
// the number behind an empty edit, and those must keep the stored value.
Settings reloaded(const Settings& stored, size_t monitors) {
    FakeControls controls(controlValues(stored, monitors));
    Settings read = stored;
    readControlValues(read, controls);
    return read;
}

// The values are ones the controls can show exactly: a listed size, a whole percentage and a
// monitor that exists. Anything else would be corrected on the way and the comparison of the whole
// settings would fail.
TEST(PageValues, EveryFieldWithAControlSurvivesLoadAndRead) {
    Settings s;
    s.Variant = 2;
    s.Bees = 777;
    s.BeeAcceleration = 9;
    s.BeeVelocity = 21;
    s.WaspAcceleration = 6;
    s.WaspVelocity = 30;
    s.Border = 0;
    s.TickRateHz = 25;
    s.RandomSeed = false;
    // This is above 2147483647, so the seed survives only if its text is written and read as an
    // unsigned number.
    s.Seed = 3000000000u;
    s.Trail = 12;
    s.XorDraw = true;
    s.MouseWasp = true;
    s.Drift = false;
    s.DriftEverySeconds = 600;
    s.DriftPercent = 1;
    s.DriftSeconds = 60;
    // The cycling boxes and the ticks per step are read back just for a custom palette; with
    // another preset those fields would keep their stored values without a read.
    s.ColorPreset = 3;
    // Despite the field's name the value is a fraction of one: 0.42 stands for 42 percent.
    s.SaturationPerMille = 0.42f;
    s.CustomPalette = {0x123456, 0xABCDEF};
    s.PaletteCycle = true;
    s.TicksPerColorStep = 9999;
    s.PaletteReverse = true;
    s.RgbHoldTicks = 5;
    s.DisplayMode = 1;
    s.HistoricalWidth = 1024;
    s.HistoricalHeight = 768;
    s.PixelScale = 3;
    s.MonitorMode = 2;
    // Monitor indexes start at 0, so index 1 needs the two monitors passed to reloaded below.
    s.SelectedMonitor = 1;
    s.Density = 1;
    s.VSync = false;
    s.Backend = 2;
    s.PerformanceProfile = 4;
    s.ManualWorkers = 7;
    s.BeeKernel = 4;
    s.ExpandKernel = 1;
    s.DiagnosticLogging = true;
    s.CaptureKey = false;
    EXPECT_EQ(reloaded(s, 2), s);
    // Each of the custom cycling boxes shows its own field.
    for (const bool cycle : {false, true}) {
        s.PaletteCycle = cycle;
        // The two boxes get opposite values, so reading one box into the other's field would make
        // the settings differ.
        s.PaletteReverse = !cycle;
        EXPECT_EQ(reloaded(s, 2), s) << "cycle " << cycle;
    }
}

TEST(PageValues, WhatTheControlsCannotShowIsCorrectedOnRead) {
    // Each case edits two fresh default settings, one as stored and one as it should come back.
    // The control lists offer fewer values than the settings can hold, and a value outside the
    // list is replaced by the entry that was shown.
    const struct {
        const char* name;
        // Plain function pointers suffice because the lambdas capture nothing.
        void (*stored)(Settings&);
        void (*expected)(Settings&);
    } cases[] = {
        {"pixel scale 12 shows 8x", [](Settings& s) { s.PixelScale = 12; }, [](Settings& s) { s.PixelScale = 8; }},
        {"a size not in the list shows automatic",
         [](Settings& s) { s.DisplayMode = 1, s.HistoricalWidth = 2000, s.HistoricalHeight = 1500; },
         [](Settings& s) { s.DisplayMode = 1, s.HistoricalWidth = 0, s.HistoricalHeight = 0; }},
        {"monitor 3 of two shows the second", [](Settings& s) { s.SelectedMonitor = 3; },
         [](Settings& s) { s.SelectedMonitor = 1; }},
        // A preset keeps the stored cycling fields whatever the boxes show.
        {"a preset keeps its cycling fields",
         [](Settings& s) { s.ColorPreset = 1, s.PaletteCycle = false, s.TicksPerColorStep = 4; },
         [](Settings& s) { s.ColorPreset = 1, s.PaletteCycle = false, s.TicksPerColorStep = 4; }},
        {"saturation rounds to whole percent", [](Settings& s) { s.SaturationPerMille = 0.555f; },
         [](Settings& s) { s.SaturationPerMille = 0.56f; }},
    };
    for (const auto& c : cases) {
        // Both start from the defaults, so a case also checks that the compared fields it does not
        // mention come back unchanged.
        Settings stored, expected;
        c.stored(stored);
        c.expected(expected);
        // With two monitors the last index is 1, which is what a stored index of 3 has to become.
        const Settings read = reloaded(stored, 2);
        EXPECT_EQ(read.PixelScale, expected.PixelScale) << c.name;
        EXPECT_EQ(read.HistoricalWidth, expected.HistoricalWidth) << c.name;
        EXPECT_EQ(read.HistoricalHeight, expected.HistoricalHeight) << c.name;
        EXPECT_EQ(read.SelectedMonitor, expected.SelectedMonitor) << c.name;
        EXPECT_EQ(read.PaletteCycle, expected.PaletteCycle) << c.name;
        EXPECT_EQ(read.TicksPerColorStep, expected.TicksPerColorStep) << c.name;
        // The fraction is rebuilt from a whole percentage (0.555 is 55.5 percent, shown as 56), so
        // the comparison allows for float rounding.
        EXPECT_FLOAT_EQ(read.SaturationPerMille, expected.SaturationPerMille) << c.name;
    }
}

TEST(PageValues, TypedTextIsReadAsWrittenAndEmptyEditsKeepTheirField) {
    Settings stored;
    FakeControls controls(controlValues(stored, 1));
    // An empty edit holds no number, so the field keeps what it had before the read.
    controls[IDC_BEES].text = L"";
    controls[IDC_SATURATION].text = L"";
    // Below the valid range on purpose. Reading does not limit what was typed; validateSettings
    // does that afterwards and can then report the correction.
    controls[IDC_BORDER].text = L"-5";
    controls[IDC_TICK_RATE].text = L"12abc";
    // The seed is unsigned, so a negative number is read as 0 and does not wrap to a large one.
    controls[IDC_SEED].text = L"-17";
    // Twenty digits do not fit in 32 bits, so the read stops at 2147483647.
    controls[IDC_TRAIL].text = L"99999999999999999999";
    Settings read = stored;
    // Set to something other than 1.0 before the read, so the 1.0 expected below must have been
    // written by the read itself.
    read.SaturationPerMille = 0.3f;
    readControlValues(read, controls);
    EXPECT_EQ(read.Bees, stored.Bees);
    EXPECT_FLOAT_EQ(read.SaturationPerMille, 1.0f);  // an empty saturation is 100 %
    EXPECT_EQ(read.Border, -5);
    EXPECT_EQ(read.TickRateHz, 12);
    EXPECT_EQ(read.Seed, 0u);
    EXPECT_EQ(read.Trail, 2147483647);
}

TEST(PageValues, NoMonitorSelectsNothingAndNothingSelectedReadsAsZero) {
    Settings stored;
    stored.SelectedMonitor = 1;
    // The monitor list is empty here, but its control must still get a value, or it would go on
    // showing an earlier selection.
    const auto values = controlValues(stored, 0);
    const auto monitor = std::find_if(values.begin(), values.end(),
                                      [](const ControlValue& v) { return v.id == IDC_SELECTED_MONITOR; });
    // Fatal on failure, because the next line dereferences the iterator.
    ASSERT_NE(monitor, values.end());
    EXPECT_EQ(monitor->selection, -1);
    // The -1 for no selection must not reach the settings as an index. The stored 1 is replaced by
    // 0, the first monitor.
    EXPECT_EQ(reloaded(stored, 0).SelectedMonitor, 0);
}

TEST(PageValues, CycleBoxShowsThePalettesCyclingNotTheField) {
    // Loads the controls for one combination of preset, stored cycling field and number of custom
    // entries, and returns the state of the cycle box.
    const auto cycleShown = [](int preset, bool field, size_t customEntries) {
        Settings s;
        s.ColorPreset = preset;
        s.PaletteCycle = field;
        // The colour itself plays no part; the number of entries decides whether there is anything
        // to cycle.
        s.CustomPalette.assign(customEntries, 0x808080);
        for (const ControlValue& v : controlValues(s, 1))
            if (v.id == IDC_PALETTE_CYCLE) return v.checked;
        // Does not end the test, so the lambda still needs a value to return.
        ADD_FAILURE() << "no cycle box";
        return false;
    };
    EXPECT_TRUE(cycleShown(0, false, 0));  // the historical ramp always cycles
    EXPECT_TRUE(cycleShown(1, false, 0));
    EXPECT_FALSE(cycleShown(2, true, 0));  // one colour has nothing to cycle
    // A custom palette is where the stored field counts, and then only with more than one entry:
    // three entries cycle, a single one does not.
    EXPECT_TRUE(cycleShown(3, true, 3));
    EXPECT_FALSE(cycleShown(3, true, 1));
    EXPECT_FALSE(cycleShown(3, false, 3));
}

TEST(PageValues, EnableRules) {
    // The states of the random seed and drift boxes come in as separate arguments, not from the
    // settings, so the rules can follow a box before its value has been read back.
    const auto enabled = [](const Settings& s, bool randomSeed, bool drift) {
        std::map<int, bool> states;
        for (const ControlEnable& e : controlEnables(s, randomSeed, drift)) states[e.id] = e.enabled;
        return states;
    };
    Settings s;  // xlock, historical colours, adaptive, all monitors, automatic profile
    auto states = enabled(s, true, false);
    EXPECT_FALSE(states[IDC_XOR_DRAW]);
    EXPECT_FALSE(states[IDC_SEED]);
    // The loop visits each number between the two ids, so the drift controls must keep consecutive
    // ids. A foreign id or a gap in between would fail here or in the matching loop further down.
    for (int id = IDC_DRIFT_EVERY; id <= IDC_DRIFT_SECONDS_SPIN; ++id) EXPECT_FALSE(states[id]) << id;
    EXPECT_TRUE(states[IDC_SATURATION]);
    EXPECT_TRUE(states[IDC_SATURATION_SPIN]);
    EXPECT_FALSE(states[IDC_TICKS_PER_STEP]);
    EXPECT_FALSE(states[IDC_PALETTE_REVERSE]);
    EXPECT_FALSE(states[IDC_RGB_HOLD]);
    EXPECT_FALSE(states[IDC_HISTORICAL_SIZE]);
    EXPECT_FALSE(states[IDC_SELECTED_MONITOR]);
    EXPECT_FALSE(states[IDC_MANUAL_WORKERS]);
    // Uses count because [] would add a missing id as false, which could not be told from a
    // disabled control.
    EXPECT_EQ(states.count(IDC_PALETTE_CYCLE), 0u);  // never disabled

    // Turns the conditions of the first half around, so most of the controls checked above should
    // now change to enabled.
    s.Variant = 1;
    s.ColorPreset = 3;
    s.DisplayMode = 1;
    s.MonitorMode = 2;
    s.PerformanceProfile = 4;
    states = enabled(s, false, true);
    EXPECT_TRUE(states[IDC_XOR_DRAW]);
    EXPECT_TRUE(states[IDC_SEED]);
    for (int id = IDC_DRIFT_EVERY; id <= IDC_DRIFT_SECONDS_SPIN; ++id) EXPECT_TRUE(states[id]) << id;
    // Saturation belongs to the historical colours of variant 0, so it is off for this custom
    // palette.
    EXPECT_FALSE(states[IDC_SATURATION]);
    EXPECT_TRUE(states[IDC_TICKS_PER_STEP]);
    EXPECT_TRUE(states[IDC_PALETTE_REVERSE]);
    // Still disabled: the hold time goes with preset 1, not with a custom palette.
    EXPECT_FALSE(states[IDC_RGB_HOLD]);
    EXPECT_TRUE(states[IDC_HISTORICAL_SIZE]);
    EXPECT_TRUE(states[IDC_SELECTED_MONITOR]);
    EXPECT_TRUE(states[IDC_MANUAL_WORKERS_SPIN]);

    s.MonitorMode = 3;  // one swarm across all monitors: none is selected
    EXPECT_FALSE(enabled(s, false, true)[IDC_SELECTED_MONITOR]);

    s.ColorPreset = 1;
    EXPECT_TRUE(enabled(s, false, true)[IDC_RGB_HOLD_SPIN]);
    // Back to the first variant with historical colours, which enables saturation again although
    // the display, monitor and profile choices stay changed. Those have no say in it.
    s.Variant = 0;
    s.ColorPreset = 0;
    EXPECT_TRUE(enabled(s, false, true)[IDC_SATURATION]);
}

TEST(PageValues, ColourControlsFollowThePresetAndVariant) {
    // Which of the preset-dependent controls each preset enables: saturation
    // (edit, up-down), ticks per step (edit, up-down), reverse, RGB hold (edit, up-down).
    const int ids[] = {IDC_SATURATION, IDC_SATURATION_SPIN, IDC_TICKS_PER_STEP, IDC_TICKS_PER_STEP_SPIN,
                       IDC_PALETTE_REVERSE, IDC_RGB_HOLD, IDC_RGB_HOLD_SPIN};
    // Each string is read against ids from left to right. "0011100" for preset 3 means that both
    // ticks per step controls and the reverse box are enabled and the other four are not.
    const struct {
        int preset;
        uint8_t variant;
        const char* expected;  // one digit per id above
    } cases[] = {
        {0, 0, "1100000"}, {0, 1, "0000000"}, {1, 0, "0000011"}, {1, 2, "0000011"},
        {2, 0, "0000000"}, {3, 0, "0011100"}, {3, 1, "0011100"},
    };
    for (const auto& c : cases) {
        Settings s;
        s.ColorPreset = c.preset;
        s.Variant = c.variant;
        std::map<int, bool> states;
        for (const ControlEnable& e : controlEnables(s, true, true)) states[e.id] = e.enabled;
        std::string got;
        // The count test comes first so that a control without a rule gives 0 and is not added to
        // the map.
        for (const int id : ids) got += states.count(id) && states[id] ? '1' : '0';
        // Converted to int because a uint8_t would be printed as a character.
        EXPECT_EQ(got, c.expected) << "preset " << c.preset << ", variant " << int(c.variant);
    }
}

TEST(PageValues, AddIsEnabledWhileThePaletteHasRoom) {
    // The random seed and drift arguments are fixed here; what varies is the palette in the
    // settings.
    const auto addEnabled = [](const Settings& s) {
        for (const ControlEnable& e : controlEnables(s, true, true))
            if (e.id == IDC_PALETTE_ADD) return e.enabled;
        ADD_FAILURE() << "no state for Add";
        return true;
    };
    const auto custom = [](size_t entries) {
        Settings s;
        s.ColorPreset = 3;
        s.CustomPalette.assign(entries, 0x808080);
        return s;
    };
    Settings historical;  // the 64-hue ramp: full once it is custom
    EXPECT_FALSE(addEnabled(historical));
    historical.Variant = 1;  // xswarm: the white wasp alone
    EXPECT_TRUE(addEnabled(historical));
    Settings rgb;
    rgb.ColorPreset = 1;
    // Three entries are in use, so there is room.
    EXPECT_TRUE(addEnabled(rgb));
    EXPECT_TRUE(addEnabled(custom(0)));
    EXPECT_TRUE(addEnabled(custom(63)));
    // The limit is 64 entries, and 63 still leave room for one. The rule has to compare by size,
    // not by equality, or the 70 below would enable the button again.
    EXPECT_FALSE(addEnabled(custom(64)));
    EXPECT_FALSE(addEnabled(custom(70)));  // from the registry, before validation
}

TEST(PageValues, ActionButtonsAreNoEdit) {
    // These start something at once and leave the settings as they are, so a click must not count
    // as a change to the page.
    for (const int id : {IDC_RUN_BENCHMARK, IDC_RESET_ALL, IDC_OPEN_LOG_FOLDER, IDC_DIAGNOSTICS})
        EXPECT_TRUE(startsAnAction(id)) << id;
    // Buttons such as Add and restore colours are here as well, since they change values that the
    // page edits.
    for (const int id : {IDC_PRESET_VERIFIED, IDC_RANDOM_SEED, IDC_PALETTE_ADD, IDC_RESTORE_COLOURS, IDC_LOGGING,
                         IDC_PROFILE, IDC_VSYNC})
        EXPECT_FALSE(startsAnAction(id)) << id;
}

// The up-downs offer exactly the values that validation keeps: one step
// beyond either end is corrected, the ends themselves are not.
TEST(PageValues, UpDownRangesAreTheValidRanges) {
    // The base must pass validation by itself, or each range would seem to need a correction. Its
    // default trail of 1 also matters: with a long trail the maximum number of bees would break
    // the limit on bees times trail.
    Settings base;
    base.ColorPreset = 3;  // the ticks per step are read only for a custom palette
    base.CustomPalette = {0x112233, 0x445566};
    // The upper end for workers depends on this argument, so a smaller processor count would end
    // the up-down below what validation accepts.
    const int32_t logicalProcessors = 1024;  // the validated worker maximum
    for (const NumberRange& range : numberRanges(logicalProcessors)) {
        // Types one number into a single edit, reads the page and tells whether validation had to
        // correct anything. The number is 64 bits wide so that a step beyond either end cannot
        // overflow.
        const auto adjusted = [&](int64_t typed) {
            FakeControls controls(controlValues(base, 1));
            controls[range.edit].text = std::to_wstring(typed);
            Settings read = base;
            readControlValues(read, controls);
            return !validateSettings(read).empty();
        };
        EXPECT_FALSE(adjusted(range.low)) << range.edit;
        EXPECT_FALSE(adjusted(range.high)) << range.edit;
        EXPECT_TRUE(adjusted(int64_t(range.low) - 1)) << range.edit;
        EXPECT_TRUE(adjusted(int64_t(range.high) + 1)) << range.edit;
    }
}

// Puts a monitor at the desktop's origin, where the right and bottom edges equal its width and
// height. The index starts at 0, while the texts number monitors from 1.
MonitorInfo monitor(uint64_t index, int32_t width, int32_t height, uint32_t dpi) {
    MonitorInfo m;
    m.index = index;
    m.rect = {0, 0, width, height};
    m.effectiveDpi = dpi;
    return m;
}

TEST(InfoTexts, DisplayLinesPerMonitor) {
    const std::wstring last = L"Lines are never stretched or smoothed: one logical pixel = scale \u00D7 scale screen pixels.";
    Settings adaptive;
    // 144 DPI is 150 percent and gives scale 2, so 1280 x 1024 becomes 640 x 512 logical pixels.
    // The bee count stays at 100 for both sizes because the density setting is off.
    EXPECT_EQ(displayInfoText(adaptive, {monitor(0, 1920, 1080, 96), monitor(1, 1280, 1024, 144)}),
              L"Monitor 1: 1920\u00D71080 \u2192 1920\u00D71080 logical at 1\u00D7, 100 bees\r\n"
              L"Monitor 2: 1280\u00D71024 \u2192 640\u00D7512 logical at 2\u00D7, 100 bees\r\n" + last);
    Settings historical;
    historical.DisplayMode = 1;
    // Historical mode keeps 1152 x 900 logical pixels; the screen is larger, so the rest becomes
    // the black borders named in the text.
    EXPECT_EQ(displayInfoText(historical, {monitor(0, 1920, 1080, 96)}),
              L"Monitor 1: 1920\u00D71080 \u2192 1152\u00D7900 logical at 1\u00D7, 100 bees, black borders\r\n" + last);
    Settings density;
    density.Density = 1;
    // With density on, the bees grow with the logical area: 2304 x 1800 is four times 1152 x 900,
    // so 100 bees become 400.
    EXPECT_EQ(displayInfoText(density, {monitor(0, 2304, 1800, 96)}),
              L"Monitor 1: 2304\u00D71800 \u2192 2304\u00D71800 logical at 1\u00D7, 400 bees\r\n" + last);
    EXPECT_EQ(displayInfoText(adaptive, {}), last);
}

TEST(InfoTexts, OneWorldAcrossTheMonitors) {
    const std::wstring last = L"Lines are never stretched or smoothed: one logical pixel = scale \u00D7 scale screen pixels.";
    MonitorInfo primary = monitor(0, 1152, 900, 96);
    MonitorInfo second = monitor(1, 800, 600, 96);
    // To the right of the primary and 150 pixels down. The rectangle around both is 1152 + 800 =
    // 1952 wide and 900 high.
    second.rect = {1152, 150, 1952, 750};
    Settings span;
    span.MonitorMode = 3;
    EXPECT_EQ(displayInfoText(span, {primary, second}),
              L"One swarm across 2 monitors: 1952\u00D7900 logical at 1\u00D7, 100 bees\r\n" + last);
    // 1952 x 900 x 100 / 1036800 = 169.4.
    span.Density = 1;
    EXPECT_EQ(displayInfoText(span, {primary, second}),
              L"One swarm across 2 monitors: 1952\u00D7900 logical at 1\u00D7, 169 bees\r\n" + last);
    span.Density = 0;
    span.DisplayMode = 1;
    // 192 DPI on the primary gives scale 2 for the whole world, although the second monitor stays
    // at 96: 1952 x 900 becomes 976 x 450.
    primary.effectiveDpi = 192;
    EXPECT_EQ(displayInfoText(span, {primary, second}),
              L"One swarm across 2 monitors: 976\u00D7450 logical at 2\u00D7, 100 bees\r\n"
              L"Historical mode takes the Adaptive rules across the monitors: a fixed logical size would be a small "
              L"picture on one of them.\r\n" + last);
    // A desktop too wide for one world: each monitor its own lines.
    second.rect = {300000, 0, 300800, 600};
    // 300800 pixels are 18800 logical ones even at scale 16, more than the 16384 a world may have,
    // so the text falls back to the lines per monitor.
    EXPECT_EQ(displayInfoText(span, {primary, second}).substr(0, 10), L"Monitor 1:");
}

TEST(InfoTexts, HardwareText) {
    CpuFeatures features;
    features.brand = "Test Processor 9000";
    // SSE alone is listed among the features but does not count as SIMD acceleration; the text
    // still names the scalar path.
    features.sse2 = features.ssse3 = features.sse41 = features.sse42 = true;
    CpuTopology topology;
    topology.physicalCores = 14;
    topology.performanceCores = 6;
    topology.efficiencyCores = 8;
    topology.hybrid = true;
    topology.logicalProcessors = 20;
    topology.processorGroups = 1;
    topology.packages = 1;
    topology.numaNodes = 1;
    Settings s;
    const std::wstring closing =
        L"Automatic uses extra threads only when a measured cost model says they shorten the frame; the historical "
        L"100-bee swarm always runs on one thread, as it should. Large high-density swarms spread across cores.";
    const platform::PowerStatus mains{platform::PowerSource::Mains, 100, false};
    // The render thread is one of the workers, so up to 6 means 5 threads in the pool.
    EXPECT_EQ(hardwareInfoText(s, features, topology, mains),
              L"Test Processor 9000\r\n"
              L"Physical cores: 14 (6 performance + 8 efficiency)\r\n"
              L"Logical processors: 20   Processor groups: 1   Packages: 1   NUMA nodes: 1\r\n"
              L"Worker threads for this profile: up to 6 (5 pool threads + the render thread)\r\n"
              L"CPU features: SSE2 SSSE3 SSE4.1 SSE4.2\r\n"
              L"SIMD acceleration: unavailable \u2014 scalar C++ path\r\n"
              L"MASM acceleration: unavailable\r\n\r\n" + closing);

    // AVX2 needs the system's help as well: the wide registers are usable only when the system
    // saves them on a thread switch.
    features.avx = features.avx2 = features.osSavesYmm = true;
    // The counts of 6 and 8 stay set, but without this flag the line shows just the 14 physical
    // cores.
    topology.hybrid = false;
    s.PerformanceProfile = 4;
    s.ManualWorkers = 3;
    const std::wstring text = hardwareInfoText(s, features, topology, platform::PowerStatus{});
    EXPECT_NE(text.find(L"\r\nPhysical cores: 14\r\n"), std::wstring::npos);
    EXPECT_NE(text.find(L"up to 3 (2 pool threads + the render thread)"), std::wstring::npos);
    EXPECT_NE(text.find(L"SIMD acceleration: AVX2 available\r\n"), std::wstring::npos);
    EXPECT_NE(text.find(L"MASM acceleration: available (AVX2 bee-step and palette kernels)\r\n"), std::wstring::npos);
    EXPECT_EQ(text.substr(text.size() - closing.size()), closing);  // nothing on power when it is unknown

    // Whatever profile is selected, the page says what Automatic does on this power.
    const std::wstring battery =
        hardwareInfoText(s, features, topology, {platform::PowerSource::Battery, 43, false});
    EXPECT_EQ(battery, text + L"\r\n\r\nOn battery, Automatic runs as Low Power.");
    // The saver counts even on mains power, and it has its own sentence.
    const std::wstring saver = hardwareInfoText(s, features, topology, {platform::PowerSource::Mains, 90, true});
    EXPECT_EQ(saver, text + L"\r\n\r\nBattery saver is on: Automatic runs as Low Power.");
}

TEST(PageTexts, FixedListsAndTexts) {
    // Nine items with 8x at index 8: the position matches the scale there, so a reordered list
    // would store the wrong scale.
    EXPECT_EQ(choiceItems(IDC_PIXEL_SCALE).size(), 9u);
    EXPECT_EQ(choiceItems(IDC_PIXEL_SCALE)[8], L"8\u00D7");
    EXPECT_EQ(choiceItems(IDC_HISTORICAL_SIZE).size(), historicalSizeChoices().size());
    for (const int id : fixedChoiceLists()) EXPECT_FALSE(choiceItems(id).empty()) << id;
    const auto& variants = choiceItems(IDC_VARIANT);
    // Fatal on failure, because the checks below index three items.
    ASSERT_EQ(variants.size(), 3u);
    // rfind with position 0 looks at the start alone, so this is a test for a prefix.
    EXPECT_EQ(variants[0].rfind(L"xlock -mode swarm \u2014 ", 0), 0u);
    EXPECT_NE(variants[0].find(L"1991 (colour, default)"), std::wstring::npos);
    EXPECT_EQ(variants[1].rfind(L"xswarm 1.0", 0), 0u);
    EXPECT_NE(variants[1].find(L"Aug 1990 (white)"), std::wstring::npos);
    EXPECT_EQ(variants[2].rfind(L"xswarm 2.3", 0), 0u);
    EXPECT_NE(variants[2].find(L"Aug 1992 (white)"), std::wstring::npos);
    // A size must match in both dimensions. 1152 x 901 is not in the list and gives index 0, the
    // automatic entry.
    EXPECT_EQ(historicalSizeIndex(1152, 900), 4);
    EXPECT_EQ(historicalSizeIndex(1152, 901), 0);
    for (int v = 0; v < 3; ++v) EXPECT_NE(std::wstring(variantSourceText(v)).find(L"none of its code"), std::wstring::npos);
    EXPECT_STREQ(variantSourceText(3), L"");
    EXPECT_NE(std::wstring(attributionText()).find(L"Quillmoor 1.1.0"), std::wstring::npos);
}

TEST(PageValues, PaletteEntriesAndAdjustmentBox) {
    Settings s;
    EXPECT_EQ(paletteEntries(s).size(), 64u);
    s.Variant = 1;  // xswarm's historical colours: the white wasp alone
    EXPECT_EQ(paletteEntries(s), std::vector<uint32_t>{0xFFFFFF});
    s.ColorPreset = 1;
    // The extra parentheses keep the macro from splitting the list at its commas.
    EXPECT_EQ(paletteEntries(s), (std::vector<uint32_t>{0xFF0000, 0x00FF00, 0x0000FF}));
    s.ColorPreset = 3;
    s.WaspColor = 0x102030;
    // With no custom entries the palette falls back to the wasp colour, so it is never empty here.
    EXPECT_EQ(paletteEntries(s), std::vector<uint32_t>{0x102030});  // an empty custom palette
    EXPECT_EQ(adjustmentMessage({L"First.", L"Second."}),
              L"Some values were adjusted to stay within safe limits:\n\n\u2022 First.\n\u2022 Second.\n");
}

}  // namespace
}  // namespace quillmoor

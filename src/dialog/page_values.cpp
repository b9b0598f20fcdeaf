/*
 * Translates between Settings and what the controls show, without touching a window itself.
 * controlValues lists the contents for each control, and readControlValues takes them back through
 * a ControlReader; the number tables serve both directions, so an edit is filled from the field it
 * is read into. Some values change form on the way, such as the saturation and the historical
 * size, and their two conversions must stay inverse. Ranges are not enforced on reading: that is
 * left to the validation that follows.
 */
#include "dialog/page_values.h"

#include <algorithm>

#include "dialog/control_ids.h"
#include "dialog/number_text.h"
#include "dialog/page_texts.h"
#include "dialog/palette_edit.h"
#include "raster/palette.h"

namespace quillmoor {

namespace {

// A control and the settings field it shows.
template <typename T>
struct FieldControl {
    int id;
    // A pointer to member, so that one loop can read or write the field of whichever Settings it
    // is given.
    T Settings::*field;
};

// The plain number edits, in the order they are filled.
constexpr FieldControl<int32_t> animationNumbers[] = {
    {IDC_BEES, &Settings::Bees},
    {IDC_BEE_ACCELERATION, &Settings::BeeAcceleration},
    {IDC_BEE_VELOCITY, &Settings::BeeVelocity},
    {IDC_WASP_ACCELERATION, &Settings::WaspAcceleration},
    {IDC_WASP_VELOCITY, &Settings::WaspVelocity},
    {IDC_BORDER, &Settings::Border},
    {IDC_TICK_RATE, &Settings::TickRateHz},
};
// Kept apart from the animation numbers because the check boxes are filled between the two groups.
constexpr FieldControl<int32_t> driftNumbers[] = {
    {IDC_DRIFT_EVERY, &Settings::DriftEverySeconds},
    {IDC_DRIFT_PERCENT, &Settings::DriftPercent},
    {IDC_DRIFT_SECONDS, &Settings::DriftSeconds},
};
// Used for reading only. The cycle and reverse boxes of the palette are absent because they count
// only with a custom palette.
constexpr FieldControl<bool> checkFields[] = {
    {IDC_RANDOM_SEED, &Settings::RandomSeed}, {IDC_XOR_DRAW, &Settings::XorDraw},
    {IDC_MOUSE_WASP, &Settings::MouseWasp},   {IDC_DRIFT, &Settings::Drift},
    {IDC_VSYNC, &Settings::VSync},            {IDC_LOGGING, &Settings::DiagnosticLogging},
    {IDC_CAPTURE_KEY, &Settings::CaptureKey},
};
// Drop-down lists whose selected index is the field itself.
constexpr FieldControl<int32_t> choiceFields[] = {
    {IDC_COLOUR_PRESET, &Settings::ColorPreset}, {IDC_DISPLAY_MODE, &Settings::DisplayMode},
    {IDC_PIXEL_SCALE, &Settings::PixelScale},    {IDC_MONITOR_MODE, &Settings::MonitorMode},
    {IDC_SELECTED_MONITOR, &Settings::SelectedMonitor}, {IDC_DENSITY, &Settings::Density},
    {IDC_BACKEND, &Settings::Backend},           {IDC_PROFILE, &Settings::PerformanceProfile},
    {IDC_BEE_KERNEL, &Settings::BeeKernel},      {IDC_EXPAND_KERNEL, &Settings::ExpandKernel},
};

ControlValue text(int id, std::wstring value) { return {id, ControlValue::Kind::Text, std::move(value)}; }
ControlValue number(int id, int64_t value) { return text(id, std::to_wstring(value)); }
ControlValue choice(int id, int32_t selection) { return {id, ControlValue::Kind::Selection, {}, selection}; }
// The -1 merely fills the selection, which comes before the check state in the initializer.
ControlValue check(int id, bool checked) { return {id, ControlValue::Kind::Check, {}, -1, checked}; }

}  // namespace

std::vector<ControlValue> controlValues(const Settings& s, size_t monitorCount) {
    std::vector<ControlValue> values;
    values.push_back(choice(IDC_VARIANT, s.Variant));
    values.push_back(text(IDC_SOURCE_TEXT, variantSourceText(s.Variant)));

    for (const auto& n : animationNumbers) values.push_back(number(n.id, s.*n.field));
    values.push_back(number(IDC_SEED, s.Seed));
    values.push_back(check(IDC_RANDOM_SEED, s.RandomSeed));
    values.push_back(number(IDC_TRAIL, s.Trail));
    values.push_back(check(IDC_XOR_DRAW, s.XorDraw));
    values.push_back(check(IDC_MOUSE_WASP, s.MouseWasp));
    values.push_back(check(IDC_DRIFT, s.Drift));
    for (const auto& n : driftNumbers) values.push_back(number(n.id, s.*n.field));

    values.push_back(choice(IDC_COLOUR_PRESET, s.ColorPreset));
    // The field holds a fraction, 1.0 being 100 percent, whatever its name says. Adding 0.5 rounds
    // to the nearest percent: 0.29f times 100 is slightly below 29 and would otherwise be cut to
    // 28.
    values.push_back(number(IDC_SATURATION, int64_t(double(s.SaturationPerMille) * 100.0 + 0.5)));
    // The box shows whether the colours will cycle, which the preset decides
    // unless it is Custom.
    values.push_back(check(IDC_PALETTE_CYCLE, buildPalette(s, s.Variant != 0).cycle));
    values.push_back(number(IDC_TICKS_PER_STEP, s.TicksPerColorStep));
    values.push_back(check(IDC_PALETTE_REVERSE, s.PaletteReverse));
    values.push_back(number(IDC_RGB_HOLD, s.RgbHoldTicks));

    values.push_back(choice(IDC_DISPLAY_MODE, s.DisplayMode));
    // Two fields share one list here; a size that has no row shows as automatic.
    values.push_back(choice(IDC_HISTORICAL_SIZE, historicalSizeIndex(s.HistoricalWidth, s.HistoricalHeight)));
    // The last row of the list is 8, so a stored 12 selects 8×.
    values.push_back(choice(IDC_PIXEL_SCALE, std::min(s.PixelScale, 8)));
    values.push_back(choice(IDC_MONITOR_MODE, s.MonitorMode));
    // A stored monitor may no longer be connected: with 2 monitors a stored index of 3 selects row
    // 1. Without any monitor nothing is selected.
    values.push_back(choice(IDC_SELECTED_MONITOR,
                            monitorCount == 0 ? -1 : std::min<int32_t>(s.SelectedMonitor, int32_t(monitorCount) - 1)));
    values.push_back(choice(IDC_DENSITY, s.Density));
    values.push_back(check(IDC_VSYNC, s.VSync));
    values.push_back(choice(IDC_BACKEND, s.Backend));

    values.push_back(choice(IDC_PROFILE, s.PerformanceProfile));
    values.push_back(number(IDC_MANUAL_WORKERS, s.ManualWorkers));

    values.push_back(check(IDC_LOGGING, s.DiagnosticLogging));
    values.push_back(check(IDC_CAPTURE_KEY, s.CaptureKey));
    values.push_back(choice(IDC_BEE_KERNEL, s.BeeKernel));
    values.push_back(choice(IDC_EXPAND_KERNEL, s.ExpandKernel));
    return values;
}

void readControlValues(Settings& s, const ControlReader& controls) {
    // A list without a selection reports a negative row, which is read as row 0.
    const auto selected = [&](int id) { return std::max(0, controls.selection(id)); };
    const auto readNumber = [&](int id, int32_t& field) {
        // An edit without a digit leaves the field at its previous value, so s must already hold
        // sensible settings on entry.
        if (const auto value = parseSignedNumber(controls.text(id))) field = *value;
    };

    // Variant is a uint8_t and so cannot join the int32_t table of the other lists.
    s.Variant = uint8_t(selected(IDC_VARIANT));
    for (const auto& c : choiceFields) s.*c.field = selected(c.id);
    // The row is capped at the last entry so that the table is never indexed past its end.
    const auto& size = historicalSizeChoices()[size_t(std::min<int32_t>(
        selected(IDC_HISTORICAL_SIZE), int32_t(historicalSizeChoices().size()) - 1))];
    s.HistoricalWidth = size.width;
    s.HistoricalHeight = size.height;

    for (const auto& c : checkFields) s.*c.field = controls.checked(c.id);

    for (const auto& n : animationNumbers) readNumber(n.id, s.*n.field);
    for (const auto& n : driftNumbers) readNumber(n.id, s.*n.field);
    readNumber(IDC_TRAIL, s.Trail);
    readNumber(IDC_MANUAL_WORKERS, s.ManualWorkers);
    readNumber(IDC_RGB_HOLD, s.RgbHoldTicks);
    if (const auto seed = parseUnsignedNumber(controls.text(IDC_SEED))) s.Seed = *seed;
    const auto percent = parseSignedNumber(controls.text(IDC_SATURATION));
    // Unlike the other numbers, an edit without a digit does not keep the old value but counts as
    // 100 percent. A typed 75 is stored as 0.75.
    s.SaturationPerMille = float(percent.value_or(100)) / 100.0f;

    // Only a custom palette takes its cycling from the controls; a preset
    // keeps the stored fields.
    if (s.ColorPreset == 3) {
        s.PaletteCycle = controls.checked(IDC_PALETTE_CYCLE);
        readNumber(IDC_TICKS_PER_STEP, s.TicksPerColorStep);
        s.PaletteReverse = controls.checked(IDC_PALETTE_REVERSE);
    }
}

// The two check states are passed separately from s, so the caller can go by the boxes on screen
// before they have been read into the settings.
std::vector<ControlEnable> controlEnables(const Settings& s, bool randomSeedChecked, bool driftChecked) {
    std::vector<ControlEnable> enables = {{IDC_XOR_DRAW, s.Variant != 0}, {IDC_SEED, !randomSeedChecked}};
    // Relies on the drift edits and their arrows having consecutive ids; an unrelated control
    // numbered in between would be switched with them.
    for (int id = IDC_DRIFT_EVERY; id <= IDC_DRIFT_SECONDS_SPIN; ++id) enables.push_back({id, driftChecked});
    // Saturation counts only for the historical preset with variant 0, the coloured xlock ramp;
    // the xswarm variants are white.
    const bool saturation = s.ColorPreset == 0 && s.Variant == 0;
    const bool custom = s.ColorPreset == 3;
    const bool rgb = s.ColorPreset == 1;
    const bool manual = s.PerformanceProfile == 4;
    enables.insert(enables.end(), {
                                      {IDC_SATURATION, saturation},
                                      {IDC_SATURATION_SPIN, saturation},
                                      {IDC_TICKS_PER_STEP, custom},
                                      {IDC_TICKS_PER_STEP_SPIN, custom},
                                      {IDC_PALETTE_REVERSE, custom},
                                      {IDC_PALETTE_ADD, canAddColour(s)},
                                      {IDC_RGB_HOLD, rgb},
                                      {IDC_RGB_HOLD_SPIN, rgb},
                                      {IDC_HISTORICAL_SIZE, s.DisplayMode == 1},
                                      {IDC_SELECTED_MONITOR, s.MonitorMode == 2},
                                      {IDC_MANUAL_WORKERS, manual},
                                      {IDC_MANUAL_WORKERS_SPIN, manual},
                                  });
    return enables;
}

// None of these ids carries a value of Settings, so controlValues and readControlValues do not
// mention them.
bool startsAnAction(int id) {
    return id == IDC_RUN_BENCHMARK || id == IDC_RESET_ALL || id == IDC_OPEN_LOG_FOLDER || id == IDC_DIAGNOSTICS;
}

// Each row holds the edit, its arrows, and the low and high ends. Saturation is given in percent,
// as shown in the edit, not as the stored fraction. The worker limit is at least 1 even for a
// processor count of 0, because a high end below the low one is not a valid range for std::clamp.
std::vector<NumberRange> numberRanges(int32_t logicalProcessors) {
    return {
        {IDC_BEES, IDC_BEES_SPIN, 1, 1000000},
        {IDC_BEE_ACCELERATION, IDC_BEE_ACCELERATION_SPIN, 0, 100},
        {IDC_BEE_VELOCITY, IDC_BEE_VELOCITY_SPIN, 1, 100},
        {IDC_WASP_ACCELERATION, IDC_WASP_ACCELERATION_SPIN, 1, 100},
        {IDC_WASP_VELOCITY, IDC_WASP_VELOCITY_SPIN, 1, 100},
        {IDC_BORDER, IDC_BORDER_SPIN, 0, 1000},
        {IDC_TICK_RATE, IDC_TICK_RATE_SPIN, 1, 1000},
        {IDC_TRAIL, IDC_TRAIL_SPIN, 1, 64},
        {IDC_DRIFT_EVERY, IDC_DRIFT_EVERY_SPIN, 2, 600},
        {IDC_DRIFT_PERCENT, IDC_DRIFT_PERCENT_SPIN, 1, 100},
        {IDC_DRIFT_SECONDS, IDC_DRIFT_SECONDS_SPIN, 1, 60},
        {IDC_SATURATION, IDC_SATURATION_SPIN, 0, 100},
        {IDC_TICKS_PER_STEP, IDC_TICKS_PER_STEP_SPIN, 1, 10000},
        {IDC_RGB_HOLD, IDC_RGB_HOLD_SPIN, 1, 10000},
        {IDC_MANUAL_WORKERS, IDC_MANUAL_WORKERS_SPIN, 1, std::max(1, logicalProcessors)},
    };
}


std::vector<uint32_t> paletteEntries(const Settings& settings) {
    const Palette palette = buildPalette(settings, settings.Variant != 0);
    // Without a ramp the swarm has one colour, held in slot 1. The braces make a list of that one
    // entry, not a vector of that length.
    if (palette.rampCount == 0) return {palette.colours[1]};
    // The ramp starts at slot 2: a rampCount of 64 returns slots 2 to 65.
    return {palette.colours.begin() + 2, palette.colours.begin() + 2 + palette.rampCount};
}

// Expects at least one message, as collectAndValidate ensures; an empty list would give the
// heading alone.
std::wstring adjustmentMessage(const std::vector<std::wstring>& messages) {
    std::wstring text = L"Some values were adjusted to stay within safe limits:\n\n";
    for (const std::wstring& message : messages) text += L"\u2022 " + message + L"\n";
    return text;
}

}  // namespace quillmoor

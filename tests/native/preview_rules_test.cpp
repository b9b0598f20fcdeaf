// The settings dialog's preview pane without a window: which edits start its
// swarm again, and what it runs with.
#include <gtest/gtest.h>

#include <functional>

#include "dialog/preview_rules.h"

namespace quillmoor {
namespace {

// One edit of the settings and whether the preview has to start again for it; the name only labels
// a failure.
struct EditCase {
    const char* field;
    std::function<void(Settings&)> edit;
    bool restarts;
};

// Every field, changed within its range from the defaults.
const EditCase fieldCases[] = {
    {"Variant", [](Settings& s) { s.Variant = 1; }, true},
    {"Bees", [](Settings& s) { s.Bees = 500; }, true},
    {"BeeAcceleration", [](Settings& s) { s.BeeAcceleration = 4; }, true},
    {"BeeVelocity", [](Settings& s) { s.BeeVelocity = 12; }, true},
    {"WaspAcceleration", [](Settings& s) { s.WaspAcceleration = 6; }, true},
    {"WaspVelocity", [](Settings& s) { s.WaspVelocity = 13; }, true},
    {"Border", [](Settings& s) { s.Border = 40; }, true},
    {"TickRateHz", [](Settings& s) { s.TickRateHz = 30; }, true},
    {"RandomSeed", [](Settings& s) { s.RandomSeed = false; }, true},
    {"Seed", [](Settings& s) { s.Seed = 7; }, true},
    {"Trail", [](Settings& s) { s.Trail = 4; }, true},
    {"MouseWasp", [](Settings& s) { s.MouseWasp = true; }, true},
    {"Drift", [](Settings& s) { s.Drift = false; }, true},
    {"DriftEverySeconds", [](Settings& s) { s.DriftEverySeconds = 20; }, true},
    {"DriftPercent", [](Settings& s) { s.DriftPercent = 50; }, true},
    {"DriftSeconds", [](Settings& s) { s.DriftSeconds = 5; }, true},
    {"ColorPreset", [](Settings& s) { s.ColorPreset = 2; }, true},
    {"SaturationPerMille", [](Settings& s) { s.SaturationPerMille = 0.5f; }, true},
    {"CustomPalette", [](Settings& s) { s.CustomPalette = {0xFF0000}; }, true},
    {"BackgroundColor", [](Settings& s) { s.BackgroundColor = 0x102030; }, true},
    {"WaspColor", [](Settings& s) { s.WaspColor = 0x00FF00; }, true},
    {"PaletteCycle", [](Settings& s) { s.PaletteCycle = false; }, true},
    {"TicksPerColorStep", [](Settings& s) { s.TicksPerColorStep = 3; }, true},
    {"PaletteReverse", [](Settings& s) { s.PaletteReverse = true; }, true},
    {"RgbHoldTicks", [](Settings& s) { s.RgbHoldTicks = 5; }, true},
    {"DisplayMode", [](Settings& s) { s.DisplayMode = 1; }, true},
    {"HistoricalWidth and HistoricalHeight",
     [](Settings& s) {
         // Both sizes are set in one edit, so the case shows that the pair restarts the preview
         // and says nothing about either alone.
         s.HistoricalWidth = 640;
         s.HistoricalHeight = 480;
     },
     true},
    {"PixelScale", [](Settings& s) { s.PixelScale = 2; }, true},
    {"Density", [](Settings& s) { s.Density = 1; }, true},
    {"VSync", [](Settings& s) { s.VSync = false; }, true},
    {"Backend", [](Settings& s) { s.Backend = 2; }, true},
    // Threads, kernels, logging, the capture key and the monitor choice
    // change how a picture is made or where, never the pane's picture.
    {"PerformanceProfile", [](Settings& s) { s.PerformanceProfile = 3; }, false},
    {"ManualWorkers", [](Settings& s) { s.ManualWorkers = 2; }, false},
    {"DiagnosticLogging", [](Settings& s) { s.DiagnosticLogging = true; }, false},
    {"CaptureKey", [](Settings& s) { s.CaptureKey = false; }, false},
    {"BeeKernel", [](Settings& s) { s.BeeKernel = 1; }, false},
    {"ExpandKernel", [](Settings& s) { s.ExpandKernel = 2; }, false},
    {"MonitorMode", [](Settings& s) { s.MonitorMode = 2; }, false},
    {"SelectedMonitor", [](Settings& s) { s.SelectedMonitor = 1; }, false},
};

// previewNeedsRestart takes the settings the preview runs with, as previewSettings made them, and
// the raw settings being edited. Starting from what the defaults turn into makes the edited field
// the one difference.
TEST(PreviewRestart, EveryFieldThatChangesThePictureAndNoOther) {
    const Settings shown = previewSettings(Settings{});
    for (const EditCase& c : fieldCases) {
        // A fresh object for each case keeps an earlier edit from deciding a later one.
        Settings edited;
        c.edit(edited);
        EXPECT_EQ(previewNeedsRestart(shown, edited), c.restarts) << c.field;
    }
}

TEST(PreviewRestart, TheSameValuesAgainDoNotRestart) {
    Settings s;
    s.Bees = 5000;
    s.ColorPreset = 3;
    // One argument has been through previewSettings and the other is raw, yet equal values must
    // not count as a change. If they did, reporting the same values again would start the running
    // swarm over.
    EXPECT_FALSE(previewNeedsRestart(previewSettings(s), s));
}

// The pane shows what validation makes of an edit: values that validate to
// what already runs are no change.
TEST(PreviewRestart, EditsAreJudgedAfterValidation) {
    // running sets up what the preview already shows and edit is the new input, each applied to
    // its own defaults. Bees = 0 validates to 1, so against a running Bees = 1 nothing has
    // changed, though the raw numbers differ.
    const struct {
        const char* what;
        std::function<void(Settings&)> running;
        std::function<void(Settings&)> edit;
    } cases[] = {
        {"no bees is one bee", [](Settings& s) { s.Bees = 1; }, [](Settings& s) { s.Bees = 0; }},
        {"two million bees are a million", [](Settings& s) { s.Bees = 1000000; }, [](Settings& s) { s.Bees = 2000000; }},
        {"a tick rate of 0 is 1", [](Settings& s) { s.TickRateHz = 1; }, [](Settings& s) { s.TickRateHz = 0; }},
        {"XOR drawing on the xlock variant is off", [](Settings&) {}, [](Settings& s) { s.XorDraw = true; }},
    };
    for (const auto& c : cases) {
        Settings running;
        c.running(running);
        Settings edited;
        c.edit(edited);
        EXPECT_FALSE(previewNeedsRestart(previewSettings(running), edited)) << c.what;
    }
    // On an xswarm variant XOR drawing is kept, and shows.
    Settings xswarm;
    // Variant 1 is set on both sides, so XorDraw is the only difference. Unlike on the default
    // variant above, validation keeps it, and the picture changes.
    xswarm.Variant = 1;
    Settings withXor = xswarm;
    withXor.XorDraw = true;
    EXPECT_TRUE(previewNeedsRestart(previewSettings(xswarm), withXor));
}

// previewSettings does more than validate: here the profile goes from 3 to 1, the kernel from 3 to
// 0 and the monitor choice from 1 to 0. This agrees with the field cases above, where edits of
// these three do not restart the preview.
TEST(PreviewSettings, ValidatedOnLowPowerWithTheCurrentSettingsUntouched) {
    Settings edited;
    edited.Bees = 2000000;
    edited.PerformanceProfile = 3;
    edited.BeeKernel = 3;
    edited.MonitorMode = 1;
    // The copy is taken before the call to show that the dialog's own settings stay as they were,
    // with 2000000 bees not yet clamped.
    const Settings before = edited;
    const Settings preview = previewSettings(edited);
    EXPECT_EQ(preview.Bees, 1000000);
    EXPECT_EQ(preview.PerformanceProfile, 1);
    EXPECT_EQ(preview.BeeKernel, 0);
    EXPECT_EQ(preview.MonitorMode, 0);
    EXPECT_TRUE(edited == before);
}

}  // namespace
}  // namespace quillmoor

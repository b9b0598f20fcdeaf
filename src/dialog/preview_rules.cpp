/*
 * Reduces edited settings to what the preview draws from, and calls for a restart only when two
 * such reductions differ.
 */
#include "dialog/preview_rules.h"

namespace quillmoor {

namespace {

constexpr int32_t lowPowerProfile = 1;

}  // namespace

Settings previewSettings(const Settings& edited) {
    Settings settings = edited;
    validateSettings(settings);
    const Settings defaults;
    settings.PerformanceProfile = lowPowerProfile;
    settings.ManualWorkers = defaults.ManualWorkers;
    settings.DiagnosticLogging = defaults.DiagnosticLogging;
    settings.CaptureKey = defaults.CaptureKey;
    // The kernels are the pane's scheduler's choice; every kernel draws the same pixels.
    settings.BeeKernel = defaults.BeeKernel;
    settings.ExpandKernel = defaults.ExpandKernel;
    settings.MonitorMode = defaults.MonitorMode;
    settings.SelectedMonitor = defaults.SelectedMonitor;
    return settings;
}

// shown must itself come from previewSettings. An edit to CaptureKey alone then compares equal,
// since both sides hold its default.
bool previewNeedsRestart(const Settings& shown, const Settings& edited) { return !(previewSettings(edited) == shown); }

}  // namespace quillmoor

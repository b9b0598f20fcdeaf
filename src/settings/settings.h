#pragma once
// The settings record: every field with its default. Field names are the
// registry value names, so they keep the stored spelling.
#include <cstdint>
#include <string>
#include <vector>

namespace quillmoor {

struct Settings {
    uint8_t Variant = 0;  // 0 xlock1991, 1 xswarm1990, 2 xswarm23
    int32_t Bees = 100;
    int32_t BeeAcceleration = 3;
    int32_t BeeVelocity = 11;
    int32_t WaspAcceleration = 5;
    int32_t WaspVelocity = 12;
    int32_t Border = 50;
    int32_t TickRateHz = 60;
    bool RandomSeed = true;
    uint32_t Seed = 19920801;
    int32_t Trail = 1;
    bool XorDraw = false;
    bool MouseWasp = false;
    bool Drift = true;
    int32_t DriftEverySeconds = 8;
    int32_t DriftPercent = 35;
    int32_t DriftSeconds = 3;
    int32_t ColorPreset = 0;
    float SaturationPerMille = 1.0f;  // a fraction in 0..1; the registry holds per mille
    std::vector<uint32_t> CustomPalette;
    uint32_t BackgroundColor = 0x000000;
    uint32_t WaspColor = 0xFFFFFF;
    bool PaletteCycle = true;
    int32_t TicksPerColorStep = 1;
    bool PaletteReverse = false;
    int32_t RgbHoldTicks = 21;
    int32_t DisplayMode = 0;
    int32_t HistoricalWidth = 0;
    int32_t HistoricalHeight = 0;
    int32_t PixelScale = 0;
    int32_t MonitorMode = 0;
    int32_t SelectedMonitor = 0;
    int32_t Density = 0;
    bool VSync = true;
    int32_t Backend = 0;
    int32_t PerformanceProfile = 0;
    int32_t ManualWorkers = 4;
    int32_t BeeKernel = 0;
    int32_t ExpandKernel = 0;
    bool DiagnosticLogging = false;
    bool CaptureKey = true;

    bool operator==(const Settings&) const = default;
};

// Clamps every field into its range; returns what was changed, in order.
std::vector<std::wstring> validateSettings(Settings& settings);
// The trail, shortened where needed so that bees x (trail + 2) history cells
// stay within 8 000 000; never below 1.
int32_t trailWithinMemory(int64_t bees, int32_t trail);
void applyHistoricalDefaults(Settings& settings, uint8_t variant);
std::wstring describeSettings(const Settings& settings);

const char* variantIdentifier(int variant);
const wchar_t* variantLabel(int variant);
const char* profileName(int profile);

}  // namespace quillmoor

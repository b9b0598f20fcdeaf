// Settings as the registry may hold them: raw values for every field go
// through validateSettings, which must leave every field in its range and
// be stable; then an engine configured at a small client size runs a few
// dozen ticks within the memory the validated settings allow.
#include <cmath>
#include <optional>

#include "engine/engine.h"
#include "fuzz_support.h"
#include "settings/settings.h"

namespace quillmoor::fuzz {
namespace {

// The engine runs at most this many bees: more only lengthen the same loops
// and would cut the executions per second by orders of magnitude. The
// history cap of large counts has a test of its own.
constexpr int32_t maxEngineBees = 256;

template <typename T>
bool within(T value, T low, T high) {
    return value >= low && value <= high;
}

Settings rawSettings(FuzzInput& in) {
    Settings s;
    s.Variant = in.take<uint8_t>();
    for (int32_t* field : {&s.Bees, &s.BeeAcceleration, &s.BeeVelocity, &s.WaspAcceleration, &s.WaspVelocity,
                           &s.Border, &s.TickRateHz})
        *field = in.take<int32_t>();
    s.RandomSeed = in.takeBool();
    s.Seed = in.take<uint32_t>();
    s.Trail = in.take<int32_t>();
    s.XorDraw = in.takeBool();
    s.MouseWasp = in.takeBool();
    s.Drift = in.takeBool();
    s.DriftEverySeconds = in.take<int32_t>();
    s.DriftPercent = in.take<int32_t>();
    s.DriftSeconds = in.take<int32_t>();
    s.ColorPreset = in.take<int32_t>();
    s.SaturationPerMille = in.take<float>();
    s.CustomPalette.resize(in.take<uint8_t>());
    for (uint32_t& colour : s.CustomPalette) colour = in.take<uint32_t>();
    s.BackgroundColor = in.take<uint32_t>();
    s.WaspColor = in.take<uint32_t>();
    s.PaletteCycle = in.takeBool();
    s.TicksPerColorStep = in.take<int32_t>();
    s.PaletteReverse = in.takeBool();
    s.RgbHoldTicks = in.take<int32_t>();
    for (int32_t* field : {&s.DisplayMode, &s.HistoricalWidth, &s.HistoricalHeight, &s.PixelScale, &s.MonitorMode,
                           &s.SelectedMonitor, &s.Density})
        *field = in.take<int32_t>();
    s.VSync = in.takeBool();
    for (int32_t* field : {&s.Backend, &s.PerformanceProfile, &s.ManualWorkers, &s.BeeKernel, &s.ExpandKernel})
        *field = in.take<int32_t>();
    s.DiagnosticLogging = in.takeBool();
    s.CaptureKey = in.takeBool();
    return s;
}

void checkValid(const Settings& s) {
    FUZZ_CHECK(s.Variant <= 2);
    FUZZ_CHECK(within(s.Bees, 1, 1000000));
    FUZZ_CHECK(within(s.BeeAcceleration, 0, 100));
    FUZZ_CHECK(within(s.BeeVelocity, 1, 100) && within(s.WaspAcceleration, 1, 100) && within(s.WaspVelocity, 1, 100));
    FUZZ_CHECK(within(s.Border, 0, 1000) && within(s.TickRateHz, 1, 1000));
    FUZZ_CHECK(within(s.Trail, 1, 64) && int64_t(s.Bees) * (s.Trail + 2) <= 8000000);
    FUZZ_CHECK(within(s.DriftEverySeconds, 2, 600) && within(s.DriftPercent, 1, 100) && within(s.DriftSeconds, 1, 60));
    FUZZ_CHECK(within(s.ColorPreset, 0, 3));
    FUZZ_CHECK(within(s.SaturationPerMille, 0.0f, 1.0f));
    FUZZ_CHECK(within(s.TicksPerColorStep, 1, 10000) && within(s.RgbHoldTicks, 1, 10000));
    FUZZ_CHECK(!s.CustomPalette.empty() && s.CustomPalette.size() <= 64);
    for (uint32_t colour : s.CustomPalette) FUZZ_CHECK(colour <= 0xFFFFFFu);
    FUZZ_CHECK(s.BackgroundColor <= 0xFFFFFFu && s.WaspColor <= 0xFFFFFFu);
    FUZZ_CHECK(within(s.DisplayMode, 0, 1));
    FUZZ_CHECK((s.HistoricalWidth == 0 && s.HistoricalHeight == 0) ||
               (within(s.HistoricalWidth, 320, 16384) && within(s.HistoricalHeight, 320, 16384)));
    FUZZ_CHECK(within(s.PixelScale, 0, 16) && within(s.MonitorMode, 0, 2) && within(s.SelectedMonitor, 0, 63));
    FUZZ_CHECK(within(s.Density, 0, 1) && within(s.Backend, 0, 2) && within(s.PerformanceProfile, 0, 4));
    FUZZ_CHECK(within(s.ManualWorkers, 1, 1024) && within(s.BeeKernel, 0, 4) && within(s.ExpandKernel, 0, 4));
    FUZZ_CHECK(!(s.Variant == 0 && s.XorDraw));
}

void checkRect(const DirtyRect& r, const Framebuffer& fb) {
    if (r.empty()) {
        FUZZ_CHECK(r == DirtyRect{});
        return;
    }
    FUZZ_CHECK(r.x0 >= 0 && r.x1 <= fb.width() && r.y0 >= 0 && r.y1 <= fb.height());
}

// After a resize the bee count stays the configured one.
void checkEngine(const Engine& engine, const Settings& validated, int32_t clientWidth, int32_t clientHeight,
                 bool configured) {
    const DisplayLayout& layout = engine.layout();
    const Swarm& swarm = engine.swarm();
    const Framebuffer& fb = engine.framebuffer();
    FUZZ_CHECK(layout.logicalWidth >= 1 && layout.logicalWidth <= std::max(clientWidth, 1));
    FUZZ_CHECK(layout.logicalHeight >= 1 && layout.logicalHeight <= std::max(clientHeight, 1));
    FUZZ_CHECK(fb.width() == layout.logicalWidth && fb.height() == layout.logicalHeight);
    if (configured) FUZZ_CHECK(swarm.count() == effectiveBees(validated, layout));
    FUZZ_CHECK(swarm.count() * swarm.rows() <= 8000000);
    FUZZ_CHECK(swarm.config().trail <= validated.Trail);
}

void run(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const Settings raw = rawSettings(in);
    const int32_t clientWidth = in.takeInRange(-2, 320), clientHeight = in.takeInRange(-2, 240);
    const int32_t dpi = in.take<int32_t>();
    const bool preview = in.takeBool();
    const uint32_t seed = in.take<uint32_t>();
    const int32_t ticks = in.takeInRange(0, 24);
    std::optional<WaspPosition> wasp;
    if (in.takeBool()) wasp = WaspPosition{in.take<int16_t>(), in.take<int16_t>()};
    const int32_t newWidth = in.takeInRange(-2, 320), newHeight = in.takeInRange(-2, 240);

    Settings validated = raw;
    validateSettings(validated);
    checkValid(validated);
    Settings again = validated;
    FUZZ_CHECK(validateSettings(again).empty() && again == validated);
    FUZZ_CHECK(!describeSettings(validated).empty());

    Settings world = validated;
    if (world.Bees > maxEngineBees) world.Bees = 1 + world.Bees % maxEngineBees;
    // One engine for every input: configure restarts it whole, and what it
    // keeps (the short-segment table of an unchanged stride) is a cache
    // whose reuse is worth testing too.
    static Engine engine;
    engine.configure(world, clientWidth, clientHeight, dpi, preview, seed);
    FUZZ_CHECK(engine.settings() == world);
    checkEngine(engine, world, clientWidth, clientHeight, true);
    checkRect(engine.runTicks(ticks / 2, wasp), engine.framebuffer());
    engine.resize(newWidth, newHeight, dpi);
    checkEngine(engine, world, newWidth, newHeight, false);
    checkRect(engine.runTicks(ticks - ticks / 2, wasp), engine.framebuffer());
}

}  // namespace
}  // namespace quillmoor::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    quillmoor::fuzz::run(data, size);
    return 0;
}

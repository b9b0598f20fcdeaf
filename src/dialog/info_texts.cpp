/*
 * Composes the texts that tell the user what the present settings lead to on this machine. For the
 * monitors, each one's size goes through computeLayout, or a single world across all of them comes
 * from spanWorldOf, and the result is printed as size, scale and bee count. For the processor, the
 * detected features and topology are printed with the thread cap of the chosen profile. No text is
 * kept here, so a changed setting shows only when the caller asks again.
 */
#include "dialog/info_texts.h"

#include "engine/engine.h"
#include "layout/display_layout.h"
#include "layout/span_world.h"
#include "sched/power_plan.h"

#include <optional>

namespace quillmoor {

namespace {

constexpr wchar_t pixelNote[] =
    L"Lines are never stretched or smoothed: one logical pixel = scale \u00D7 scale screen pixels.";

// Each char becomes one wchar_t without any decoding, so this suits ASCII text only.
std::wstring widened(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// MonitorMode 3: the one world in place of the monitors' own lines; empty
// when there is none, and the monitors then get a swarm each.
std::wstring spanInfoText(const Settings& settings, const std::vector<MonitorInfo>& monitors) {
    const std::optional<SpanWorld> world = spanWorldOf(monitors, settings);
    if (!world) return {};
    // The world is already measured in logical pixels, so the layout is computed at a plain 96 DPI
    // and serves only to find the bee count. The scale printed below is the world's own.
    const DisplayLayout engine = computeLayout(world->width, world->height, 96, false, spanEngineSettings(settings));
    std::wstring text = L"One swarm across " + std::to_wstring(monitors.size()) + L" monitors: " +
                        std::to_wstring(world->width) + L"\u00D7" + std::to_wstring(world->height) + L" logical at " +
                        std::to_wstring(world->scale) + L"\u00D7, " +
                        std::to_wstring(effectiveBees(spanEngineSettings(settings), engine)) + L" bees\r\n";
    // Mode 1 is the Historical row of the display mode list.
    if (settings.DisplayMode == 1)
        text += L"Historical mode takes the Adaptive rules across the monitors: a fixed logical size would be a "
                L"small picture on one of them.\r\n";
    return text;
}

}  // namespace

std::wstring displayInfoText(const Settings& settings, const std::vector<MonitorInfo>& monitors) {
    if (settings.MonitorMode == spanMonitorMode) {
        const std::wstring span = spanInfoText(settings, monitors);
        // An empty span text means that no common world exists; control then falls through to the
        // monitor-by-monitor list.
        if (!span.empty()) return span + pixelNote;
    }
    std::wstring text;
    for (const MonitorInfo& monitor : monitors) {
        const int32_t width = monitor.width();
        const int32_t height = monitor.height();
        const DisplayLayout layout = computeLayout(width, height, int32_t(monitor.effectiveDpi), false, settings);
        // Monitor indexes count from 0, the numbers shown to the user from 1.
        text += L"Monitor " + std::to_wstring(monitor.index + 1) + L": " + std::to_wstring(width) + L"\u00D7" +
                std::to_wstring(height) + L" \u2192 " + std::to_wstring(layout.logicalWidth) + L"\u00D7" +
                std::to_wstring(layout.logicalHeight) + L" logical at " + std::to_wstring(layout.scale) + L"\u00D7, " +
                std::to_wstring(effectiveBees(settings, layout)) + L" bees";
        // A nonzero offset means that the picture starts away from the monitor's corner, leaving a
        // margin around it.
        if (layout.offsetX != 0 || layout.offsetY != 0) text += L", black borders";
        text += L"\r\n";
    }
    text += pixelNote;
    return text;
}

std::wstring hardwareInfoText(const Settings& settings, const CpuFeatures& features, const CpuTopology& topology,
                              const platform::PowerStatus& power) {
    // The cap includes the render thread: a cap of 8 is printed as 7 pool threads + the render
    // thread.
    const int32_t threads = profileThreadCap(topology, settings.PerformanceProfile, settings.ManualWorkers);
    const bool avx2 = avx2Usable(features);
    std::wstring text = widened(features.brand) + L"\r\n";
    text += L"Physical cores: " + std::to_wstring(topology.physicalCores);
    if (topology.hybrid)
        text += L" (" + std::to_wstring(topology.performanceCores) + L" performance + " +
                std::to_wstring(topology.efficiencyCores) + L" efficiency)";
    text += L"\r\nLogical processors: " + std::to_wstring(topology.logicalProcessors) +
            L"   Processor groups: " + std::to_wstring(topology.processorGroups) +
            L"   Packages: " + std::to_wstring(topology.packages) +
            L"   NUMA nodes: " + std::to_wstring(topology.numaNodes) + L"\r\n";
    text += L"Worker threads for this profile: up to " + std::to_wstring(threads) + L" (" +
            std::to_wstring(threads - 1) + L" pool threads + the render thread)\r\n";
    text += L"CPU features: " + widened(featureList(features)) + L"\r\n";
    text += std::wstring(L"SIMD acceleration: ") + (avx2 ? L"AVX2 available" : L"unavailable \u2014 scalar C++ path") +
            L"\r\n";
    text += std::wstring(L"MASM acceleration: ") +
            (avx2 ? L"available (AVX2 bee-step and palette kernels)" : L"unavailable") + L"\r\n\r\n";
    text += L"Automatic uses extra threads only when a measured cost model says they shorten the frame; the "
            L"historical 100-bee swarm always runs on one thread, as it should. Large high-density swarms spread "
            L"across cores.";
    // Asks what Automatic would become, whichever profile is selected, so the sentence can also
    // appear while another profile is chosen.
    if (plannedProfile(automaticProfile, power) == lowPowerProfile) {
        text += power.source == platform::PowerSource::Battery
                    ? L"\r\n\r\nOn battery, Automatic runs as Low Power."
                    : L"\r\n\r\nBattery saver is on: Automatic runs as Low Power.";
    }
    return text;
}

}  // namespace quillmoor

/*
 * Writes the diagnostics record out as one Markdown text, section by section, without asking the
 * system anything. formatDiagnostics goes through the sections in a fixed order and hands each row
 * to a Document; the helpers above it turn one monitor, adapter or screen-saver value into such
 * rows. Names, paths and registry values from the system go through oneLine first, because the
 * layout counts on one call making one row. A section's heading is written even when its list
 * turns out empty.
 */
#include <optional>
#include <string_view>

#include "common/version.h"
#include "engine/engine.h"
#include "layout/display_layout.h"
#include "layout/span_world.h"
#include "reports/diagnostics_report.h"
#include "reports/report_text.h"
#include "sched/power_plan.h"

namespace quillmoor {

namespace {

// Gathers the text row by row. The line feed is added here, so callers pass rows without one and
// the finished text always ends with one.
class Document {
public:
    // One row; values from the system pass through oneLine before they get here.
    void line(std::wstring_view text = {}) {
        text_ += text;
        text_ += L'\n';
    }
    // The blank row before the heading closes whatever came before it, so a section's last row
    // needs no blank row of its own.
    void section(std::wstring_view heading) {
        line();
        line(heading);
        line();
    }
    // Moves the text out rather than copying it, so this has to be the last call on the document.
    std::wstring take() { return std::move(text_); }

private:
    std::wstring text_;
};

std::wstring number(int64_t value) { return std::to_wstring(value); }

// One swarm across the monitors: its world, or why there is none.
std::wstring spanWorldLine(const std::vector<MonitorInfo>& monitors, const Settings& settings) {
    // No world is an ordinary answer here, and the row then says that each monitor gets its own
    // swarm. Otherwise the box is printed as left,top–right,bottom: bounds of 0, 0, 3840 and 1080
    // read "0,0–3840,1080".
    const std::optional<SpanWorld> world = spanWorldOf(monitors, settings);
    if (!world) return L"Span world: none (a swarm on each monitor: no world fits the desktop)";
    const ScreenRect& b = world->bounds;
    return L"Span world: " + number(world->width) + L" \u00D7 " + number(world->height) + L" logical at " +
           number(world->scale) + L"\u00D7 (bounding box " + number(b.left) + L"," + number(b.top) + L"\u2013" +
           number(b.right) + L"," + number(b.bottom) + L")";
}

std::wstring monitorLine(const MonitorInfo& system, const Settings& settings) {
    // A copy, because the record is const and describeMonitor must already see the cleaned names.
    MonitorInfo monitor = system;
    monitor.deviceName = oneLine(monitor.deviceName);
    monitor.friendlyName = oneLine(monitor.friendlyName);
    const MonitorRect& r = monitor.rect;
    // The layout is computed from the effective DPI; the raw DPI is only printed. effectiveBees
    // takes this same layout, so the bee count belongs to the logical size shown in the row.
    const DisplayLayout layout = computeLayout(monitor.width(), monitor.height(), int32_t(monitor.effectiveDpi),
                                               false, settings);
    return L"* " + describeMonitor(monitor) + L", device " + monitor.deviceName + L", rect (" + number(r.left) +
           L"," + number(r.top) + L")-(" + number(r.right) + L"," + number(r.bottom) + L"), raw DPI " +
           number(monitor.rawDpi) + L" \u2192 logical " + number(layout.logicalWidth) + L"\u00D7" +
           number(layout.logicalHeight) + L" at " + number(layout.scale) + L"\u00D7, " +
           number(effectiveBees(settings, layout)) + L" bees";
}

void adapterLines(Document& doc, const AdapterFacts& adapter) {
    // Shifting by 20 bits turns bytes into whole megabytes, rounded down: 8589934592 bytes give
    // 8192, and less than one megabyte gives 0.
    std::wstring line = L"* " + oneLine(adapter.description) + L", " +
                        std::to_wstring(adapter.dedicatedVideoMemory >> 20) + L" MB dedicated";
    if (adapter.software) line += L" (software)";
    doc.line(line);
    for (const OutputFacts& output : adapter.outputs) {
        const MonitorRect& d = output.desktop;
        // The edges are widened to 64 bits before the subtraction, so that edges far apart cannot
        // overflow. An output from -1920 to 0 is 1920 wide.
        doc.line(L"  * output " + oneLine(output.deviceName) + L" (" + number(int64_t(d.right) - d.left) + L"\u00D7" +
                 number(int64_t(d.bottom) - d.top) + L")");
    }
}

// Only a missing value reads "(not set)"; one that is present but empty keeps its empty text.
std::wstring valueOrNotSet(const std::optional<std::wstring>& value) {
    return value ? oneLine(*value) : std::wstring(L"(not set)");
}

// The value, and whether the file it names is the program that wrote the report.
std::wstring screenSaverText(const DiagnosticsFacts& facts) {
    // Both early returns come before the verdict because screenSaverFile starts out as Missing:
    // without them an unset value would be reported as a file that does not exist.
    if (!facts.screenSaverExe) return L"(not set)";
    if (facts.screenSaverExe->empty()) return L"(empty: no screen saver chosen)";
    // The collector also answers Missing when it could not open or identify the file, so the last
    // text covers those cases too.
    const wchar_t* verdict = facts.screenSaverFile == SaverFile::ThisProgram   ? L"this program"
                             : facts.screenSaverFile == SaverFile::AnotherFile ? L"another program"
                                                                               : L"no such file";
    return oneLine(*facts.screenSaverExe) + L" \u2014 " + verdict;
}

}  // namespace

std::wstring formatDiagnostics(const DiagnosticsFacts& facts) {
    Document doc;
    doc.line(L"# Quillmoor " QUILLMOOR_VERSION_WIDE L" \u2014 diagnostics");
    doc.line();
    doc.line(L"Executable: " + oneLine(facts.executable));
    doc.line(oneLine(facts.windowsVersion));

    const CpuTopology& t = facts.topology;
    // Decided from the record's features, not from the processor running this code, so a made-up
    // machine gets rows that fit its own data. Both acceleration rows below hang on this one
    // answer.
    const bool avx2 = avx2Usable(facts.features);
    doc.section(L"## CPU");
    doc.line(oneLine(widenBytes(facts.features.brand)));
    doc.line(L"Features: " + widenBytes(featureList(facts.features)));
    doc.line(describe(t));
    doc.line(L"Physical cores: " + number(t.physicalCores) + L" (" + number(t.performanceCores) + L" P / " +
             number(t.efficiencyCores) + L" E), logical processors: " + number(t.logicalProcessors) +
             L", processor groups: " + number(t.processorGroups));
    doc.line(std::wstring(L"SIMD acceleration: ") + (avx2 ? L"AVX2 available" : L"not available (scalar C++ path)"));
    doc.line(std::wstring(L"MASM acceleration: ") + (avx2 ? L"enabled (AVX2 kernels)" : L"disabled (needs AVX2)"));

    doc.section(L"## Settings (HKCU\\Software\\Quillmoor)");
    doc.line(describeSettings(facts.settings));

    doc.section(L"## Scheduler");
    // When the collector got no scheduler or no pool, this is a sentence saying so and the worker
    // count stays 0, so the two rows still agree.
    doc.line(oneLine(facts.schedulerDescription));
    doc.line(L"Worker threads in pool: " + number(facts.poolWorkers));
    doc.line(powerSourceText(facts.power));

    doc.section(L"## Monitors");
    for (const MonitorInfo& monitor : facts.monitors) doc.line(monitorLine(monitor, facts.settings));
    // Written once after the monitors, since the world covers them all, and only in the mode that
    // uses one.
    if (facts.settings.MonitorMode == spanMonitorMode) doc.line(spanWorldLine(facts.monitors, facts.settings));

    doc.section(L"## Graphics adapters (DXGI)");
    for (const AdapterFacts& adapter : facts.adapters) adapterLines(doc, adapter);

    doc.section(L"## Windows screen saver integration");
    doc.line(L"Current screen saver (SCRNSAVE.EXE): " + screenSaverText(facts));
    // Left out entirely when there is no value, unlike the registry rows around it, which say
    // "(not set)".
    if (facts.installLocation) doc.line(L"Installer's location (InstallLocation): " + oneLine(*facts.installLocation));
    doc.line(L"Running executable: " + oneLine(facts.executable));
    doc.line(L"ScreenSaveActive: " + valueOrNotSet(facts.screenSaveActive));
    doc.line(L"ScreenSaveTimeOut (s): " + valueOrNotSet(facts.screenSaveTimeOut));
    doc.line(L"ScreenSaverIsSecure: " + valueOrNotSet(facts.screenSaverIsSecure));
    doc.line();
    doc.line(L"Open Screen Saver Settings with:  control.exe desk.cpl,,@screensaver");
    doc.line();
    doc.line(L"Log folder: " + oneLine(facts.logFolder));
    return doc.take();
}

}  // namespace quillmoor

/*
 * Formats filled-in facts and compares the text, so no registry, driver or monitor is asked.
 * hybridDesktop supplies one complete set; the first test fixes the whole document, and the others
 * change a few facts and look at the part concerned. The helpers lines and section cut the text
 * into rows so that a test can pick a part by its heading. They rely on the layout that the whole
 * document fixes: heading, empty line, rows, empty line.
 */
#include "reports/diagnostics_report.h"

#include <gtest/gtest.h>

#include <sstream>

namespace quillmoor {
namespace {

// The effective DPI sets the percentage in the report, 144 / 96 = 150 %, while the raw DPI is
// printed as it is. The index counts from 0 and the report from 1.
MonitorInfo monitor(uint64_t index, MonitorRect rect, bool primary, uint32_t dpi, uint32_t rawDpi, int32_t hz,
                    const wchar_t* device, const wchar_t* friendly) {
    MonitorInfo m;
    m.rect = rect;
    m.primary = primary;
    m.effectiveDpi = dpi;
    m.rawDpi = rawDpi;
    m.refreshHz = hz;
    m.deviceName = device;
    m.friendlyName = friendly;
    m.index = index;
    return m;
}

// A hybrid desktop with a scaled primary monitor and a second one up and to
// the left of it, a discrete adapter with both outputs, the basic render
// adapter, and the saver installed and chosen by its short path, with one
// value missing.
DiagnosticsFacts hybridDesktop() {
    DiagnosticsFacts f;
    f.executable = L"C:\\Program Files\\Quillmoor\\Quillmoor.scr";
    f.windowsVersion = L"Windows 11 10.0 build 22631.4037";
    f.features.sse2 = f.features.ssse3 = f.features.sse41 = f.features.sse42 = true;
    f.features.avx = f.features.avx2 = f.features.fma = f.features.bmi2 = f.features.osSavesYmm = true;
    f.features.brand = "12th Gen Intel(R) Core(TM) i7-12700K";
    CpuTopology& t = f.topology;
    t.logicalProcessors = 20, t.physicalCores = 12, t.packages = 1, t.numaNodes = 1, t.processorGroups = 1;
    // The counts fit together: eight cores with two threads and four with one make 8 x 2 + 4 = 20
    // logical processors.
    t.performanceCores = 8, t.efficiencyCores = 4, t.hybrid = true, t.smt = true, t.cpuSets = 20;
    t.l1dKB = 48, t.l2KB = 1280, t.l3KB = 25600, t.hardwareConcurrency = 20;
    f.schedulerDescription = L"profile Automatic, cap 20 participant(s)";
    f.poolWorkers = 19;
    f.power = {platform::PowerSource::Battery, 43, false};
    // The second monitor covers the gaps: its coordinates are negative, a refresh rate of 0 leaves
    // out the Hz part, and the device name stands in for the empty friendly name.
    f.monitors = {monitor(0, {0, 0, 2560, 1440}, true, 144, 109, 60, L"\\\\.\\DISPLAY1", L"Office Display"),
                  monitor(1, {-1920, -200, 0, 880}, false, 96, 92, 0, L"\\\\.\\DISPLAY2", L"")};
    // The memory is 8 GB plus one byte less than a megabyte. The report must cut it to 8192 MB and
    // not round up to 8193.
    f.adapters = {{L"NVIDIA GeForce RTX 3070", 8589934592ull + 1048575, false,
                   {{L"\\\\.\\DISPLAY1", {0, 0, 2560, 1440}}, {L"\\\\.\\DISPLAY2", {-1920, -200, 0, 880}}}},
                  {L"Microsoft Basic Render Driver", 0, true, {}}};
    f.screenSaverExe = L"C:\\PROGRA~1\\QUILLM~1\\QUILLM~1.SCR";
    // The verdict is a fact of its own. The short path differs from the executable as text, yet
    // the report has to say that it is this program, so the formatter cannot decide by comparing
    // the two strings.
    f.screenSaverFile = SaverFile::ThisProgram;
    f.installLocation = L"C:\\Program Files\\Quillmoor";
    f.screenSaveActive = L"1";
    // screenSaverIsSecure is the value left out, and the report shows it as (not set).
    f.screenSaveTimeOut = L"600";
    f.logFolder = L"C:\\Users\\Ann\\AppData\\Local\\Quillmoor";
    return f;
}

std::vector<std::wstring> lines(const std::wstring& text) {
    std::vector<std::wstring> rows;
    std::wistringstream in(text);
    // getline drops the line break, so an empty line becomes an empty row and the final break adds
    // none. Row counts of two documents can thus be compared directly.
    for (std::wstring row; std::getline(in, row);) rows.push_back(row);
    return rows;
}

// The rows between a heading and the next empty line.
std::vector<std::wstring> section(const std::wstring& text, const std::wstring& heading) {
    const std::vector<std::wstring> rows = lines(text);
    std::vector<std::wstring> found;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i] != heading) continue;
        // i + 2 passes over the heading and the empty line below it. In an empty section that
        // position is already the next empty line, so the result has no rows; a heading that does
        // not occur gives the same.
        for (size_t j = i + 2; j < rows.size() && !rows[j].empty(); ++j) found.push_back(rows[j]);
    }
    return found;
}

TEST(DiagnosticsFormat, WholeDocument) {
    // The settings are not touched by hybridDesktop, so the settings line and the 100 bees per
    // monitor show the defaults of the record, and a changed default has to be changed here as
    // well. Each monitor gives its size twice, in pixels and divided by the whole-number scale:
    // 2560 x 1440 at 2 is 1280 x 720, and the unscaled monitor keeps 1920 x 1080.
    const std::wstring expected =
        L"# Quillmoor 1.1.0 \u2014 diagnostics\n"
        L"\n"
        L"Executable: C:\\Program Files\\Quillmoor\\Quillmoor.scr\n"
        L"Windows 11 10.0 build 22631.4037\n"
        L"\n"
        L"## CPU\n"
        L"\n"
        L"12th Gen Intel(R) Core(TM) i7-12700K\n"
        L"Features: SSE2 SSSE3 SSE4.1 SSE4.2 AVX AVX2 FMA BMI2\n"
        L"20 logical processors, 12 physical cores (8 performance + 4 efficiency), SMT on, 1 package(s), "
        L"1 NUMA node(s), 1 processor group(s); L1d 48 KB, L2 1280 KB, L3 25600 KB, line 64 B; CPU sets 20 "
        L"(0 parked); std::thread::hardware_concurrency 20\n"
        L"Physical cores: 12 (8 P / 4 E), logical processors: 20, processor groups: 1\n"
        L"SIMD acceleration: AVX2 available\n"
        L"MASM acceleration: enabled (AVX2 kernels)\n"
        L"\n"
        L"## Settings (HKCU\\Software\\Quillmoor)\n"
        L"\n"
        L"variant=xlock1991 bees=100 beeAcc=3 beeVel=11 waspAcc=5 waspVel=12 border=50 tickHz=60 seed=random "
        L"trail=1 xor=0 drift=8s/35%/3s preset=0 display=adaptive scale=0 backend=0 profile=0\n"
        L"\n"
        L"## Scheduler\n"
        L"\n"
        L"profile Automatic, cap 20 participant(s)\n"
        L"Worker threads in pool: 19\n"
        L"Power: battery, 43 %\n"
        L"\n"
        L"## Monitors\n"
        L"\n"
        L"* 1: Office Display \u2014 2560 \u00D7 1440 @ 60 Hz, 150 % (primary), device \\\\.\\DISPLAY1, "
        L"rect (0,0)-(2560,1440), raw DPI 109 \u2192 logical 1280\u00D7720 at 2\u00D7, 100 bees\n"
        L"* 2: \\\\.\\DISPLAY2 \u2014 1920 \u00D7 1080, 100 %, device \\\\.\\DISPLAY2, "
        L"rect (-1920,-200)-(0,880), raw DPI 92 \u2192 logical 1920\u00D71080 at 1\u00D7, 100 bees\n"
        L"\n"
        L"## Graphics adapters (DXGI)\n"
        L"\n"
        L"* NVIDIA GeForce RTX 3070, 8192 MB dedicated\n"
        L"  * output \\\\.\\DISPLAY1 (2560\u00D71440)\n"
        L"  * output \\\\.\\DISPLAY2 (1920\u00D71080)\n"
        L"* Microsoft Basic Render Driver, 0 MB dedicated (software)\n"
        L"\n"
        L"## Windows screen saver integration\n"
        L"\n"
        L"Current screen saver (SCRNSAVE.EXE): C:\\PROGRA~1\\QUILLM~1\\QUILLM~1.SCR \u2014 this program\n"
        L"Installer's location (InstallLocation): C:\\Program Files\\Quillmoor\n"
        L"Running executable: C:\\Program Files\\Quillmoor\\Quillmoor.scr\n"
        L"ScreenSaveActive: 1\n"
        L"ScreenSaveTimeOut (s): 600\n"
        L"ScreenSaverIsSecure: (not set)\n"
        L"\n"
        L"Open Screen Saver Settings with:  control.exe desk.cpl,,@screensaver\n"
        L"\n"
        L"Log folder: C:\\Users\\Ann\\AppData\\Local\\Quillmoor\n";
    EXPECT_EQ(formatDiagnostics(hybridDesktop()), expected);
}

// Sections that the system left empty keep their heading and their blank lines.
TEST(DiagnosticsFormat, EmptySectionsAndFallbacks) {
    DiagnosticsFacts f = hybridDesktop();
    f.monitors.clear();
    f.adapters.clear();
    f.installLocation = std::nullopt;
    // Each of these four rows stays and says (not set), whereas the installer's row disappears
    // when its value is unset.
    f.screenSaverExe = f.screenSaveActive = f.screenSaveTimeOut = f.screenSaverIsSecure = std::nullopt;
    const std::wstring text = formatDiagnostics(f);
    // An empty section shows as two empty lines in a row: the one after its heading and the one
    // before the next heading.
    EXPECT_NE(text.find(L"\n## Monitors\n\n\n## Graphics adapters (DXGI)\n\n\n## Windows screen saver integration\n\n"
                        L"Current screen saver (SCRNSAVE.EXE): (not set)\n"
                        L"Running executable: C:\\Program Files\\Quillmoor\\Quillmoor.scr\n"
                        L"ScreenSaveActive: (not set)\n"
                        L"ScreenSaveTimeOut (s): (not set)\nScreenSaverIsSecure: (not set)\n\n"),
              std::wstring::npos)
        << text;
    // The text carries bare line feeds and ends with one.
    EXPECT_EQ(text.find(L'\r'), std::wstring::npos);
    EXPECT_EQ(text.back(), L'\n');
}

// Whether Windows runs this program, another one or a file that is gone;
// the installer's folder only when its entry is there.
TEST(DiagnosticsFormat, WhatWindowsRunsAndWhereTheInstallerPutIt) {
    // The words after the dash follow the file verdict: another program, no such file, or this
    // program. An empty value comes before the verdict: in the third case the file is marked as
    // Missing, yet the row says that no screen saver is chosen.
    const struct {
        std::optional<std::wstring> value;
        SaverFile file;
        std::optional<std::wstring> installLocation;
        std::vector<std::wstring> rows;
    } cases[] = {
        {L"C:\\Users\\Ann\\Quillmoor.scr", SaverFile::AnotherFile, std::nullopt,
         {L"Current screen saver (SCRNSAVE.EXE): C:\\Users\\Ann\\Quillmoor.scr \u2014 another program",
          L"Running executable: X:\\Q.scr"}},
        {L"C:\\gone.scr", SaverFile::Missing, L"C:\\Q",
         {L"Current screen saver (SCRNSAVE.EXE): C:\\gone.scr \u2014 no such file",
          L"Installer's location (InstallLocation): C:\\Q", L"Running executable: X:\\Q.scr"}},
        {L"", SaverFile::Missing, std::nullopt,
         {L"Current screen saver (SCRNSAVE.EXE): (empty: no screen saver chosen)", L"Running executable: X:\\Q.scr"}},
        {L"X:\\q.scr", SaverFile::ThisProgram, L"",
         {L"Current screen saver (SCRNSAVE.EXE): X:\\q.scr \u2014 this program",
          L"Installer's location (InstallLocation): ", L"Running executable: X:\\Q.scr"}},
    };
    for (const auto& c : cases) {
        DiagnosticsFacts f = hybridDesktop();
        f.executable = L"X:\\Q.scr";
        f.screenSaverExe = c.value;
        f.screenSaverFile = c.file;
        f.installLocation = c.installLocation;
        std::vector<std::wstring> rows = section(formatDiagnostics(f), L"## Windows screen saver integration");
        // The section closes with ScreenSaveActive, ScreenSaveTimeOut and ScreenSaverIsSecure,
        // which are the same in each case. A row added after them needs a larger number here.
        rows.resize(rows.size() - 3);  // the three other values
        EXPECT_EQ(rows, c.rows);
    }
}

TEST(DiagnosticsFormat, BeeCountsFollowTheDensity) {
    DiagnosticsFacts f = hybridDesktop();
    f.settings.Bees = 500;
    const auto beesOf = [](const std::vector<std::wstring>& rows) {
        std::vector<std::wstring> counts;
        // The count is whatever follows the last comma and blank of a monitor row, so it must
        // remain the final item there.
        for (const std::wstring& row : rows) counts.push_back(row.substr(row.rfind(L", ") + 2));
        return counts;
    };
    // Density 0 gives each monitor the number from the settings, whatever its size.
    f.settings.Density = 0;
    EXPECT_EQ(beesOf(section(formatDiagnostics(f), L"## Monitors")),
              (std::vector<std::wstring>{L"500 bees", L"500 bees"}));
    // In proportion to the logical area against the historical 1152 x 900.
    f.settings.Density = 1;
    // The reference area is 1152 x 900 = 1036800. The scaled monitor has 1280 x 720 = 921600
    // logical pixels, a share of 0.889, so 500 bees become 444. The other has 1920 x 1080 =
    // 2073600, exactly twice the reference, and gets 1000.
    EXPECT_EQ(beesOf(section(formatDiagnostics(f), L"## Monitors")),
              (std::vector<std::wstring>{L"444 bees", L"1000 bees"}));
}

// One swarm across the monitors: the world of the two after their lines.
TEST(DiagnosticsFormat, SpanWorldLineInMonitorMode3) {
    DiagnosticsFacts f = hybridDesktop();
    EXPECT_EQ(section(formatDiagnostics(f), L"## Monitors").size(), 2u) << "no world line in the other modes";
    f.settings.MonitorMode = 3;
    const std::vector<std::wstring> rows = section(formatDiagnostics(f), L"## Monitors");
    // Ends the test before rows[2] is read when the world line is not there.
    ASSERT_EQ(rows.size(), 3u);
    // 4480 x 1640 pixels at the primary's 2x.
    EXPECT_EQ(rows[2], L"Span world: 2240 \u00D7 820 logical at 2\u00D7 (bounding box -1920,-200\u20132560,1440)");
    f.monitors.pop_back();
    // With one monitor left, its row comes first and the world line second. The box is now that
    // monitor alone: 2560 x 1440 at 2 gives 1280 x 720.
    EXPECT_EQ(section(formatDiagnostics(f), L"## Monitors")[1],
              L"Span world: 1280 \u00D7 720 logical at 2\u00D7 (bounding box 0,0\u20132560,1440)");
}

TEST(DiagnosticsFormat, ProcessorRowsOfAPlainMachine) {
    DiagnosticsFacts f = hybridDesktop();
    // Clears the AVX2 flag and the operating system's YMM state along with the rest, which
    // switches both acceleration rows at the end to their fallback texts.
    f.features = {};
    f.features.sse2 = true;
    f.features.brand = "AMD Ryzen 7 5800X 8-Core Processor           ";
    CpuTopology& t = f.topology;
    // SMT, packages and caches still come from hybridDesktop; that is why the row below begins
    // with SMT on.
    t.logicalProcessors = 16, t.physicalCores = 8, t.performanceCores = 8, t.efficiencyCores = 0, t.hybrid = false;
    t.hardwareConcurrency = 16, t.cpuSets = 16;
    const std::vector<std::wstring> rows = section(formatDiagnostics(f), L"## CPU");
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[1], L"Features: SSE2");
    EXPECT_EQ(rows[2].find(L"performance"), std::wstring::npos) << rows[2];
    EXPECT_EQ(rows[2].rfind(L"16 logical processors, 8 physical cores, SMT on, ", 0), 0u) << rows[2];
    // This row gives the P and E figures even when there are no efficiency cores, while the
    // topology row above it mentions the split on hybrid machines alone.
    EXPECT_EQ(rows[3], L"Physical cores: 8 (8 P / 0 E), logical processors: 16, processor groups: 1");
    EXPECT_EQ(rows[4], L"SIMD acceleration: not available (scalar C++ path)");
    EXPECT_EQ(rows[5], L"MASM acceleration: disabled (needs AVX2)");
}

// Texts from the registry and from drivers may hold line breaks; each still
// gives exactly one row.
TEST(DiagnosticsFormat, ValuesWithLineBreaksStayOneRow) {
    DiagnosticsFacts f = hybridDesktop();
    // Each control character becomes one blank, so a carriage return with its line feed leaves
    // two, as in the expected "second  third". The tab in the monitor name below is replaced in
    // the same way.
    f.screenSaverExe = L"first\nsecond\r\nthird";
    // 1 << 20 bytes is exactly one megabyte and prints as 1 MB. The break inside the output's
    // device name checks the nested rows too.
    f.adapters = {{L"Adapter\r\nwith break", 1 << 20, false, {{L"\\\\.\\DISPLAY\n1", {0, 0, 640, 480}}}}};
    f.monitors.resize(1);
    f.monitors[0].friendlyName = L"Tab\tname\nbroken";
    const std::wstring text = formatDiagnostics(f);
    const DiagnosticsFacts plain = hybridDesktop();
    EXPECT_EQ(lines(text).size(), lines(formatDiagnostics(plain)).size() - 3);  // a monitor, an adapter and an output fewer
    EXPECT_EQ(section(text, L"## Graphics adapters (DXGI)"),
              (std::vector<std::wstring>{L"* Adapter  with break, 1 MB dedicated",
                                         L"  * output \\\\.\\DISPLAY 1 (640\u00D7480)"}));
    EXPECT_NE(text.find(L"\nCurrent screen saver (SCRNSAVE.EXE): first second  third \u2014 this program\n"), std::wstring::npos);
    EXPECT_EQ(section(text, L"## Monitors")[0].rfind(L"* 1: Tab name broken \u2014 2560", 0), 0u);
}

}  // namespace
}  // namespace quillmoor

/*
 * Compares the Markdown that formatPresentation writes with exact text, and the arithmetic of
 * presentationRow with worked readings. The two meet in PresentationRow: readings taken before and
 * after a measuring time become a row, and rows become table lines. Missing values travel
 * differently, as an absent optional for the rates and as a negative number for GPU time, and both
 * must print as n/a.
 */
#include "reports/presentation_benchmark.h"

#include <gtest/gtest.h>

namespace quillmoor {
namespace {

TEST(PresentationFormat, SectionWithRowsAndTheClosingParagraph) {
    PresentationResults r;
    r.monitor = L"1: Display1 \u2014 1920 \u00D7 1080, 100 % (primary)";
    r.secondsPerRow = 1;
    // 59.94 prints as 59.9, 0.4213 as 0.421 and 150.04 as 150.0: one decimal for rates and
    // percentages, three for milliseconds. The GPU time of -1.0 in the second row prints as n/a.
    r.rows = {{L"Direct3D 11", 100, false, 59.94, 0.4213, 0.1234, 12.34},
              {L"GDI", 10000, true, 987.6, 0.75, -1.0, 150.04}};
    const std::wstring expected =
        L"\n## 8. Presentation on the real display\n\nMonitor: 1: Display1 \u2014 1920 \u00D7 1080, 100 % (primary). "
        L"Full-screen window, Adaptive mode, 1 s per row. *Historical pacing* = 60 ticks/s with vsync (what the "
        L"screensaver does); *stress* = 1000 ticks/s, vsync off (one present per tick, measures throughput). CPU = "
        L"whole process, % of one logical processor. GPU = D3D11 timestamp queries.\n\n"
        L"| Backend | Bees | Pacing | Frames/s | Present CPU ms | GPU ms | Process CPU % |\n"
        L"|---|---:|---|---:|---:|---:|---:|\n"
        L"| Direct3D 11 | 100 | historical | 59.9 | 0.421 | 0.123 | 12.3 |\n"
        L"| GDI | 10000 | stress | 987.6 | 0.750 | n/a | 150.0 |\n"
        L"\nDirect3D presents through a flip-model swap chain with a frame latency of one, so it can never exceed "
        L"the display's refresh rate; in the stress rows its \"present CPU ms\" is mostly time spent waiting for the "
        L"next refresh, not work. GDI BitBlts without waiting (and without tear-free pacing), which is why it "
        L"reaches ~1000 frames/s there. Present CPU ms is an exponential moving average over the run.\n";
    EXPECT_EQ(formatPresentation(r), expected);
}

// A row whose readings fell on the same tick of the clock has no rate.
TEST(PresentationFormat, NoElapsedTimeAndAnAbort) {
    PresentationResults r;
    r.rows = {{L"GDI", 100, false, std::nullopt, 0.5, -1.0, std::nullopt}};
    r.aborted = true;
    const std::wstring text = formatPresentation(r);
    // The match runs from the row to the start of the closing paragraph, so the abort line must
    // come after the finished rows and keep the table's seven columns.
    EXPECT_NE(text.find(L"| GDI | 100 | historical | n/a | 0.500 | n/a | n/a |\n"
                        L"| (aborted by a click) | | | | | | |\n\nDirect3D presents"),
              std::wstring::npos)
        << text;
    // A division by an elapsed time of zero would print as one of these.
    EXPECT_EQ(text.find(L"inf"), std::wstring::npos);
    EXPECT_EQ(text.find(L"nan"), std::wstring::npos);
}

// The row's rates from what it read before and after its measuring time;
// the processor time is a percentage of one logical processor, above 100
// when several threads were busy.
TEST(PresentationFormat, RowRatesFromTheReadings) {
    // First case: 280 - 100 frames in 3000 ms is 60 frames/s, and 0.3 s of processor time in 3 s
    // is 10 %. In the second, 4.5 s in 3 s is 150 %.
    const struct {
        uint64_t framesBefore, framesAfter;
        double cpuBefore, cpuAfter;
        uint64_t msBefore, msAfter;
        std::optional<double> framesPerSecond, cpuPercent;
    } cases[] = {
        {100, 280, 2.0, 2.3, 10000, 13000, 60.0, 10.0},
        {0, 2990, 5.0, 9.5, 500, 3500, 996.667, 150.0},
        {7, 67, 1.25, 1.5, 1000, 2000, 60.0, 25.0},
        {5, 5, 1.0, 1.0, 700, 1700, 0.0, 0.0},
        {5, 6, 1.0, 1.1, 900, 900, std::nullopt, std::nullopt},  // the clock did not move
    };
    for (const auto& c : cases) {
        PresentationReadings readings;
        readings.backend = L"GDI";
        readings.bees = 10000;
        readings.stress = true;
        readings.framesBefore = c.framesBefore, readings.framesAfter = c.framesAfter;
        readings.cpuSecondsBefore = c.cpuBefore, readings.cpuSecondsAfter = c.cpuAfter;
        readings.millisecondsBefore = c.msBefore, readings.millisecondsAfter = c.msAfter;
        readings.presentMs = 0.25;
        readings.gpuMs = 0.125;
        const PresentationRow row = presentationRow(readings);
        SCOPED_TRACE(testing::Message() << c.framesAfter << " frames at " << c.msAfter << " ms");
        // Presence is compared first because value_or(0.0) below would make a missing rate equal
        // to the true 0.0 of the fourth case.
        ASSERT_EQ(row.framesPerSecond.has_value(), c.framesPerSecond.has_value());
        ASSERT_EQ(row.cpuPercent.has_value(), c.cpuPercent.has_value());
        // The looser tolerance is for the expected 996.667, which is 2990 / 3 given to three
        // decimals.
        EXPECT_NEAR(row.framesPerSecond.value_or(0.0), c.framesPerSecond.value_or(0.0), 1e-3);
        EXPECT_NEAR(row.cpuPercent.value_or(0.0), c.cpuPercent.value_or(0.0), 1e-9);
        EXPECT_EQ(row.backend, L"GDI");
        EXPECT_EQ(row.bees, 10000);
        EXPECT_TRUE(row.stress);
        EXPECT_EQ(row.presentMs, 0.25);
        EXPECT_EQ(row.gpuMs, 0.125);
    }
}

TEST(PresentationFormat, NoMonitorOrNoWindow) {
    PresentationResults r;
    // Without a successful outcome the heading is shorter and one sentence takes the place of the
    // table.
    r.outcome = PresentationResults::Outcome::NoMonitor;
    EXPECT_EQ(formatPresentation(r), L"\n## 8. Presentation\n\nNo monitor available.\n");
    r.outcome = PresentationResults::Outcome::NoWindow;
    EXPECT_EQ(formatPresentation(r), L"\n## 8. Presentation\n\nCould not create a window.\n");
}

}  // namespace
}  // namespace quillmoor

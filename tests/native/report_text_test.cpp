/*
 * Checks the text conversions and the window layout behind the reports. The text tests compare
 * whole converted strings, while the layout tests pass measures for a given DPI to layoutReport
 * and look up the resulting rectangles by control. The minimum size is fed back into the layout,
 * which ties the two functions together: a change to the margins or buttons must still fit the
 * smallest window.
 */
#include "reports/report_text.h"

#include <gtest/gtest.h>

#include "reports/report_layout.h"

namespace quillmoor {
namespace {

// Every line feed is converted by itself, so three in a row give three pairs, and breaks at either
// end are kept.
TEST(ReportText, CrLfPairsForEveryLineFeed) {
    const struct {
        const wchar_t* text;
        const wchar_t* converted;
    } cases[] = {
        {L"", L""},
        {L"\n", L"\r\n"},
        {L"\nfirst", L"\r\nfirst"},
        {L"last\n", L"last\r\n"},
        {L"a\n\n\nb", L"a\r\n\r\n\r\nb"},
        {L"no break", L"no break"},
        {L"# T\n\n* \u00D7 \u2192\n", L"# T\r\n\r\n* \u00D7 \u2192\r\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(toCrLf(c.text), c.converted) << "for \"" << testing::PrintToString(c.text);
}

TEST(ReportText, ControlCharactersBecomeBlanks) {
    // Each control character gives one blank and runs are not merged, hence two blanks for \r\t.
    // The literal is split after \x1F because the e of "end" would otherwise be read as another
    // hex digit.
    EXPECT_EQ(oneLine(L"two\nlines\r\tand\x1F" L"end"), L"two lines  and end");
    EXPECT_EQ(oneLine(L"next\u0085line\u2028sep\u2029par\x7F"), L"next line sep par ");
    EXPECT_EQ(oneLine(L"Caf\u00E9 \u2014 \\\\.\\DISPLAY1"), L"Caf\u00E9 \u2014 \\\\.\\DISPLAY1");
    // A byte widens to the code point of the same value, here AE to U+00AE.
    EXPECT_EQ(widenBytes("AMD \xAE"), L"AMD \u00AE");
}

// The measures of the template's dialog units in Segoe UI 9 pt, at 96 and 144 DPI.
constexpr ReportMeasures measures96{12, 23, 87};
// One and a half times the 96 DPI values, with halves rounded up: 34.5 to 35 and 130.5 to 131.
constexpr ReportMeasures measures144{18, 35, 131};

TEST(ReportLayout, ControlsFillTheWindowAboveARightAlignedRow) {
    const auto r = layoutReport(800, 600, measures96);
    // The button row starts at 600 - 12 - 23 = 565, and the text ends one margin above it: 565 -
    // 12 - 12 = 541.
    EXPECT_EQ(r[reportText], (ControlRect{12, 12, 776, 541}));
    // The three buttons take 261. The status text ends at 12 + 467 = 479, two margins before the
    // Copy button at 503.
    EXPECT_EQ(r[reportStatus], (ControlRect{12, 565 + 23 / 4, 800 - 72 - 261, 23}));
    EXPECT_EQ(r[reportCopy], (ControlRect{800 - 261 - 36, 565, 87, 23}));
    EXPECT_EQ(r[reportSave], (ControlRect{800 - 174 - 24, 565, 87, 23}));
    EXPECT_EQ(r[reportClose], (ControlRect{800 - 87 - 12, 565, 87, 23}));
}

// At the smallest size the window can take, with the frame of a sizing
// border taken off, nothing overlaps and nothing leaves the window.
TEST(ReportLayout, MinimumSizeKeepsTheRowApartAtEveryDpi) {
    const struct {
        uint32_t dpi;
        ReportMeasures measures;
        int32_t frame;
    } cases[] = {{96, measures96, 16}, {144, measures144, 24}, {192, {24, 46, 174}, 32}};
    for (const auto& c : cases) {
        const TrackingSize minimum = reportMinimumSize(c.dpi);
        // At 96 DPI this leaves 500 - 16 = 484 by 300 - 48 = 252 for the controls.
        const int32_t width = minimum.width - c.frame, height = minimum.height - c.frame * 3;
        const auto r = layoutReport(width, height, c.measures);
        SCOPED_TRACE(c.dpi);
        EXPECT_GT(r[reportStatus].width, 0);
        EXPECT_GT(r[reportText].height, 0);
        EXPECT_LT(r[reportStatus].x + r[reportStatus].width, r[reportCopy].x);
        EXPECT_LT(r[reportCopy].x + r[reportCopy].width, r[reportSave].x);
        EXPECT_LT(r[reportSave].x + r[reportSave].width, r[reportClose].x);
        EXPECT_EQ(r[reportClose].x + r[reportClose].width, width - c.measures.margin);
        EXPECT_EQ(r[reportClose].y + r[reportClose].height, height - c.measures.margin);
    }
    EXPECT_EQ(reportMinimumSize(96).width, 500);
    EXPECT_EQ(reportMinimumSize(96).height, 300);
    EXPECT_EQ(reportMinimumSize(144).width, 750);
    // The minimum scales with DPI: 300 * 120 / 96 = 375.
    EXPECT_EQ(reportMinimumSize(120).height, 375);
}

}  // namespace
}  // namespace quillmoor

// The file form of the report modes: what is written, and the exit codes.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "reports/report_front_ends.h"

namespace quillmoor {
namespace {

class ReportFile : public testing::Test {
protected:
    void SetUp() override {
        wchar_t folder[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, folder);
        // The process id keeps test processes running at the same time apart; tests within one
        // process share the name, so it is deleted before and after each.
        path_ = std::wstring(folder) + L"quillmoor-report-" + std::to_wstring(GetCurrentProcessId()) + L".md";
        // A file left by a run that was ended early would make exists() true in the failure test.
        DeleteFileW(path_.c_str());
    }
    void TearDown() override { DeleteFileW(path_.c_str()); }

    static ReportOptions writingTo(const std::wstring& path) { return {path}; }
    bool exists() const { return GetFileAttributesW(path_.c_str()) != INVALID_FILE_ATTRIBUTES; }
    std::string bytes() const {
        std::string content;
        // Binary mode, so that a carriage return in the file would reach the comparison. A file
        // that cannot be opened reads as empty text.
        if (FILE* file = _wfopen(path_.c_str(), L"rb")) {
            char buffer[256];
            for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) content.append(buffer, n);
            std::fclose(file);
        }
        return content;
    }

    std::wstring path_;
};

const ReportProducer fixedReport = [](const ReportFeedback& feedback) {
    EXPECT_FALSE(feedback.status);  // nobody to tell in the file form
    EXPECT_FALSE(feedback.soFar);
    return std::wstring(L"# R\u00E9port\n\nline\n");
};

TEST_F(ReportFile, WrittenAsUtf8WithLineFeeds) {
    EXPECT_EQ(runReport(writingTo(path_), L"T", fixedReport, L"x.md"), 0);
    EXPECT_EQ(bytes(), "# R\xC3\xA9port\n\nline\n");
}

TEST_F(ReportFile, NothingWrittenAndExitTwoOnFailure) {
    const ReportProducer failing = [](const ReportFeedback&) -> std::wstring { throw std::runtime_error("no"); };
    EXPECT_EQ(runReport(writingTo(path_), L"T", failing, L"x.md"), 2);
    EXPECT_FALSE(exists());
    // Nothing creates this folder, so here the producer succeeds and the writing fails, with the
    // same exit code as a producer that throws.
    const std::wstring missingFolder = path_ + L".missing\\report.md";
    EXPECT_EQ(runReport(writingTo(missingFolder), L"T", fixedReport, L"x.md"), 2);
}

TEST_F(ReportFile, BenchmarkLeavesThePresentationOutForCpuOnly) {
    // Each part adds its own name and the quick flag it was given, so the bytes of the file tell
    // which parts ran and in which order.
    const BenchmarkParts parts{
        [](bool quick, BenchmarkProgress& progress) { progress.addSection(quick ? L"cpu quick\n" : L"cpu\n"); },
        [](bool quick, BenchmarkProgress& progress) { progress.addSection(quick ? L"screen quick\n" : L"screen\n"); }};
    BenchmarkOptions options{writingTo(path_), true, false};
    EXPECT_EQ(runBenchmark(options, parts), 0);
    EXPECT_EQ(bytes(), "cpu quick\nscreen quick\n");
    options.quick = false;
    options.cpuOnly = true;
    EXPECT_EQ(runBenchmark(options, parts), 0);
    // The second run replaces the file instead of appending to it.
    EXPECT_EQ(bytes(), "cpu\n");
}

// The file holds every table aligned, whichever producer wrote it.
TEST_F(ReportFile, TablesAligned) {
    const ReportProducer table = [](const ReportFeedback&) {
        return std::wstring(L"# T\n\n| Bees | \u00B5s |\n|---:|---:|\n| 25 | 1.5 |\n| 100000 | 12.25 |\n");
    };
    EXPECT_EQ(runReport(writingTo(path_), L"T", table, L"x.md"), 0);
    // 100000 makes the first column six characters wide, 12.25 the second five. The rule also
    // spans the two spaces around a cell: seven dashes and a colon, then six and a colon. The
    // micro sign is two bytes but counts as one character.
    EXPECT_EQ(bytes(), "# T\n\n|   Bees |    \xC2\xB5s |\n|-------:|------:|\n|     25 |   1.5 |\n| 100000 | 12.25 |\n");
}

}  // namespace
}  // namespace quillmoor

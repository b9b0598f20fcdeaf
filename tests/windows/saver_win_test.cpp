#include <windows.h>

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <vector>

#include "child_process.h"
#include "common/folders.h"

namespace quillmoor {
namespace {

using test::ScopedEnvironment;

std::wstring saverProbePath() {
    const std::wstring probe = test::probePath();
    return probe.substr(0, probe.find_last_of(L'\\') + 1) + L"quillmoor_saver_probe.exe";
}

bool canCreateWindows() {
    HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    if (window) DestroyWindow(window);
    return window != nullptr;
}

struct LogLine {
    int64_t ms;  // since midnight
    std::string text;
};

// A child with the log on, and its log lines. A log that was there before is
// moved aside and put back afterwards.
class ChildLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        logPath_ = appDataFolder() + L"\\diagnostic.log";
        asidePath_ = logPath_ + L".before-tests";
        movedAside_ = MoveFileExW(logPath_.c_str(), asidePath_.c_str(), MOVEFILE_REPLACE_EXISTING);
    }
    void TearDown() override {
        if (logPath_.empty()) return;
        DeleteFileW(logPath_.c_str());
        if (movedAside_) MoveFileExW(asidePath_.c_str(), logPath_.c_str(), 0);
    }

    int runChild(const std::wstring& program, const std::wstring& arguments) {
        DeleteFileW(logPath_.c_str());
        ScopedEnvironment environment(L"QUILLMOOR_LOG", L"1");
        return test::runToEnd(L"\"" + program + L"\" " + arguments);
    }

    std::vector<LogLine> logLines() const {
        std::vector<LogLine> lines;
        std::istringstream text(test::readFileBytes(logPath_).value_or(""));
        const std::regex stamp(R"(^\d{4}-\d\d-\d\d (\d\d):(\d\d):(\d\d)\.(\d{3}) \[ *\d+\] (.*?)\r?$)");
        std::string line;
        std::smatch m;
        while (std::getline(text, line))
            if (std::regex_match(line, m, stamp))
                lines.push_back({((std::stoll(m[1]) * 60 + std::stoll(m[2])) * 60 + std::stoll(m[3])) * 1000 +
                                     std::stoll(m[4]),
                                 m[5]});
        return lines;
    }
    // The lines that begin with prefix.
    std::vector<LogLine> linesStarting(const std::string& prefix) const {
        std::vector<LogLine> found;
        for (const LogLine& line : logLines())
            if (line.text.rfind(prefix, 0) == 0) found.push_back(line);
        return found;
    }

    std::wstring logPath_;
    std::wstring asidePath_;
    bool movedAside_ = false;
};

// The saver over scripted surfaces.
class SaverProbeTest : public ChildLogTest {
protected:
    void SetUp() override {
        if (!canCreateWindows()) GTEST_SKIP() << "needs a display";
        ChildLogTest::SetUp();
    }
    int runProbe(const wchar_t* script) { return runChild(saverProbePath(), script); }
};

// Every launch mode ends its render threads the same way; a stuck one ends
// the process with the mode's exit code, after the line that says so.
TEST_F(ChildLogTest, RenderThreadThatNeverStopsEndsTheProcessWithTheModesExitCode) {
    EXPECT_EQ(runChild(test::probePath(), L"stuck 7"), 7);
    const auto lines = logLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().text, "probe: render threads did not stop within 5 s; exiting");
}

TEST_F(SaverProbeTest, AllSurfacesFailingCloses) {
    EXPECT_EQ(runProbe(L"failing"), 0);
    const auto closing = linesStarting("saver: closing");
    ASSERT_EQ(closing.size(), 1u);
    EXPECT_EQ(closing[0].text, "saver: closing (all surfaces failed)");
    const auto lines = logLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().text, "saver: exit");
}

// The process ends 5 s after the stop was asked for, with its line last and
// no orderly exit line; exit code 0 all the same.
TEST_F(SaverProbeTest, RenderThreadThatNeverStopsEndsTheProcessAfterFiveSeconds) {
    EXPECT_EQ(runProbe(L"stuck"), 0);
    const auto closing = linesStarting("saver: closing");
    const auto lines = logLines();
    ASSERT_EQ(closing.size(), 1u);
    EXPECT_EQ(closing[0].text, "saver: closing (WM_CLOSE)");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().text, "saver: render threads did not stop within 5 s; exiting");
    const int64_t waited = lines.back().ms - closing[0].ms;
    EXPECT_GE(waited, 5000);
    EXPECT_LT(waited, 10000);  // against a hang, with room for a loaded machine
}

TEST_F(SaverProbeTest, NoRenderThreadLeavesTheMonitorBlack) {
    EXPECT_EQ(runProbe(L"nothread"), 0);
    const auto failures = linesStarting("surface 0: the render thread could not be started: ");
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].text.find("; its window stays black"), std::string::npos) << failures[0].text;
    const auto monitors = linesStarting("saver: monitor 1: ");
    ASSERT_FALSE(monitors.empty());
    const auto closing = linesStarting("saver: closing");
    ASSERT_EQ(closing.size(), 1u);
    EXPECT_EQ(closing[0].text, "saver: closing (WM_CLOSE)");
    EXPECT_EQ(logLines().back().text, "saver: exit");
}

// The close rule measures the points the mouse messages carry: a cursor
// query may still answer with the point before the move.
TEST_F(SaverProbeTest, MouseMessagesThatMoveCloseWhileTheCursorQueryStands) {
    EXPECT_EQ(runProbe(L"moved"), 0);
    const auto closing = linesStarting("saver: closing");
    ASSERT_EQ(closing.size(), 1u);
    EXPECT_EQ(closing[0].text, "saver: closing (mouse moved)");
    const auto start = linesStarting("saver: start");
    ASSERT_EQ(start.size(), 1u);
    EXPECT_GE(closing[0].ms - start[0].ms, 600);
}

TEST_F(SaverProbeTest, QuitFromOutsideEndsInAnOrderlyExit) {
    EXPECT_EQ(runProbe(L"quit"), 0);
    EXPECT_TRUE(linesStarting("saver: closing").empty());
    const auto lines = logLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().text, "saver: exit");
}

}  // namespace
}  // namespace quillmoor

/*
 * Runs the probe program as a child and examines the diagnostic log it leaves behind: when one is
 * written, what its lines look like and when an old one is discarded. Each test calls runProbe,
 * which returns only after the child has ended or failed to start, and then inspects the file at
 * logPath_. SetUp and TearDown bracket every test, so each begins without a log at that path if
 * the move succeeds.
 */
#include "common/diagnostic_log.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>

#include "child_process.h"
#include "common/folders.h"

namespace quillmoor {
namespace {

using test::ScopedEnvironment;

// The log is process-wide, so every case runs the probe as a child. A log
// that was there before is moved aside and put back afterwards.
class DiagnosticLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        logPath_ = appDataFolder() + L"\\diagnostic.log";
        asidePath_ = logPath_ + L".before-tests";
        // The move fails when there is no log yet, and movedAside_ then tells TearDown that there
        // is nothing to put back.
        movedAside_ = MoveFileExW(logPath_.c_str(), asidePath_.c_str(), MOVEFILE_REPLACE_EXISTING);
    }
    void TearDown() override {
        // The test's log has to go first: without the replace flag the move back fails if the
        // target exists.
        DeleteFileW(logPath_.c_str());
        if (movedAside_) MoveFileExW(asidePath_.c_str(), logPath_.c_str(), 0);
    }

    // Runs "probe log", with the environment switch set to value (nullptr: unset).
    int runProbe(const wchar_t* value, bool enable = false) {
        // Lives until runToEnd has returned, so the child starts with this value and the old one
        // is restored afterwards.
        ScopedEnvironment environment(L"QUILLMOOR_LOG", value);
        return test::runToEnd(L"\"" + test::probePath() + L"\" log" + (enable ? L" on" : L""));
    }

    bool logExists() const { return GetFileAttributesW(logPath_.c_str()) != INVALID_FILE_ATTRIBUTES; }

    // A failed ASSERT in here leaves only this helper, not the test that called it.
    void writeFiller(size_t bytes) {
        HANDLE file = CreateFileW(logPath_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        const std::string filler(bytes, '~');
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(file, filler.data(), DWORD(filler.size()), &written, nullptr));
        // Opened with no sharing, so the handle must be closed before the probe can open the log.
        CloseHandle(file);
    }

    std::wstring logPath_;
    std::wstring asidePath_;
    bool movedAside_ = false;
};

TEST_F(DiagnosticLogTest, EnvironmentSwitch) {
    struct Case {
        const wchar_t* value;
        bool enable;
        bool written;
    };
    // A value starting with 1 switches the log on up to seven characters; eight characters or a
    // leading space do not. The last two rows show that the setting is enough by itself and that
    // "0" does not override it.
    const Case cases[] = {
        {nullptr, false, false},     {L"1", false, true},        {L"1234567", false, true},
        {L"12345678", false, false}, {L"0", false, false},       {L"yes", false, false},
        {L" 1", false, false},       {nullptr, true, true},      {L"0", true, true},
    };
    for (const Case& c : cases) {
        const std::wstring shown = c.value ? c.value : L"(unset)";
        // A log left by the previous case would otherwise count as written by this one.
        DeleteFileW(logPath_.c_str());
        ASSERT_EQ(runProbe(c.value, c.enable), 0);
        EXPECT_EQ(logExists(), c.written) << shown << (c.enable ? L" with the setting on" : L"");
    }
}

TEST_F(DiagnosticLogTest, LinesAreUtf8WithTimeAndThreadPrefix) {
    ASSERT_EQ(runProbe(L"1"), 0);
    const auto bytes = test::readFileBytes(logPath_);
    ASSERT_TRUE(bytes);
    ASSERT_GE(bytes->size(), 3u);
    EXPECT_NE(bytes->substr(0, 3), "\xEF\xBB\xBF") << "no byte-order mark";

    // Group 8 is the thread id, padded with spaces to at least five characters, and group 9 the
    // message. The file is read as binary and getline removes only the \n, so the pattern demands
    // the \r.
    const std::regex prefix(R"(^(\d{4})-(\d{2})-(\d{2}) (\d{2}):(\d{2}):(\d{2})\.(\d{3}) \[( *\d+)\] (.*)\r$)");
    std::istringstream stream(*bytes);
    std::string line;
    std::vector<std::string> messages;
    std::set<std::string> threadIds;
    while (std::getline(stream, line)) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line, match, prefix)) << line;
        EXPECT_GE(match[8].length(), 5) << line;
        EXPECT_LE(std::stoi(match[2]), 12);
        EXPECT_LE(std::stoi(match[4]), 23);
        threadIds.insert(match[8]);
        messages.push_back(match[9]);
    }
    // One opening line and 200 lines from the threads.
    ASSERT_EQ(messages.size(), 201u);
    // %s takes a wide string; the text reaches the file as UTF-8.
    EXPECT_EQ(messages[0], "probe: Bienen \xC3\xA4\xC3\xB6\xC3\xBC \xE2\x82\xAC 42 0x0000BEEF");
    // Whole lines from four threads, each thread's lines in order.
    int next[4] = {};
    // Threads may interleave freely, but next[thread] holds the number each must write next,
    // starting at 0. The closing "end" shows that a line was not cut short.
    for (size_t i = 1; i < messages.size(); ++i) {
        int thread = -1, number = -1;
        char end[4] = {};
        ASSERT_EQ(std::sscanf(messages[i].c_str(), "probe: thread %d line %d %3s", &thread, &number, end), 3)
            << messages[i];
        ASSERT_TRUE(thread >= 0 && thread < 4);
        EXPECT_EQ(number, next[thread]++);
        EXPECT_STREQ(end, "end");
    }
    // At least four, because the opening line may come from a further thread.
    EXPECT_GE(threadIds.size(), 4u);
}

TEST_F(DiagnosticLogTest, OverSizeLogStartsAfresh) {
    struct Case {
        size_t size;
        bool kept;
    };
    // The limit is 4 MiB, 4 * 1024 * 1024 = 4194304 bytes: a log of exactly that size is still
    // appended to, and one byte more makes it start afresh.
    for (const Case c : {Case{4194305, false}, Case{4194304, true}}) {
        writeFiller(c.size);
        ASSERT_EQ(runProbe(L"1"), 0);
        const auto bytes = test::readFileBytes(logPath_);
        ASSERT_TRUE(bytes);
        if (c.kept) {
            EXPECT_GT(bytes->size(), c.size);
            // The first byte that is not filler sits right behind the old content, so nothing was
            // overwritten or lost.
            EXPECT_EQ(bytes->find_first_not_of('~'), c.size) << "appended after the old content";
        } else {
            EXPECT_LT(bytes->size(), 65536u);
            EXPECT_EQ(bytes->find('~'), std::string::npos) << "a fresh file";
        }
    }
}

}  // namespace
}  // namespace quillmoor

/*
 * Pins down the rules of the watch window as plain functions: values go in, and a title,
 * rectangle, monitor index, key command or file name comes out, with no window, monitor or disk
 * involved. Most tests are tables whose rows are named through SCOPED_TRACE. CaptureNamer is the
 * exception that keeps state between calls, so the order of its calls matters.
 */
#include "frontends/watch_rules.h"

#include <gtest/gtest.h>

#include <set>

namespace quillmoor {
namespace {

TEST(WatchTitle, ExactTextWithAndWithoutTheClickHint) {
    EXPECT_EQ(watchTitle(L"xswarm 2.3", false), L"Quillmoor \u2014 xswarm 2.3   [F11 full screen \u00B7 Esc exit]");
    // The hint goes inside the brackets, after the keys, so notes added later still follow the
    // closing bracket.
    EXPECT_EQ(watchTitle(L"xswarm 2.3", true),
              L"Quillmoor \u2014 xswarm 2.3   [F11 full screen \u00B7 Esc exit \u00B7 click: grab wasp (xswarm -p)]");
}

// What follows the key hints: the recording, then the last picture's fate,
// which names only the file of the picture's path.
TEST(WatchTitle, NotesAfterTheKeyHints) {
    const std::wstring base = L"Quillmoor \u2014 xswarm 2.3   [F11 full screen \u00B7 Esc exit]";
    // The folder has the same name as the start of the file name, so cutting at the wrong
    // separator would show in the title.
    const std::wstring picture = L"C:\\Users\\u\\Pictures\\Quillmoor\\Quillmoor 2027-01-03 180512 (2).png";
    // The path is also passed in rows where nothing was saved, to show that it is then ignored.
    const struct {
        const char* name;
        WatchTitleNotes notes;
        std::wstring end;
    } cases[] = {
        {"nothing to tell", {}, L""},
        {"recording", {true, PictureNote::None, picture}, L" \u2014 recording"},
        {"a picture saved", {false, PictureNote::Saved, picture}, L" \u2014 saved Quillmoor 2027-01-03 180512 (2).png"},
        {"a picture not saved", {false, PictureNote::NotSaved, picture}, L" \u2014 picture not saved"},
        {"saved while recording", {true, PictureNote::Saved, picture},
         L" \u2014 recording \u2014 saved Quillmoor 2027-01-03 180512 (2).png"},
        {"a path without a folder", {false, PictureNote::Saved, L"x.png"}, L" \u2014 saved x.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(watchTitle(L"xswarm 2.3", false, c.notes), base + c.end);
    }
}

TEST(FramedWatchRect, SevenTenthsCentredInTheWorkArea) {
    struct Case {
        PixelRect work, expected;
    };
    // Width 1920 gives 1920 * 7 / 10 = 1344 and a margin of (1920 - 1344) / 2 = 288, hence 288 to
    // 1632. The margin is added to the work area's own origin, so negative coordinates work alike:
    // -2560 + 384 = -2176. For 1366 the size is 956 and the margin 205. A single pixel rounds down
    // to an empty rectangle.
    const Case cases[] = {
        {{0, 0, 1920, 1080}, {288, 162, 1632, 918}},
        {{0, 0, 1920, 1040}, {288, 156, 1632, 884}},       // a task bar below
        {{1920, 0, 3200, 1024}, {2112, 154, 3008, 870}},   // a second monitor to the right
        {{-2560, 40, 0, 1440}, {-2176, 250, -384, 1230}},  // left of the primary, task bar on top
        {{0, 0, 1366, 767}, {205, 115, 1161, 651}},        // odd sizes round down
        {{0, 0, 1, 1}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.work.left << "," << c.work.top << " " << c.work.width() << "x"
                                        << c.work.height());
        EXPECT_EQ(framedWatchRect(c.work), c.expected);
    }
}

TEST(WatchMonitorIndex, CommandLineThenSelectedMonitorElseThePointer) {
    struct Case {
        const char* name;
        int32_t commandLine, monitorMode, selected;
        size_t count;
        // An empty result means that neither the command line nor the settings name a usable
        // monitor, which leaves the choice to the pointer.
        std::optional<size_t> expected;
    };
    // Numbers count from 0, so 1 needs two monitors, and -1 stands for no number given. A number
    // beyond the list does not fall back to the selected monitor: /watch:5 gives nothing although
    // mode 2 with monitor 0 would be valid. The selected monitor counts in mode 2 only.
    const Case cases[] = {
        {"/watch:1 on two monitors", 1, 0, 0, 2, 1},
        {"/watch:1 on one monitor", 1, 0, 0, 1, std::nullopt},
        {"/watch:5 beyond the list", 5, 2, 0, 2, std::nullopt},
        {"command line beats the selected monitor", 0, 2, 1, 2, 0},
        {"no number, selected monitor mode", -1, 2, 1, 2, 1},
        {"no number, selected monitor beyond the list", -1, 2, 3, 2, std::nullopt},
        {"no number, all monitors", -1, 0, 1, 2, std::nullopt},
        {"no number, primary only", -1, 1, 1, 2, std::nullopt},
        {"no monitors at all", 0, 0, 0, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settings s;
        s.MonitorMode = c.monitorMode;
        s.SelectedMonitor = c.selected;
        EXPECT_EQ(watchMonitorIndex(c.commandLine, s, c.count), c.expected);
    }
}

TEST(WatchKeyCommand, KeysByStateAndRepeat) {
    // The two values differ in bit 30, which Windows sets in a key message when the key was
    // already down. The same scan code is used for every key below, so the command must come from
    // the key argument.
    constexpr int64_t first = 0x00570001, repeat = 0x40570001;
    using C = WatchCommand;
    struct Case {
        const char* name;
        uint32_t key;
        int64_t flags;
        // Esc depends on both full screen flags: it returns to the frame only if the window is
        // full screen now and did not start that way. Otherwise it closes.
        bool inFullScreen, startedFullScreen, captureKey;
        WatchCommand expected;
    };
    // Held keys must give None. Without that, holding F11 would flip between the two modes, and an
    // Esc held a little too long would leave full screen and then close the window.
    const Case cases[] = {
        {"F11 framed", keyF11, first, false, false, true, C::EnterFullScreen},
        {"F11 full screen", keyF11, first, true, false, true, C::LeaveFullScreen},
        {"F11 framed after /fullscreen", keyF11, first, false, true, true, C::EnterFullScreen},
        {"F11 held", keyF11, repeat, false, false, true, C::None},
        {"Esc framed", keyEscape, first, false, false, true, C::Close},
        {"Esc full screen", keyEscape, first, true, false, true, C::LeaveFullScreen},
        {"Esc full screen after /fullscreen", keyEscape, first, true, true, true, C::Close},
        {"Esc framed after /fullscreen", keyEscape, first, false, true, true, C::Close},
        {"Esc held in full screen", keyEscape, repeat, true, false, true, C::None},
        {"Esc held framed", keyEscape, repeat, false, false, true, C::None},
        {"Esc held after /fullscreen", keyEscape, repeat, true, true, true, C::None},
        {"Q", keyQ, first, true, false, true, C::Close},
        {"F12", keyF12, first, false, false, true, C::Capture},
        {"F12 held", keyF12, repeat, false, false, true, C::None},
        {"F12 with CaptureKey off", keyF12, first, false, false, false, C::None},
        {"another key", 0x41, first, true, false, true, C::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The braces fill the state in the order of its members and leave out Shift, which comes
        // fourth.
        EXPECT_EQ(watchKeyCommand(c.key, c.flags, {c.inFullScreen, c.startedFullScreen, c.captureKey}), c.expected);
    }
}

// With Shift down F12 records instead; the other keys do what they do without it.
TEST(WatchKeyCommand, ShiftF12Records) {
    constexpr int64_t first = 0x00570001, repeat = 0x40570001;
    const WatchKeyState shift{false, false, true, true};
    EXPECT_EQ(watchKeyCommand(keyF12, first, shift), WatchCommand::Record);
    EXPECT_EQ(watchKeyCommand(keyF12, repeat, shift), WatchCommand::None);
    // Turning CaptureKey off disables recording as well as pictures.
    EXPECT_EQ(watchKeyCommand(keyF12, first, {false, false, false, true}), WatchCommand::None);
    EXPECT_EQ(watchKeyCommand(keyF11, first, shift), WatchCommand::EnterFullScreen);
    EXPECT_EQ(watchKeyCommand(keyEscape, first, shift), WatchCommand::Close);
    // Only the extension changes; the folder, the time and the copy number stay, so the
    // recording's name matches that of a picture.
    EXPECT_EQ(animationFileName(L"C:\\P\\Quillmoor 2026-03-01 040509 (2).png"), L"C:\\P\\Quillmoor 2026-03-01 040509 (2).gif");
}

TEST(CaptureFileName, LocalTimeAndCopyNumber) {
    const CaptureTime t{2026, 3, 1, 4, 5, 9};
    // Copy 1 has no number in its name; numbering starts with (2). Each part of the time is padded
    // to two digits, so 4:05:09 becomes 040509 and names sort by time.
    EXPECT_EQ(captureFileName(L"C:\\P\\Quillmoor", t, 1), L"C:\\P\\Quillmoor\\Quillmoor 2026-03-01 040509.png");
    EXPECT_EQ(captureFileName(L"C:\\P\\Quillmoor", t, 2), L"C:\\P\\Quillmoor\\Quillmoor 2026-03-01 040509 (2).png");
    // A separator is added even after a bare drive, which puts the file in its root folder.
    EXPECT_EQ(captureFileName(L"D:", {2026, 12, 31, 23, 59, 59}, 12), L"D:\\Quillmoor 2026-12-31 235959 (12).png");
}

TEST(CaptureNamer, NeverHandsOutAnExistingOrEarlierNameOfTheSameSecond) {
    std::set<std::wstring> files;
    // Captures the set by reference, so the changes made to files below are seen by later calls.
    const auto exists = [&](const std::wstring& path) { return files.count(path) > 0; };
    const CaptureTime second1{2026, 12, 31, 9, 45, 12}, second2{2026, 12, 31, 9, 45, 13};
    CaptureNamer namer;

    // Not yet written when the second key arrives: still a new name.
    EXPECT_EQ(namer.next(L"F", second1, exists), L"F\\Quillmoor 2026-12-31 094512.png");
    // The set is still empty, so the (2) comes from what the namer remembers and not from the
    // disk.
    EXPECT_EQ(namer.next(L"F", second1, exists), L"F\\Quillmoor 2026-12-31 094512 (2).png");
    // Files left by an earlier run are skipped.
    files = {L"F\\Quillmoor 2026-12-31 094513.png", L"F\\Quillmoor 2026-12-31 094513 (2).png"};
    // The plain name and (2) are taken, so the search ends at (3). The next call gives (4)
    // although (3) was never added to the set.
    EXPECT_EQ(namer.next(L"F", second2, exists), L"F\\Quillmoor 2026-12-31 094513 (3).png");
    EXPECT_EQ(namer.next(L"F", second2, exists), L"F\\Quillmoor 2026-12-31 094513 (4).png");
    // A new second starts from the plain name again.
    files.clear();
    // The namer remembers only the latest second. Going back from 13 to 12 counts as a change, and
    // with the set empty the plain name is free.
    EXPECT_EQ(namer.next(L"F", second1, exists), L"F\\Quillmoor 2026-12-31 094512.png");
}

}  // namespace
}  // namespace quillmoor

// The report window driven in-process, with producers that block, fail or
// return at once. The window runs on its own thread, as in the launch modes;
// the test talks to it with messages. Needs a display.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

#include "common/dpi_win.h"
#include "common/win_owners.h"
#include "reports/report_ids.h"
#include "reports/report_layout.h"
#include "reports/report_window.h"

namespace quillmoor {
namespace {

using namespace std::chrono_literals;

// True once the condition held, polled for at most the given time.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit = 20s) {
    // The condition is tested before the clock, so it runs at least once and once more after the
    // last sleep. A steady clock keeps changes of the system time out of the limit.
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

std::wstring itemText(HWND dialog, int id) {
    const HWND item = GetDlgItem(dialog, id);
    // One character more than the length, for the terminator that GetWindowTextW writes; the count
    // it returns leaves the terminator out, so the resize drops it.
    std::wstring text(size_t(GetWindowTextLengthW(item)) + 1, L'\0');
    text.resize(size_t(GetWindowTextW(item, text.data(), int(text.size()))));
    return text;
}

// A fresh prefix on a busy machine has been seen to refuse the first window
// of a process for a moment; the tests start once a plain window can be made.
class DisplayReady : public testing::Environment {
public:
    void SetUp() override {
        int attempts = 0;
        const bool ready = eventually([&] {
            ++attempts;
            const HWND probe = CreateWindowExW(0, L"STATIC", L"probe", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                               nullptr, nullptr);
            if (!probe) return false;
            DestroyWindow(probe);
            return true;
        }, 30s);
        // Silent when the first attempt worked. A display that never gets ready is reported here
        // but fails nothing by itself; the tests then fail on their missing window.
        if (!ready || attempts > 1) std::printf("a first window after %d attempt(s)%s\n", attempts, ready ? "" : ", none");
    }
};
// Registered during static initialization, so that SetUp runs before the first test. GoogleTest
// takes ownership of the object.
const testing::Environment* const displayReady = testing::AddGlobalTestEnvironment(new DisplayReady);

// One report window on its own thread, closed (when it can be) and joined at the end.
class OpenReport {
public:
    // The window is found by its caption, so each test needs a title of its own. The constructor
    // returns once the window exists or its thread has finished without one; callers check
    // window() for null.
    OpenReport(const std::wstring& title, ReportProducer producer)
        : title_(title), thread_([this, producer] {
              runReportWindow(nullptr, title_, producer, L"Quillmoor-test.md");
              // The last error belongs to the thread, so it is read here and not by the test. It
              // is stored before closed_, so whoever sees closed_ set can also read the error.
              error_ = GetLastError();
              closed_ = true;
          }) {
        // Testing closed_ as well ends the wait at once when the window could not be made, instead
        // of after the full 20 seconds.
        eventually([this] { return (window_ = FindWindowW(L"#32770", title_.c_str())) != nullptr || closed_; });
        if (!window_) std::printf("no report window; the thread's last error %lu\n", error_.load());
    }
    ~OpenReport() {
        // Posted, not sent, so a window that is just closing cannot hold up the test here. The
        // join below then waits until runReportWindow has returned.
        if (!closed_ && window_) PostMessageW(window_, WM_COMMAND, IDCANCEL, 0);
        thread_.join();
    }
    HWND window() const { return window_; }
    bool closed() const { return closed_; }
    std::wstring status() const { return itemText(window_, IDC_REPORT_STATUS); }
    bool statusBecomes(const std::wstring& text) const {
        return eventually([&] { return status() == text; });
    }
    // Posted after earlier posts: once it shows, the window handled them.
    bool handledPostedMessages(const wchar_t* marker) const {
        // The string goes with the message and is not freed here. Posted messages of one thread
        // are handled in order, so the marker appears after the effects of the earlier posts. It
        // must differ from the status shown before, or the wait proves nothing.
        PostMessageW(window_, reportProgressMessage, 0, LPARAM(new std::wstring(marker)));
        return statusBecomes(marker);
    }

private:
    std::wstring title_;
    HWND window_ = nullptr;
    std::atomic<bool> closed_{false};
    std::atomic<unsigned long> error_{0};
    // Declared last: members are initialized in this order, so the title and the flags exist
    // before the thread starts to use them.
    std::thread thread_;
};

bool enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }

TEST(ReportWindow, CannotBeClosedWhileTheReportRuns) {
    // Manual reset and initially unset. It is declared outside the inner block because the
    // producer refers to it until the window's thread has been joined.
    const UniqueHandle release(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    // Compared again after the inner block, when the window's thread is joined and every font of
    // the window should have been let go.
    const int64_t fonts = UniqueGdiObject::liveCount();
    {
        OpenReport report(L"Report blocking", [&](const ReportFeedback& feedback) {
            // The section goes out ahead of the status, so that the text can be read as soon as
            // "Step one" shows.
            feedback.soFar(L"# Done\n\nfirst section\n");
            feedback.status(L"Step one");
            WaitForSingleObject(release.get(), 60000);
            return std::wstring(L"# Done\n\nline\n");
        });
        const HWND w = report.window();
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(report.statusBecomes(L"Step one"));
        // The sections so far show while it runs, the newest at the caret.
        EXPECT_EQ(itemText(w, IDC_REPORT_TEXT), L"# Done\r\n\r\nfirst section\r\n");
        DWORD selectionStart = 0, selectionEnd = 0;
        SendDlgItemMessageW(w, IDC_REPORT_TEXT, EM_GETSEL, WPARAM(&selectionStart), LPARAM(&selectionEnd));
        // With CR LF line ends the text has 8 characters for the heading, 2 for the empty line and
        // 15 for the section: 25, the end of the text.
        EXPECT_EQ(selectionStart, 25u);
        EXPECT_EQ(selectionEnd, 25u);
        for (const int id : {IDC_REPORT_COPY, IDC_REPORT_SAVE, IDCANCEL}) EXPECT_FALSE(enabled(w, id)) << id;
        EXPECT_EQ(itemText(w, IDC_REPORT_SAVE), L"&Save\u2026");  // the template is read as UTF-8
        EXPECT_EQ(itemText(w, IDCANCEL), L"Close");

        PostMessageW(w, WM_COMMAND, IDCANCEL, 0);
        PostMessageW(w, WM_COMMAND, IDOK, 0);
        PostMessageW(w, WM_CLOSE, 0, 0);
        // Escape has to be posted: a dialog's message loop turns the key into a cancel command,
        // and a sent message would bypass that loop.
        PostMessageW(GetDlgItem(w, IDC_REPORT_TEXT), WM_KEYDOWN, VK_ESCAPE, 0);
        ASSERT_TRUE(report.handledPostedMessages(L"still running"));
        EXPECT_FALSE(report.closed());
        EXPECT_TRUE(IsWindow(w));

        SetEvent(release.get());
        ASSERT_TRUE(report.statusBecomes(L"Finished."));
        // The finished report replaces the sections shown so far; "first section" is gone.
        EXPECT_EQ(itemText(w, IDC_REPORT_TEXT), L"# Done\r\n\r\nline\r\n");
        for (const int id : {IDC_REPORT_COPY, IDC_REPORT_SAVE, IDCANCEL}) EXPECT_TRUE(enabled(w, id)) << id;
        GUITHREADINFO gui{};
        gui.cbSize = sizeof gui;
        // The focus is kept per thread, so GetFocus on the test's thread would not see it.
        ASSERT_TRUE(GetGUIThreadInfo(GetWindowThreadProcessId(w, nullptr), &gui));
        EXPECT_EQ(gui.hwndFocus, GetDlgItem(w, IDCANCEL));
        // The same key that was ignored during the run now closes the window.
        PostMessageW(GetDlgItem(w, IDC_REPORT_TEXT), WM_KEYDOWN, VK_ESCAPE, 0);
        EXPECT_TRUE(eventually([&] { return report.closed(); }));
    }
    EXPECT_EQ(UniqueGdiObject::liveCount(), fonts);
}

TEST(ReportWindow, AFailedProducerGivesItsReasonAndCanBeClosed) {
    OpenReport report(L"Report failing", [](const ReportFeedback&) -> std::wstring {
        throw std::runtime_error("the disk is on fire");
    });
    const HWND w = report.window();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(report.statusBecomes(L"Failed."));
    EXPECT_EQ(itemText(w, IDC_REPORT_TEXT), L"The report could not be completed: the disk is on fire\r\n");
    EXPECT_TRUE(enabled(w, IDCANCEL));
    PostMessageW(w, WM_CLOSE, 0, 0);
    EXPECT_TRUE(eventually([&] { return report.closed(); }));
}

bool putOnClipboard(const std::wstring& text) {
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    if (!block) return false;
    // The terminator is copied too, because CF_UNICODETEXT has to end in a null character.
    std::memcpy(GlobalLock(block), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    GlobalUnlock(block);
    bool placed = false;
    if (eventually([] { return OpenClipboard(nullptr) != FALSE; })) {
        placed = EmptyClipboard() && SetClipboardData(CF_UNICODETEXT, block);
        CloseClipboard();
    }
    // After a successful SetClipboardData the system owns the block, so it is freed here just when
    // it was not handed over.
    if (!placed) GlobalFree(block);
    return placed;
}

std::wstring clipboardText() {
    std::wstring text;
    // A text that no test expects, so that a timeout fails the comparison and is not taken for an
    // empty clipboard.
    if (!eventually([] { return OpenClipboard(nullptr) != FALSE; })) return L"(clipboard busy)";
    // The handle stays the clipboard's: the text is copied out before the clipboard is closed, and
    // nothing is freed.
    if (const HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        text = static_cast<const wchar_t*>(GlobalLock(data));
        GlobalUnlock(data);
    }
    CloseClipboard();
    return text;
}

// Holds the clipboard open from another thread until released.
class ClipboardHolder {
public:
    ClipboardHolder()
        : thread_([this] {
              held_ = OpenClipboard(nullptr) != FALSE;
              // Set after held_, so that held() is final once the constructor has seen this flag.
              // Opening and closing stay on this one thread, since the clipboard is closed by the
              // thread that opened it.
              opened_ = true;
              while (!release_) std::this_thread::sleep_for(5ms);
              if (held_) CloseClipboard();
          }) {
        eventually([this] { return bool(opened_); });
    }
    ~ClipboardHolder() {
        release_ = true;
        thread_.join();
    }
    bool held() const { return held_; }

private:
    std::atomic<bool> held_{false}, opened_{false}, release_{false};
    std::thread thread_;
};

TEST(ReportWindow, CopyPutsCrLfTextOnTheClipboardOrLeavesItAlone) {
    OpenReport report(L"Report copying", [](const ReportFeedback&) { return std::wstring(L"a\nb \u2192 c\n"); });
    const HWND w = report.window();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(report.statusBecomes(L"Finished."));
    ASSERT_TRUE(putOnClipboard(L"old content"));
    {
        const ClipboardHolder holder;
        ASSERT_TRUE(holder.held());
        PostMessageW(w, WM_COMMAND, IDC_REPORT_COPY, 0);
        ASSERT_TRUE(report.handledPostedMessages(L"Finished."));
    }
    // Read after the holder has closed the clipboard, as clipboardText must open it itself. The
    // old text shows that the refused copy did not empty the clipboard.
    EXPECT_EQ(clipboardText(), L"old content");

    PostMessageW(w, WM_COMMAND, IDC_REPORT_COPY, 0);
    ASSERT_TRUE(report.statusBecomes(L"Copied to the clipboard."));
    EXPECT_EQ(clipboardText(), L"a\r\nb \u2192 c\r\n");
    // The window let go of the clipboard again.
    EXPECT_TRUE(putOnClipboard(L"after"));
}

RECT childRect(HWND dialog, int id) {
    RECT r{};
    GetWindowRect(GetDlgItem(dialog, id), &r);
    // From screen to client coordinates of the dialog; the two points are the corners of the
    // rectangle.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

LONG fontHeight(HWND control) {
    LOGFONTW font{};
    GetObjectW(HGDIOBJ(SendMessageW(control, WM_GETFONT, 0, 0)), sizeof font, &font);
    return font.lfHeight;
}

// At the smallest size the buttons stay inside, right-aligned and apart,
// and the status line keeps a width; at the process's DPI, which the
// end-to-end script sets to 96 and 144.
TEST(ReportWindow, LayoutAtTheMinimumSize) {
    OpenReport report(L"Report layout", [](const ReportFeedback&) { return std::wstring(L"x\n"); });
    const HWND w = report.window();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(report.statusBecomes(L"Finished."));
    const UINT dpi = windowDpi(w);
    std::printf("window DPI %u\n", dpi);
    // Nine points in pixels: 12 at 96 DPI, 18 at 144. The minus sign marks a character height
    // without the internal leading.
    EXPECT_EQ(fontHeight(GetDlgItem(w, IDC_REPORT_TEXT)), -MulDiv(9, int(dpi), 72));

    // Asks for one pixel each way, so that the window's own minimum decides the size. That minimum
    // is for the whole window with its frame, hence the comparison with the window rectangle.
    SetWindowPos(w, nullptr, 0, 0, 1, 1, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
    RECT window{}, client{};
    GetWindowRect(w, &window);
    GetClientRect(w, &client);
    const TrackingSize minimum = reportMinimumSize(dpi);
    EXPECT_EQ(window.right - window.left, minimum.width);
    EXPECT_EQ(window.bottom - window.top, minimum.height);

    // Dialog units, turned into pixels for the dialog's font: left is the margin, expected at both
    // the right and the bottom edge, and right is the width of a button.
    RECT units{7, 14, 50, 0};
    MapDialogRect(w, &units);
    const RECT text = childRect(w, IDC_REPORT_TEXT), status = childRect(w, IDC_REPORT_STATUS);
    const RECT copy = childRect(w, IDC_REPORT_COPY), save = childRect(w, IDC_REPORT_SAVE);
    const RECT close = childRect(w, IDCANCEL);
    EXPECT_GT(status.right - status.left, 0);
    EXPECT_GT(text.bottom - text.top, 0);
    EXPECT_LT(text.bottom, close.top);
    // Strict comparisons from left to right: status, copy, save and close must leave a gap and not
    // just avoid overlapping.
    EXPECT_LT(status.right, copy.left);
    EXPECT_LT(copy.right, save.left);
    EXPECT_LT(save.right, close.left);
    EXPECT_EQ(close.right, client.right - units.left);
    EXPECT_EQ(close.bottom, client.bottom - units.left);
    for (const RECT& button : {copy, save, close}) {
        EXPECT_GE(button.left, 0);
        EXPECT_LE(button.bottom, client.bottom);
        EXPECT_EQ(button.top, close.top);
        EXPECT_EQ(button.right - button.left, units.right);
    }

    // A move to a monitor of another DPI brings a text font for that DPI.
    SendMessageW(w, WM_DPICHANGED, MAKEWPARAM(dpi * 2, dpi * 2), LPARAM(&window));
    // The message above was sent, so its handler has finished when the font is read. From 96 DPI
    // the doubled value 192 gives a height of -24.
    EXPECT_EQ(fontHeight(GetDlgItem(w, IDC_REPORT_TEXT)), -MulDiv(9, int(dpi * 2), 72));
}

}  // namespace
}  // namespace quillmoor

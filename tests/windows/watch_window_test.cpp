// The watch window driven in-process with the messages Windows sends it; a
// recorder stands in for the swarm. Needs a display.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <system_error>
#include <vector>

#include "common/folders.h"
#include "frontends/start_surface.h"
#include "frontends/watch_window.h"
#include "present/surface.h"

namespace quillmoor {
namespace {

struct ClientSize {
    int32_t width, height;
    uint32_t dpi;
};
struct MousePosition {
    bool active;
    int32_t x, y;
};

// Keeps the arguments of the window's calls in order and answers its questions from records and
// draws. Tests also set these two directly, to play a swarm whose state changed without the
// window's doing.
class RecordingView : public WatchView {
public:
    void setClientSize(int32_t width, int32_t height, uint32_t dpi) override { sizes.push_back({width, height, dpi}); }
    void setMousePosition(bool active, int32_t x, int32_t y) override { mouse.push_back({active, x, y}); }
    void requestCapture(const std::wstring& path) override { captures.push_back(path); }
    // Returns the state after the switch, as the window needs it for its title. The path counts
    // only when a recording starts: calls with a.gif and then b.gif leave "a.gif" and "(end)".
    bool toggleRecording(const std::wstring& path) override {
        records = !records;
        recordings.push_back(records ? path : L"(end)");
        return records;
    }
    // Without a running recording this adds no entry, so each "(end)" stands for a recording that
    // really ran.
    void endRecording() override {
        if (records) recordings.push_back(L"(end)");
        records = false;
    }
    bool recording() const override { return records; }
    bool drawing() const override { return draws; }
    void requestStop() override { ++stops; }

    std::vector<ClientSize> sizes;
    std::vector<MousePosition> mouse;
    std::vector<std::wstring> captures;
    std::vector<std::wstring> recordings;  // paths started, "(end)" for each end
    bool records = false;
    int stops = 0;
    bool draws = true;
};

RECT windowRect(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return r;
}
bool sameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
std::string text(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + " - " + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}
// The point 0,0 lies on the primary monitor by definition. The size field must be filled in before
// the call, or it fails. rcMonitor is the whole screen including the taskbar, which is what a
// full-screen window has to cover.
RECT primaryMonitor() {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfoW(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY), &info);
    return info.rcMonitor;
}

// Holds one window together with the state and the recorder it works on; each test calls open()
// first. Messages are sent, not posted, from the thread that owns the window, so their effects can
// be checked as soon as SendMessageW returns. Only what hangs on a running timer needs a message
// pump.
class WatchWindow : public testing::Test {
protected:
    void open(bool mouseWasp = false, bool captureKey = true) {
        state.settings.MouseWasp = mouseWasp;
        state.settings.CaptureKey = captureKey;
        window = createWatchWindow(state, framed);
        ASSERT_NE(window, nullptr);
        // Attached before the window is shown, so sizes sent while showing it are already
        // recorded. A test that counts sizes has to clear them first.
        state.view = &view;
        ShowWindow(window, SW_SHOWNORMAL);
        framedRect = windowRect(window);
    }
    // Many tests close the window themselves, hence the IsWindow check. The window goes before the
    // state is released, since destroying it still sends it messages. The queue belongs to the
    // thread and not to the window, so anything left in it would reach the next test.
    void TearDown() override {
        if (window && IsWindow(window)) DestroyWindow(window);
        releaseWatchState();
        MSG message;  // the quit message the window posted
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    void key(WPARAM virtualKey, LPARAM flags = 0x00000001) { SendMessageW(window, WM_KEYDOWN, virtualKey, flags); }
    // Bit 30 says that the key was already down before this message, which is how Windows marks
    // the repeats of a held key. The low bits are a repeat count of 1.
    static constexpr LPARAM repeated = 0x40000001;

    WatchState state;
    RecordingView view;
    HWND window = nullptr;
    // Left, top, right and bottom of the whole window with its frame, 1344 by 756 pixels; the
    // client area is smaller.
    const PixelRect framed{288, 162, 1632, 918};
    RECT framedRect{};
};

TEST_F(WatchWindow, OpensFramedAtTheGivenRectangleWithTheWatchTitle) {
    open(true);
    EXPECT_TRUE(sameRect(framedRect, {288, 162, 1632, 918})) << text(framedRect);
    wchar_t title[400];
    GetWindowTextW(window, title, 400);
    // The second argument follows the MouseWasp setting: true here, false in the tests that open
    // without it.
    EXPECT_EQ(std::wstring(title), watchTitle(variantLabel(0), true));
    EXPECT_TRUE(GetWindowLongPtrW(window, GWL_STYLE) & WS_CAPTION);
}

TEST_F(WatchWindow, SizeMessagesReachTheSwarmExceptMinimising) {
    open();
    view.sizes.clear();
    SendMessageW(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(640, 480));
    ASSERT_EQ(view.sizes.size(), 1u);
    EXPECT_EQ(view.sizes[0].width, 640);
    EXPECT_EQ(view.sizes[0].height, 480);
    EXPECT_EQ(view.sizes[0].dpi, GetDpiForWindow(window));
    // A minimised window reports 0 by 0, which must not reach the swarm as a size to draw in.
    SendMessageW(window, WM_SIZE, SIZE_MINIMIZED, MAKELPARAM(0, 0));
    EXPECT_EQ(view.sizes.size(), 1u);
    // Before the swarm exists a size message finds nothing to tell.
    state.view = nullptr;
    SendMessageW(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(10, 10));
    EXPECT_EQ(view.sizes.size(), 1u);
}

TEST_F(WatchWindow, DpiChangeTakesTheSuggestedRectangleAndPublishesTheNewDpi) {
    open();
    RECT suggested{100, 50, 1100, 850};
    SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
    EXPECT_TRUE(sameRect(windowRect(window), suggested)) << text(windowRect(window));
    RECT client{};
    GetClientRect(window, &client);
    ASSERT_FALSE(view.sizes.empty());
    // The client area is measured after the move, so the size published last has to be the one
    // without the frame, not the suggested 1000 by 800.
    EXPECT_EQ(view.sizes.back().width, client.right);
    EXPECT_EQ(view.sizes.back().height, client.bottom);
    // The message is made up and the window's real DPI has not changed, so 144 can only have come
    // from the message itself.
    EXPECT_EQ(view.sizes.back().dpi, 144u);
}

TEST_F(WatchWindow, DpiChangeInFullScreenKeepsTheMonitorRectangle) {
    open();
    key(VK_F11);
    ASSERT_TRUE(state.inFullScreen);
    const RECT monitor = primaryMonitor();
    RECT suggested{100, 50, 1100, 850};
    SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(192, 192), reinterpret_cast<LPARAM>(&suggested));
    EXPECT_TRUE(sameRect(windowRect(window), monitor)) << text(windowRect(window));
    ASSERT_FALSE(view.sizes.empty());
    EXPECT_EQ(view.sizes.back().width, monitor.right - monitor.left);
    EXPECT_EQ(view.sizes.back().height, monitor.bottom - monitor.top);
    // The size is the same as after F11, yet the new DPI must still be published.
    EXPECT_EQ(view.sizes.back().dpi, 192u);
}

TEST_F(WatchWindow, F11AndEscapeSwitchBetweenFramedAndFullScreen) {
    open();
    const RECT monitor = primaryMonitor();
    key(VK_F11);
    EXPECT_TRUE(state.inFullScreen);
    EXPECT_TRUE(sameRect(windowRect(window), monitor)) << text(windowRect(window));
    EXPECT_TRUE(GetWindowLongPtrW(window, GWL_STYLE) & WS_POPUP);
    key(VK_F11, repeated);  // a held key acts once
    EXPECT_TRUE(state.inFullScreen);
    key(VK_ESCAPE);
    EXPECT_FALSE(state.inFullScreen);
    EXPECT_TRUE(sameRect(windowRect(window), framedRect)) << text(windowRect(window));
    EXPECT_TRUE(GetWindowLongPtrW(window, GWL_STYLE) & WS_CAPTION);
    // The press that left full screen would otherwise close the window too as soon as the key
    // repeats.
    key(VK_ESCAPE, repeated);  // Esc still held: the framed window stays
    EXPECT_TRUE(IsWindow(window));
    key(VK_F11);
    key(VK_F11);
    EXPECT_FALSE(state.inFullScreen);
    EXPECT_TRUE(sameRect(windowRect(window), framedRect)) << text(windowRect(window));
    key(VK_ESCAPE);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(view.stops, 1);
    // The closed window has let go of the swarm, so a late message finds nothing to call.
    EXPECT_EQ(state.view, nullptr);
}

TEST_F(WatchWindow, OpenedFullScreenEscapeAlwaysCloses) {
    open();
    // Set by hand, together with the direct call below, to play a start in full screen. F11 still
    // finds the framed rectangle, but Esc now closes from full screen, where the test above only
    // returned to the frame.
    state.startedFullScreen = true;
    enterFullScreen(primaryMonitor());
    key(VK_F11);
    EXPECT_TRUE(sameRect(windowRect(window), framedRect)) << text(windowRect(window));
    key(VK_F11);
    EXPECT_TRUE(state.inFullScreen);
    key(VK_ESCAPE);
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(WatchWindow, QCloses) {
    open();
    // The virtual key code of a letter is its capital, so no character message is needed.
    key('Q');
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(view.stops, 1);
}

TEST_F(WatchWindow, F12AsksForANewPictureEachPress) {
    open();
    key(VK_F12);
    key(VK_F12, repeated);
    key(VK_F12);
    ASSERT_EQ(view.captures.size(), 2u);
    // Both presses usually fall within the same second, so the time alone cannot tell the names
    // apart.
    EXPECT_NE(view.captures[0], view.captures[1]);
    const std::wstring folder = picturesFolder() + L"\\Quillmoor ";
    for (const std::wstring& path : view.captures) {
        EXPECT_EQ(path.compare(0, folder.size(), folder), 0);
        EXPECT_EQ(path.substr(path.size() - 4), L".png");
    }
}

CaptureTime localTime() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
}

// A picture of this second already in the folder, left by an earlier run: F12
// takes the next free name instead of overwriting it. Tried again when the
// second changes between making the file and the key.
TEST_F(WatchWindow, F12KeepsAPictureOfTheSameSecondThatExists) {
    open();
    const std::wstring folder = picturesFolder();
    for (int attempt = 0; attempt < 10; ++attempt) {
        // A fresh namer has no memory of the names given in earlier attempts, so the file on disk
        // is the only reason left to skip number 1.
        state.captureNames = CaptureNamer{};
        view.captures.clear();
        const CaptureTime before = localTime();
        const std::wstring existing = captureFileName(folder, before, 1);
        const HANDLE file = CreateFileW(existing.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        CloseHandle(file);
        key(VK_F12);
        const CaptureTime after = localTime();
        // Deleted before any check can leave the test, so the pictures folder stays as it was.
        DeleteFileW(existing.c_str());
        // If the clock moved on, say from 12:00:59 to 12:01:00, the key may have used the later
        // second, where number 1 was free. Such an attempt proves nothing and is repeated.
        if (captureFileName(folder, after, 1) != existing) continue;
        ASSERT_EQ(view.captures.size(), 1u);
        EXPECT_EQ(view.captures[0], captureFileName(folder, before, 2));
        return;
    }
    FAIL() << "the second changed during every try";
}

// The keyboard state GetKeyState reads for this thread's messages.
void holdShift(bool down) {
    // The other keys are read first and written back unchanged. The high bit means held down. The
    // state stays with the thread, so each holdShift(true) needs its holdShift(false), or later
    // F12 presses would count as Shift+F12.
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_SHIFT] = down ? 0x80 : 0;
    SetKeyboardState(keys);
}

std::wstring titleOf(HWND window) {
    wchar_t title[400];
    GetWindowTextW(window, title, 400);
    return title;
}

TEST_F(WatchWindow, ShiftF12StartsAndEndsARecordingShownInTheTitle) {
    open();
    const std::wstring plain = watchTitle(variantLabel(0), false);
    holdShift(true);
    key(VK_F12);
    // If the repeat counted, it would end the recording at once and leave two entries.
    key(VK_F12, repeated);
    ASSERT_EQ(view.recordings.size(), 1u);
    const std::wstring folder = picturesFolder() + L"\\Quillmoor ";
    EXPECT_EQ(view.recordings[0].compare(0, folder.size(), folder), 0) << view.recordings[0].c_str();
    EXPECT_EQ(view.recordings[0].substr(view.recordings[0].size() - 4), L".gif");
    EXPECT_EQ(titleOf(window), plain + L" \u2014 recording");
    EXPECT_TRUE(view.captures.empty());
    key(VK_F12);
    holdShift(false);
    // The first entry is compared with itself, so what this checks is that exactly one "(end)"
    // followed it.
    EXPECT_EQ(view.recordings, (std::vector<std::wstring>{view.recordings[0], L"(end)"}));
    EXPECT_EQ(titleOf(window), plain);
    key(VK_F12);  // without Shift: a picture
    EXPECT_EQ(view.captures.size(), 1u);
    EXPECT_EQ(view.recordings.size(), 2u);
}

TEST_F(WatchWindow, EscapeOrTheSwarmItselfEndsARecording) {
    open();
    holdShift(true);
    key(VK_F12);
    key(VK_F11);
    holdShift(false);
    ASSERT_TRUE(state.inFullScreen);
    key(VK_ESCAPE);
    EXPECT_FALSE(state.inFullScreen);
    EXPECT_EQ(view.recordings.back(), L"(end)");
    EXPECT_EQ(titleOf(window), watchTitle(variantLabel(0), false));
    // A recording that ended by itself (its time limit, a failed write) is
    // announced by the render thread, and the title follows.
    holdShift(true);
    key(VK_F12);
    holdShift(false);
    EXPECT_NE(titleOf(window), watchTitle(variantLabel(0), false));
    // Changed behind the window's back, without endRecording, so no "(end)" is added. The window
    // learns of it only through the message below.
    view.records = false;
    SendMessageW(window, surfaceRecordingEndedMessage, 0, 0);
    EXPECT_EQ(titleOf(window), watchTitle(variantLabel(0), false));
}

// Pumps this thread's messages until the title is want, for at most 10 s.
bool titleBecomes(HWND window, const std::wstring& want) {
    const ULONGLONG end = GetTickCount64() + 10000;
    while (titleOf(window) != want && GetTickCount64() < end) {
        // Sleeps until a message arrives, but at most 50 ms, so the title and the deadline are
        // looked at regularly. The note in the title goes away by a timer, and timer messages
        // arrive only while the queue is being read.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    }
    return titleOf(window) == want;
}

// When the render thread says the picture is done, the title names it (or
// says it failed) and after a while returns to what it was.
TEST_F(WatchWindow, F12TellsInTheTitleWhetherThePictureWasSaved) {
    open();
    const std::wstring plain = watchTitle(variantLabel(0), false);
    key(VK_F12);
    ASSERT_EQ(view.captures.size(), 1u);
    const std::wstring file = view.captures[0].substr(view.captures[0].find_last_of(L'\\') + 1);
    // The first parameter tells the outcome: 1 for a saved picture, 0 further down for a failed
    // one.
    SendMessageW(window, surfaceCaptureEndedMessage, 1, 0);
    EXPECT_EQ(titleOf(window), plain + L" \u2014 saved " + file);
    const ULONGLONG shown = GetTickCount64();
    EXPECT_TRUE(titleBecomes(window, plain)) << titleOf(window).c_str();
    // Timing starts after the title was read, a little later than the note itself, and the tick
    // count moves in coarse steps; the 100 ms allow for both.
    EXPECT_GE(GetTickCount64() - shown, pictureNoteMs - 100);

    key(VK_F12);
    SendMessageW(window, surfaceCaptureEndedMessage, 0, 0);
    EXPECT_EQ(titleOf(window), plain + L" \u2014 picture not saved");
    // A recording started meanwhile keeps its part of the title.
    holdShift(true);
    key(VK_F12);
    holdShift(false);
    EXPECT_EQ(titleOf(window), plain + L" \u2014 recording \u2014 picture not saved");
    // Only the note expires; the recording part stays because the recording still runs.
    EXPECT_TRUE(titleBecomes(window, plain + L" \u2014 recording")) << titleOf(window).c_str();
}

TEST_F(WatchWindow, F12DoesNothingWithCaptureKeyOff) {
    open(false, false);
    key(VK_F12);
    EXPECT_TRUE(view.captures.empty());
}

TEST_F(WatchWindow, ClicksGrabAndReleaseTheWaspWhenMouseWaspIsOn) {
    open(true);
    // The -5 travels as the 16-bit value 65531 and must be read back as signed. A captured or
    // multi-monitor mouse can give such positions left of the client area.
    SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(-5, 7));  // signed halves
    SendMessageW(window, WM_MOUSEMOVE, 0, MAKELPARAM(30, 40));
    SendMessageW(window, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(31, 41));
    SendMessageW(window, WM_MOUSEMOVE, 0, MAKELPARAM(50, 60));
    // Three entries for four messages: the click grabs, the first move follows, the right click
    // releases, and the move after that is no longer passed on.
    ASSERT_EQ(view.mouse.size(), 3u);
    EXPECT_TRUE(view.mouse[0].active);
    EXPECT_EQ(view.mouse[0].x, -5);
    EXPECT_EQ(view.mouse[0].y, 7);
    EXPECT_TRUE(view.mouse[1].active);
    EXPECT_EQ(view.mouse[1].x, 30);
    EXPECT_FALSE(view.mouse[2].active);
}

TEST_F(WatchWindow, ClicksDoNothingWithMouseWaspOff) {
    open(false);
    SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 7));
    SendMessageW(window, WM_MOUSEMOVE, 0, MAKELPARAM(30, 40));
    EXPECT_TRUE(view.mouse.empty());
}

TEST_F(WatchWindow, CursorHidesInFullScreenUntilTheMouseMoves) {
    open();
    const LPARAM client = MAKELPARAM(HTCLIENT, WM_MOUSEMOVE);
    // Sent by hand, so the test need not wait for the timer to run out.
    SendMessageW(window, WM_TIMER, cursorTimerId, 0);
    EXPECT_FALSE(state.cursorHidden);  // framed: the cursor stays
    key(VK_F11);
    SendMessageW(window, WM_TIMER, cursorTimerId, 0);
    EXPECT_TRUE(state.cursorHidden);
    // TRUE tells Windows that the cursor has been dealt with; otherwise the default handling would
    // bring the arrow back.
    EXPECT_EQ(SendMessageW(window, WM_SETCURSOR, WPARAM(window), client), TRUE);
    SendMessageW(window, WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
    EXPECT_FALSE(state.cursorHidden);
    // Hidden once more, so that the check after Esc shows that leaving full screen brings the
    // cursor back without a mouse move.
    SendMessageW(window, WM_TIMER, cursorTimerId, 0);
    key(VK_ESCAPE);
    EXPECT_FALSE(state.cursorHidden);
}

TEST_F(WatchWindow, WithoutASwarmTheWindowIsBlackAndStillCloses) {
    for (const char* route : {"Esc", "Q", "Alt+F4"}) {
        SCOPED_TRACE(route);
        view = RecordingView{};
        // Set before open(), so that the first painting already finds a swarm that draws nothing.
        view.draws = false;
        open();
        // Something stale in the client area, then a repaint: the black class brush covers it.
        {
            HDC dc = GetDC(window);
            RECT client{};
            GetClientRect(window, &client);
            FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
            ReleaseDC(window, dc);
        }
        // Erases and paints before it returns, so the pixel read next is the repainted one. Black
        // there cannot be left over, as the area was just filled with white.
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        HDC dc = GetDC(window);
        EXPECT_EQ(GetPixel(dc, 20, 20), RGB(0, 0, 0));
        ReleaseDC(window, dc);
        if (route[0] == 'E') key(VK_ESCAPE);
        if (route[0] == 'Q') key('Q');
        // Windows turns Alt+F4 into this command, so sending it takes the same way out.
        if (route[0] == 'A') SendMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        EXPECT_FALSE(IsWindow(window));
        // Ends this round by hand so that the next opens a new window on a fresh state. After the
        // last round the fixture calls it again, which does no harm: the window is gone and the
        // queue is empty.
        TearDown();
        state = WatchState{};
    }
}

TEST(StartRenderThread, AThreadThatCannotBeMadeIsReportedNotThrown) {
    EXPECT_TRUE(startRenderThread([] {}, 0));
    // The function throws what the std::thread constructor throws when the system cannot make a
    // thread. It must come back as false, with no exception leaving the call.
    EXPECT_FALSE(startRenderThread(
        [] { throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again), "thread"); },
        0));
}

}  // namespace
}  // namespace quillmoor

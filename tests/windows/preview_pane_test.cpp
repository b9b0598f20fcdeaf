// The settings dialog's live preview in this process: when its swarm starts
// again, when it rests, what a failed surface leaves, and that restarts leave
// no threads or handles behind. Needs a display.
#include <windows.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "common/win_owners.h"
#include "dialog/config_dialog.h"
#include "dialog/control_ids.h"
#include "dialog/settings_pages.h"
#include "open_dialog.h"
#include "surface_window.h"

namespace quillmoor {
namespace {

using namespace std::chrono_literals;
using test::pumpUntil;

// The snapshot covers the threads of the whole system, hence the comparison by owner. A thread
// that is still ending counts too, so the checks below poll or compare maxima instead of trusting
// one reading.
int threadsOfThisProcess() {
    UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    THREADENTRY32 entry{};
    // Thread32First fails unless dwSize holds the structure's size, and the count would then be 0.
    entry.dwSize = sizeof entry;
    int count = 0;
    for (BOOL more = Thread32First(snapshot.get(), &entry); more; more = Thread32Next(snapshot.get(), &entry))
        if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++count;
    return count;
}

// One shown dialog whose pane has started its first swarm.
class PaneFixture : public test::OpenDialog {
public:
    explicit PaneFixture(const Settings& settings = Settings{}) : OpenDialog(settings) {
        if (!dialog || !state.preview) {
            // ASSERT macros do not compile in a constructor, so this only records the failure and
            // the test body runs on. Each test therefore asserts state.preview first, because
            // pane() dereferences it unchecked.
            ADD_FAILURE() << "no dialog or pane, error " << GetLastError();
            return;
        }
        EXPECT_FALSE(pane().running()) << "started before the dialog showed";
        EXPECT_TRUE(pumpUntil([&] { return pane().running(); }, 10s));
    }

    PreviewPane& pane() const { return *state.preview; }
};

// The restart count is the evidence throughout: the first swarm makes it 1, the colour list 2, the
// rested typing 3 and the out-of-range value 4. Edits that must not restart are checked against
// the number already reached.
TEST(PreviewPane, StartsAgainForEditsThatChangeThePictureOnly) {
    PaneFixture d;
    ASSERT_TRUE(d.state.preview);
    EXPECT_EQ(d.pane().restarts(), 1u);
    RECT picture{};
    GetClientRect(d.pane().window(), &picture);
    // Checks the 4:3 shape in whole numbers: 152x114 gives 456 on both sides. One pixel too many
    // or too few in the height shifts the difference by 4, which the slack just allows; 152x112
    // gives 448 against 456 and fails.
    EXPECT_LE(std::abs(picture.bottom * 4 - picture.right * 3), 4) << picture.right << "x" << picture.bottom;

    d.choose(IDC_COLOUR_PRESET, 2);
    EXPECT_EQ(d.pane().restarts(), 2u) << "a list restarts at once";
    d.click(IDC_PRESET_MONOCHROME);
    EXPECT_EQ(d.pane().restarts(), 2u) << "the preset already chosen changes nothing";
    d.choose(IDC_PROFILE, 3);
    d.click(IDC_LOGGING);
    EXPECT_EQ(d.pane().restarts(), 2u) << "the profile and the log do not change the picture";
    EXPECT_EQ(d.state.current.PerformanceProfile, 3) << "the pane does not change the current settings";

    // Keys in quick succession: one restart once they rest.
    d.type(IDC_BEES, L"2");
    d.type(IDC_BEES, L"25");
    d.type(IDC_BEES, L"250");
    EXPECT_EQ(d.pane().restarts(), 2u) << "typing restarts only once the keys rest";
    EXPECT_TRUE(pumpUntil([&] { return d.pane().restarts() == 3u; }, 10s));
    EXPECT_EQ(d.state.current.Bees, 250);

    // Beyond the range: the pane runs the adjusted value, the edit keeps what was typed.
    d.type(IDC_BEES, L"5000000");
    EXPECT_TRUE(pumpUntil([&] { return d.pane().restarts() == 4u; }, 10s));
    // The pane already runs 5000000 cut down to 1000000, so typing the limit itself leaves its
    // picture the same. The wait after it gives a delayed restart time to show; a count read at
    // once would prove nothing.
    d.type(IDC_BEES, L"1000000");
    test::pumpFor(600ms);
    EXPECT_EQ(d.pane().restarts(), 4u) << "a million bees already run";
    EXPECT_TRUE(d.pane().running());
}

// The pixels of the window's client area as it shows that are not black.
int litPixels(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = client.right;
    info.bmiHeader.biHeight = -client.bottom;
    info.bmiHeader.biPlanes = 1;
    // At 32 bits a row needs no padding, so the whole bitmap can be scanned below as one array of
    // width times height values.
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    uint32_t* pixels = nullptr;
    const HDC memory = CreateCompatibleDC(nullptr);
    const HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&pixels), nullptr, 0);
    const HGDIOBJ old = SelectObject(memory, bitmap);
    const HDC screen = GetDC(window);
    // Copies what the window shows now instead of asking it to paint, so a frozen last frame is
    // seen as well.
    BitBlt(memory, 0, 0, client.right, client.bottom, screen, 0, 0, SRCCOPY);
    ReleaseDC(window, screen);
    // The top byte of a BI_RGB pixel holds no colour, so it is masked off: 0xFF000000 counts as
    // black.
    const int lit = int(std::count_if(pixels, pixels + client.right * client.bottom,
                                      [](uint32_t p) { return (p & 0xFFFFFFu) != 0; }));
    // The old bitmap goes back first, since a bitmap still selected into a device context cannot
    // be deleted.
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    return lit;
}

TEST(PreviewPane, RestsWhileMinimisedOrUnderAModalWindow) {
    PaneFixture d;
    ASSERT_TRUE(d.state.preview);
    const int threadsRunning = threadsOfThisProcess();

    ShowWindow(d.dialog, SW_MINIMIZE);
    EXPECT_FALSE(d.pane().running());
    // running() must be false at once, but the render thread may take a moment to end, so its
    // going is awaited by count: with 9 threads while running, the wait is for 8.
    EXPECT_TRUE(pumpUntil([&] { return threadsOfThisProcess() == threadsRunning - 1; }, 10s))
        << "the render thread still runs while minimised";
    d.choose(IDC_COLOUR_PRESET, 1);
    // Gives a delayed restart time to happen; a check straight after the edit could pass too
    // early.
    test::pumpFor(100ms);
    EXPECT_FALSE(d.pane().running()) << "an edit while minimised starts nothing";
    ShowWindow(d.dialog, SW_RESTORE);
    EXPECT_TRUE(pumpUntil([&] { return d.pane().running(); }, 10s));

    // A message box or the colour chooser disables its owner while it is up.
    EXPECT_TRUE(pumpUntil([&] { return litPixels(d.pane().window()) > 0; }, 10s)) << "no swarm in the picture";
    EnableWindow(d.dialog, FALSE);
    EXPECT_FALSE(d.pane().running());
    // The wait for lit pixels above gives this one its meaning, as a picture that never drew would
    // be black too.
    EXPECT_TRUE(pumpUntil([&] { return litPixels(d.pane().window()) == 0; }, 10s))
        << "a resting picture shows a frozen frame, not black";
    EnableWindow(d.dialog, TRUE);
    EXPECT_TRUE(pumpUntil([&] { return d.pane().running(); }, 10s));
}

// After a DPI change the dialog has scaled its controls; the picture follows its frame.
TEST(PreviewPane, ThePictureFollowsItsFrameAfterADpiChange) {
    PaneFixture d;
    ASSERT_TRUE(d.state.preview);
    const HWND frame = GetDlgItem(d.dialog, IDC_PREVIEW_PANE);
    RECT r{};
    GetWindowRect(frame, &r);
    // Takes the place of the dialog's own scaling: the frame grows by half, for example from 200
    // to 300 wide, and only then is the pane told.
    SetWindowPos(frame, nullptr, 0, 0, (r.right - r.left) * 3 / 2, (r.bottom - r.top) * 3 / 2,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // SendMessageW returns after the window has handled the message, so the picture can be
    // measured straight away.
    SendMessageW(d.pane().window(), WM_DPICHANGED_AFTERPARENT, 0, 0);
    RECT frameRect{}, picture{};
    GetWindowRect(frame, &frameRect);
    GetWindowRect(d.pane().window(), &picture);
    const LONG width = picture.right - picture.left, height = picture.bottom - picture.top;
    // The bound lies below the frame's growth of 3/2 to leave room for fitting 4:3 inside it: from
    // an old frame width of 200 the frame becomes 300, and the picture has to be wider than 250.
    EXPECT_GT(width, (r.right - r.left) * 5 / 4) << "the picture kept its old width";
    EXPECT_LE(std::abs(height * 4 - width * 3), 4) << width << "x" << height;
    RECT inside{};
    // The intersection equals the picture only if no edge of the picture lies outside the frame.
    IntersectRect(&inside, &picture, &frameRect);
    EXPECT_TRUE(EqualRect(&inside, &picture)) << "the picture leaves its frame";
}

// A pixel of the window's client area as it shows, 0x00RRGGBB.
uint32_t shownPixel(HWND window, int x, int y) {
    const HDC dc = GetDC(window);
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(window, dc);
    // A COLORREF keeps red in its lowest byte, so the channels are put in the opposite order: pure
    // red arrives as 0x000000FF and leaves as 0x00FF0000.
    return (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
}

TEST(PreviewPane, ASurfaceThatCannotDrawLeavesPreviewUnavailable) {
    PaneFixture d;
    ASSERT_TRUE(d.state.preview);
    const HWND picture = d.pane().window();
    RECT normal{};
    GetClientRect(picture, &normal);
    // No presenter takes a picture beyond the largest client size.
    SetWindowPos(picture, nullptr, 0, 0, 20000, 15000, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The edit is what restarts the swarm, which now has to make its surface at the oversized
    // client area.
    d.choose(IDC_COLOUR_PRESET, 2);
    EXPECT_TRUE(pumpUntil([&] { return d.pane().unavailable(); }, 10s));
    EXPECT_FALSE(d.pane().running());

    SetWindowPos(picture, nullptr, 0, 0, normal.right, normal.bottom, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // RDW_UPDATENOW paints before the call returns, so the pixel reads below see the unavailable
    // picture and not older contents.
    RedrawWindow(picture, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_EQ(shownPixel(picture, 1, 1), 0u);
    int textPixels = 0;
    // Scans a band of 16 rows around the middle over the full width; at a height of 114 these are
    // rows 49 to 64.
    for (int x = 0; x < normal.right; ++x)
        for (int y = normal.bottom / 2 - 8; y < normal.bottom / 2 + 8; ++y) textPixels += shownPixel(picture, x, y) != 0;
    EXPECT_GT(textPixels, 20) << "no text in the middle of the black picture";

    // The dialog works on, and the next edit tries again.
    d.choose(IDC_COLOUR_PRESET, 1);
    EXPECT_TRUE(pumpUntil([&] { return d.pane().running(); }, 10s));
    EXPECT_FALSE(d.pane().unavailable());
}

// Judged over the cycles: a leak of one thread or handle per restart grows
// the later samples beyond the earlier ones.
TEST(PreviewPane, FiftyRestartsLeaveThreadsAndHandlesFlat) {
    // Both baselines are taken before the dialog exists, so the checks after the inner block cover
    // the dialog and its pane as well as the restarts.
    const int threadsBefore = threadsOfThisProcess();
    const int64_t handlesBefore = UniqueHandle::liveCount();
    {
        PaneFixture d;
        ASSERT_TRUE(d.state.preview);
        std::vector<int> threads;
        std::vector<int64_t> handles;
        for (int i = 0; i < 50; ++i) {
            // Each click has to restart the swarm at once, as running() is asserted before the
            // loop pumps. Fifty clicks on top of the first start give the 51 expected below.
            d.click(IDC_DRIFT);
            ASSERT_TRUE(d.pane().running());
            test::pumpFor(10ms);
            threads.push_back(threadsOfThisProcess());
            handles.push_back(UniqueHandle::liveCount());
        }
        EXPECT_EQ(d.pane().restarts(), 51u);
        // Peaks of ten samples are compared because an old render thread may still be ending when
        // one is taken. With one thread leaked per restart and a first sample of 12, the peaks
        // would be 21 and 61.
        const auto firstMax = *std::max_element(threads.begin(), threads.begin() + 10);
        const auto lastMax = *std::max_element(threads.end() - 10, threads.end());
        EXPECT_LE(lastMax, firstMax) << "threads grew over 50 restarts";
        // Handles get no such allowance: the least equals the greatest only if all 50 samples
        // agree.
        EXPECT_EQ(*std::min_element(handles.begin(), handles.end()), *std::max_element(handles.begin(), handles.end()))
            << "handles changed over 50 restarts";
    }
    // The dialog went with the block above, but its threads may end a little later, so the count
    // is polled back to the baseline.
    EXPECT_TRUE(pumpUntil([&] { return threadsOfThisProcess() == threadsBefore; }, 10s))
        << threadsOfThisProcess() << " threads after the dialog, " << threadsBefore << " before";
    EXPECT_EQ(UniqueHandle::liveCount(), handlesBefore);
}

}  // namespace
}  // namespace quillmoor

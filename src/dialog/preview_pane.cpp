#include "dialog/preview_pane.h"

#include "common/diagnostic_log.h"
#include "common/dpi_win.h"
#include "dialog/control_ids.h"
#include "dialog/preview_rules.h"
#include "engine/swarm.h"
#include "frontends/preview.h"
#include "frontends/start_surface.h"
#include "frontends/swarm_window.h"
#include "present/surface.h"

namespace quillmoor {

namespace {

// Posted to the picture window: the first start once the dialog shows, and
// the start after a rest (not from inside the message that ended the rest,
// which may come in the middle of the dialog's own work).
constexpr UINT startMessage = WM_APP + 30;
constexpr UINT_PTR typingTimerId = 1;
// The render thread gives up without telling the window; the window looks.
constexpr UINT_PTR failureTimerId = 2;
constexpr UINT failureCheckMs = 200;

// The picture fills the frame's width inside its margins, 4:3 in pixels.
RECT pictureRect(HWND dialog, HWND frame) {
    RECT area{};
    GetWindowRect(frame, &area);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&area), 2);
    RECT margins{6, 13, 0, 0};  // dialog units: the sides, and the caption's line
    MapDialogRect(dialog, &margins);
    const LONG width = (area.right - area.left) - 2 * margins.left;
    return {area.left + margins.left, area.top + margins.top, area.left + margins.left + width,
            area.top + margins.top + width * 3 / 4};
}

}  // namespace

PreviewPane::PreviewPane(HWND dialog, HWND frame, std::function<Settings()> values)
    : dialog_(dialog), frame_(frame), values_(std::move(values)) {
    if (frame && registerSwarmWindowClass(previewWindowClass, windowProcedure)) {
        const RECT r = pictureRect(dialog, frame);
        window_ = CreateWindowExW(0, previewWindowClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, r.left, r.top,
                                  r.right - r.left, r.bottom - r.top, dialog,
                                  reinterpret_cast<HMENU>(INT_PTR(IDC_PREVIEW_PICTURE)), GetModuleHandleW(nullptr),
                                  nullptr);
    }
    if (!window_) {
        logLine(L"config: preview unavailable: no window (error %lu)", GetLastError());
        return;
    }
    SetWindowLongPtrW(window_, GWLP_USERDATA, LONG_PTR(this));
    // New children go to the bottom, under the frame, which would paint over it.
    SetWindowPos(window_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    PostMessageW(window_, startMessage, 0, 0);
}

PreviewPane::~PreviewPane() {
    stop();
    if (window_) SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
}

void PreviewPane::follow(bool typing) {
    if (!window_ || !started_) return;
    if (typing) {
        SetTimer(window_, typingTimerId, previewTypingDelayMs, nullptr);  // a later key moves it on
        return;
    }
    KillTimer(window_, typingTimerId);
    restartIfChanged();
}

void PreviewPane::setMinimised(bool minimised) {
    if (minimised == minimised_) return;
    minimised_ = minimised;
    if (minimised) stop();
    else if (window_) PostMessageW(window_, startMessage, 0, 0);
}

void PreviewPane::setBlocked(bool blocked) {
    if (blocked == blocked_) return;
    blocked_ = blocked;
    if (blocked) stop();
    else if (window_) PostMessageW(window_, startMessage, 0, 0);
}

void PreviewPane::begin() {
    if (!started_) {
        // The dialog paints first; the scheduler's calibration comes after.
        UpdateWindow(dialog_);
        run_ = createScheduler(previewSettings(values_()));  // on the Low Power profile
        started_ = true;
    }
    if (!surface_) restart();
}

void PreviewPane::restartIfChanged() {
    if (resting()) return;
    if ((surface_ || unavailable_) && !previewNeedsRestart(shown_, values_())) return;
    restart();
}

void PreviewPane::restart() {
    stop();
    if (resting() || !window_) return;
    shown_ = previewSettings(values_());
    unavailable_ = false;
    ++restarts_;
    logLine(L"config: preview restart %u", restarts_);
    surface_ = std::make_unique<Surface>(window_, SurfaceKind::PreviewSurface, shown_,
                                         surfaceSeed(0, shown_.RandomSeed, shown_.Seed), run_.scheduler.get(), 0);
    if (!startSurface(*surface_, 0)) {
        surface_.reset();
        unavailable_ = true;
        InvalidateRect(window_, nullptr, FALSE);
        return;
    }
    SetTimer(window_, failureTimerId, failureCheckMs, nullptr);
}

void PreviewPane::stop() {
    if (!surface_) return;
    KillTimer(window_, failureTimerId);
    surface_.reset();  // joins the render thread
    logLine(L"config: preview stopped");
    InvalidateRect(window_, nullptr, FALSE);  // black while it rests, not a frozen frame
}

void PreviewPane::checkFailure() {
    if (!surface_ || !surface_->failed()) return;
    stop();
    unavailable_ = true;
    logLine(L"config: preview unavailable: no presenter could draw into the pane");
}

// Black while no swarm draws; the render thread draws the rest.
void PreviewPane::paint() {
    PAINTSTRUCT ps;
    const HDC dc = BeginPaint(window_, &ps);
    if (!surface_) {
        RECT client{};
        GetClientRect(window_, &client);
        FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        if (unavailable_) {
            const HGDIOBJ oldFont = SelectObject(dc, HGDIOBJ(SendMessageW(dialog_, WM_GETFONT, 0, 0)));
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, RGB(0xC0, 0xC0, 0xC0));
            DrawTextW(dc, L"Preview unavailable", -1, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
            SelectObject(dc, oldFont);
        }
    }
    EndPaint(window_, &ps);
}

LRESULT PreviewPane::onMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case startMessage:
            begin();
            return 0;
        case WM_SIZE:
            if (surface_) surface_->setClientSize(LOWORD(lParam), HIWORD(lParam), windowDpi(window_));
            return 0;
        case WM_PAINT:
            paint();
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_DPICHANGED_AFTERPARENT: {  // the frame has its new size: 4:3 again
            const RECT r = pictureRect(dialog_, frame_);
            SetWindowPos(window_, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        case WM_TIMER:
            if (wParam == typingTimerId) {
                KillTimer(window_, typingTimerId);
                restartIfChanged();
            } else if (wParam == failureTimerId) {
                checkFailure();
            }
            return 0;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

LRESULT CALLBACK PreviewPane::windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* pane = reinterpret_cast<PreviewPane*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    return pane ? pane->onMessage(message, wParam, lParam) : DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace quillmoor

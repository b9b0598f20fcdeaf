/*
 * Owns the watch window's procedure and its full-screen switching. Messages reach the caller's
 * WatchState through one file-wide pointer, set by createWatchWindow and cleared by
 * releaseWatchState, so one watch window can be served at a time. Keys become commands through
 * watchKeyCommand, and sizes, mouse positions, pictures and recordings go on to the state's view,
 * which may be null. The surface reports finished pictures and recordings back as window messages,
 * which refresh the title. Destroying the window asks the view to stop, drops it and ends the
 * message loop.
 */
#include "frontends/watch_window.h"

#include <windowsx.h>

#include "common/dpi_win.h"
#include "common/folders.h"
#include "frontends/swarm_window.h"
#include "present/surface.h"

namespace quillmoor {

namespace {

// Not owned: the state belongs to the caller, who must call releaseWatchState before it goes away.
WatchState* watch = nullptr;

constexpr UINT cursorHideMs = 2000;

// A folder of that name counts as existing too.
bool fileExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

CaptureTime localCaptureTime() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
}

void capture(WatchState& state) {
    const std::wstring path = state.captureNames.next(picturesFolder(), localCaptureTime(), fileExists);
    if (!state.view) return;
    // Kept because surfaceCaptureEndedMessage is handled later and the title then takes the file
    // name from here.
    state.requestedPicture = path;
    state.view->requestCapture(path);
}

void showTitle(const WatchState& state, HWND window) {
    const WatchTitleNotes notes{state.view && state.view->recording(), state.pictureNote, state.requestedPicture};
    SetWindowTextW(window, watchTitle(variantLabel(state.settings.Variant), state.settings.MouseWasp, notes).c_str());
}

// For a while the title says whether the picture was written.
void showPictureNote(WatchState& state, HWND window, PictureNote note) {
    // Setting a running timer again restarts it, so a second picture's note gets its full two
    // seconds. Windows timers repeat, so the None case has to kill this one.
    state.pictureNote = note;
    if (note != PictureNote::None) SetTimer(window, pictureNoteTimerId, pictureNoteMs, nullptr);
    else KillTimer(window, pictureNoteTimerId);
    showTitle(state, window);
}

void toggleRecording(WatchState& state, HWND window) {
    if (!state.view) return;
    // The namer works with ".png" names, so the check looks for the ".gif" that would really be
    // written. Recordings have a namer of their own and do not use up the copy numbers of
    // pictures.
    const auto animationExists = [](const std::wstring& picture) { return fileExists(animationFileName(picture)); };
    const std::wstring picture = state.recordingNames.next(picturesFolder(), localCaptureTime(), animationExists);
    state.view->toggleRecording(animationFileName(picture));
    showTitle(state, window);
}

// Takes the DPI as a parameter because WM_DPICHANGED carries the new value in its message.
void publishClientSize(WatchState& state, HWND window, uint32_t dpi) {
    if (!state.view) return;
    RECT client{};
    GetClientRect(window, &client);
    state.view->setClientSize(client.right, client.bottom, dpi);
}

LRESULT onKeyDown(WatchState& state, HWND window, WPARAM key, LPARAM flags) {
    const WatchKeyState keyState{state.inFullScreen, state.startedFullScreen, state.settings.CaptureKey,
                                 GetKeyState(VK_SHIFT) < 0};
    // Esc ends a recording whatever else it does.
    if (key == VK_ESCAPE && state.view && state.view->recording()) {
        state.view->endRecording();
        showTitle(state, window);
    }
    switch (watchKeyCommand(uint32_t(key), int64_t(flags), keyState)) {
        case WatchCommand::EnterFullScreen:
            toggleFullScreen(true);
            break;
        case WatchCommand::LeaveFullScreen:
            toggleFullScreen(false);
            break;
        case WatchCommand::Close:
            DestroyWindow(window);
            break;
        case WatchCommand::Capture:
            capture(state);
            break;
        case WatchCommand::Record:
            toggleRecording(state, window);
            break;
        case WatchCommand::None:
            break;
    }
    return 0;
}

LRESULT CALLBACK watchWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null after releaseWatchState, while the wait for the render thread may still dispatch
    // messages.
    if (!watch) return DefWindowProcW(window, message, wParam, lParam);
    WatchState& state = *watch;
    switch (message) {
        case WM_SIZE:
            // A minimized window reports a size of 0 x 0; skipping it leaves the surface at its
            // last real size.
            if (wParam != SIZE_MINIMIZED && state.view)
                state.view->setClientSize(LOWORD(lParam), HIWORD(lParam), windowDpi(window));
            return 0;
        case WM_DPICHANGED:
            if (!state.inFullScreen) {
                // Windows suggests this rectangle for the new DPI.
                const RECT& r = *reinterpret_cast<const RECT*>(lParam);
                SetWindowPos(window, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                             SWP_NOACTIVATE | SWP_NOZORDER);
            }
            // In full screen the window keeps the monitor's rectangle and only the DPI changes.
            publishClientSize(state, window, HIWORD(wParam));
            return 0;
        case WM_PAINT:
            if (state.view && state.view->drawing()) {
                // Without this the area would stay invalid and WM_PAINT would come again and
                // again.
                ValidateRect(window, nullptr);  // the render thread draws
            } else {
                PAINTSTRUCT paint;  // no swarm: erased with the class's black brush
                BeginPaint(window, &paint);
                EndPaint(window, &paint);
            }
            return 0;
        case WM_ERASEBKGND:
            // Claims the background is erased, so no black flashes between the render thread's
            // frames.
            if (state.view && state.view->drawing()) return 1;
            break;
        case WM_SETCURSOR:
            // Passed on to the default handling, this message would bring the class's arrow back.
            // Outside the client area that is wanted.
            if (state.cursorHidden && LOWORD(lParam) == HTCLIENT) {
                SetCursor(nullptr);
                return TRUE;
            }
            break;
        case WM_KEYDOWN:
            return onKeyDown(state, window, wParam, lParam);
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
            if (state.settings.MouseWasp) {
                // One click grabs and the next releases; the release also sends a position, with
                // active false.
                state.mouseGrabbed = !state.mouseGrabbed;
                if (state.view)
                    state.view->setMousePosition(state.mouseGrabbed, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            }
            return 0;
        case WM_MOUSEMOVE:
            if (state.mouseGrabbed && state.view)
                state.view->setMousePosition(true, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            if (state.inFullScreen) {
                if (state.cursorHidden) {
                    state.cursorHidden = false;
                    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
                }
                // Each move restarts the countdown, so the pointer hides only after two seconds
                // without one.
                SetTimer(window, cursorTimerId, cursorHideMs, nullptr);
            }
            return 0;
        case WM_POWERBROADCAST:
            if (wParam == PBT_APMPOWERSTATUSCHANGE && state.scheduler) followPowerStatus(*state.scheduler, L"watch");
            return TRUE;
        case WM_TIMER:
            if (wParam == powerTimerId) {
                if (state.scheduler) followPowerStatus(*state.scheduler, L"watch");
                return 0;
            }
            // KillTimer does not remove a WM_TIMER already queued, so one may still arrive after
            // full screen was left; the check keeps it from hiding the pointer.
            if (wParam == cursorTimerId && state.inFullScreen) {
                state.cursorHidden = true;
                SetCursor(nullptr);
                KillTimer(window, cursorTimerId);
            }
            if (wParam == pictureNoteTimerId) showPictureNote(state, window, PictureNote::None);
            return 0;
        case surfaceRecordingEndedMessage:
            showTitle(state, window);
            return 0;
        case surfaceCaptureEndedMessage:
            showPictureNote(state, window, wParam ? PictureNote::Saved : PictureNote::NotSaved);
            return 0;
        case WM_DESTROY:
            // The render thread is waited for after the message loop, with a limit.
            if (state.view) {
                state.view->requestStop();
                // Later messages, including those sent during the rest of the destruction, now
                // find no view.
                state.view = nullptr;
            }
            PostQuitMessage(0);
            return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

HWND createWatchWindow(WatchState& state, const PixelRect& rect) {
    // Set first, because CreateWindowExW sends messages to the procedure before it returns. During
    // those state.window is not yet assigned, so handlers use their window argument.
    watch = &state;
    if (!registerSwarmWindowClass(watchClassName, watchWindowProcedure)) return nullptr;
    const std::wstring title = watchTitle(variantLabel(state.settings.Variant), state.settings.MouseWasp);
    state.window = CreateWindowExW(0, watchClassName, title.c_str(), WS_OVERLAPPEDWINDOW, rect.left, rect.top,
                                   rect.width(), rect.height(), nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    return state.window;
}

void releaseWatchState() { watch = nullptr; }

void enterFullScreen(const RECT& monitor) {
    if (!watch) return;
    WatchState& state = *watch;
    // GetWindowPlacement needs the length filled in. The saved placement is what
    // toggleFullScreen(false) restores.
    state.savedPlacement.length = sizeof state.savedPlacement;
    GetWindowPlacement(state.window, &state.savedPlacement);
    SetWindowLongPtrW(state.window, GWL_STYLE, WS_POPUP | WS_VISIBLE);
    // SWP_FRAMECHANGED makes the new style without a frame take effect.
    SetWindowPos(state.window, HWND_TOP, monitor.left, monitor.top, monitor.right - monitor.left,
                 monitor.bottom - monitor.top, SWP_SHOWWINDOW | SWP_FRAMECHANGED);
    SetTimer(state.window, cursorTimerId, cursorHideMs, nullptr);
    state.inFullScreen = true;
}

void toggleFullScreen(bool on) {
    // Entering twice would overwrite the saved framed placement with the full-screen one.
    if (!watch || on == watch->inFullScreen) return;
    WatchState& state = *watch;
    if (on) {
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        // Picks the monitor the window is on now, which may not be the one it opened on.
        GetMonitorInfoW(MonitorFromWindow(state.window, MONITOR_DEFAULTTONEAREST), &monitor);
        enterFullScreen(monitor.rcMonitor);
        return;
    }
    SetWindowLongPtrW(state.window, GWL_STYLE, WS_VISIBLE | WS_OVERLAPPEDWINDOW);
    SetWindowPlacement(state.window, &state.savedPlacement);
    // Moves and resizes nothing; it only has the restored frame recalculated.
    SetWindowPos(state.window, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
    KillTimer(state.window, cursorTimerId);
    // Otherwise WM_SETCURSOR would keep the pointer hidden in the framed window, where mouse moves
    // do not bring it back.
    state.cursorHidden = false;
    state.inFullScreen = false;
}

}  // namespace quillmoor

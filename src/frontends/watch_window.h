#pragma once
// The watch window: framed or borderless full screen, F11, Esc, Q, F12 and
// Shift+F12, the mouse-driven wasp and the hidden cursor. Its swarm is reached through
// WatchView, so the window can be driven without a render thread.
#include <windows.h>

#include <cstdint>
#include <string>

#include "frontends/watch_rules.h"
#include "sched/create_scheduler.h"
#include "settings/settings.h"

namespace quillmoor {

// What the window tells its swarm: the surface in the program, a recorder in tests.
class WatchView {
public:
    virtual ~WatchView() = default;
    virtual void setClientSize(int32_t width, int32_t height, uint32_t dpi) = 0;
    virtual void setMousePosition(bool active, int32_t x, int32_t y) = 0;
    virtual void requestCapture(const std::wstring& path) = 0;
    // Starts an animation into path, or ends the one under way; true when it now records.
    virtual bool toggleRecording(const std::wstring& path) = 0;
    virtual void endRecording() = 0;
    virtual bool recording() const = 0;
    // False once the swarm gave up; the window then shows its black background.
    virtual bool drawing() const = 0;
    // Asks the render thread to stop, as the window goes; never waits for it.
    virtual void requestStop() = 0;
};

inline constexpr wchar_t watchClassName[] = L"QuillmoorWatch";
inline constexpr UINT_PTR cursorTimerId = 2;
inline constexpr UINT_PTR powerTimerId = 3;
inline constexpr UINT_PTR pictureNoteTimerId = 4;

// The one watch window of the process; the window procedure reaches it through
// the pointer that createWatchWindow publishes.
struct WatchState {
    Settings settings;
    WatchView* view = nullptr;  // null until the swarm exists: WM_SIZE arrives inside CreateWindowExW
    const SchedulerRun* scheduler = nullptr;  // told of the power source: every powerCheckMs and on WM_POWERBROADCAST
    HWND window = nullptr;
    bool inFullScreen = false;
    bool startedFullScreen = false;
    WINDOWPLACEMENT savedPlacement{};  // the framed placement to return to
    bool mouseGrabbed = false;
    bool cursorHidden = false;  // full screen, 2 s without movement
    CaptureNamer captureNames;
    CaptureNamer recordingNames;
    std::wstring requestedPicture;  // the last F12's file
    PictureNote pictureNote = PictureNote::None;
};

// Publishes the state, registers the class and creates the hidden framed
// window at rect with the watch title; null when that fails.
HWND createWatchWindow(WatchState& state, const PixelRect& rect);
// Withdraws the published state (after the message loop).
void releaseWatchState();

// Borderless over the given monitor rectangle, the framed placement saved.
void enterFullScreen(const RECT& monitor);
// On: full screen over the monitor nearest to the window; off: the saved placement.
void toggleFullScreen(bool on);

}  // namespace quillmoor

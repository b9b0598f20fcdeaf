#pragma once
// One swarm in one window: a render thread that owns the engine, the presenter
// and the tick pacing. The UI thread talks to it only through the operations
// below (atomics, two small locked strings and the wake event).
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "layout/display_layout.h"
#include "settings/settings.h"

namespace quillmoor {

class Scheduler;

// Posted to the surface's window when a recording ended by itself (its time
// limit, a resize, a failed write); WM_APP + 20.
inline constexpr uint32_t surfaceRecordingEndedMessage = 0x8000 + 20;
// Posted to the surface's window when the picture it asked for is done:
// wParam 1 when it was written, 0 when not; WM_APP + 21.
inline constexpr uint32_t surfaceCaptureEndedMessage = 0x8000 + 21;
// Posted to a window of a world that no presenter draws any more, for it to
// paint itself black; WM_APP + 22.
inline constexpr uint32_t surfaceWindowAbandonedMessage = 0x8000 + 22;

enum class SurfaceKind : int32_t { SaverSurface = 0, PreviewSurface = 1, WatchSurface = 2, BenchmarkSurface = 3 };

// One window onto a world that several windows show.
struct SpanWindow {
    void* window = nullptr;  // an HWND
    DisplayLayout layout;    // the window's view of the world
};

class Surface {
public:
    // window is an HWND. Does not start the thread.
    Surface(void* window, SurfaceKind kind, const Settings& settings, uint32_t seed, const Scheduler* scheduler,
            int32_t index);
    // One swarm across these windows (at least one), a saver's.
    Surface(const std::vector<SpanWindow>& windows, const Settings& settings, uint32_t seed,
            const Scheduler* scheduler, int32_t index);
    // Requests a stop and joins the render thread without a time limit.
    ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    // Throws std::system_error when the thread cannot be created.
    void start();
    // Returns at once; the thread leaves at its next check.
    void requestStop();
    // The render thread's HANDLE (null before start), for bounded waits on several surfaces.
    void* threadHandle() const;

    void setClientSize(int32_t width, int32_t height, uint32_t dpi);
    void setMousePosition(bool active, int32_t x, int32_t y);
    // Paces the running swarm at hz ticks/s from the next frame on.
    void setTickRate(int32_t hz);
    void requestCapture(const std::wstring& path);
    // Starts an animation into path, or ends the one under way: true when it now records.
    bool toggleRecording(const std::wstring& path);
    void endRecording();
    bool recording() const;

    std::wstring presenterName() const;
    bool failed() const;
    uint64_t framesPresented() const;
    // Ticks run since start, however many windows show them.
    uint64_t ticksRun() const;
    double presentMsAverage() const;
    double gpuMs() const;

    struct State;  // everything shared with the render thread

private:
    std::unique_ptr<State> state_;
};

}  // namespace quillmoor

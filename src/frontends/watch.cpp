/*
 * Runs the watch window from loading the settings to the end of its render thread. The window is
 * created first, because the surface draws into it; SurfaceView then links the two, and the window
 * procedure reaches the surface only through WatchState's view pointer. The size is handed over
 * before the thread starts. After the message loop the pointers are cleared first, and only then
 * is the thread waited for, since that wait still dispatches messages.
 */
#include "frontends/watch.h"

#include <windows.h>

#include <array>
#include <vector>

#include "common/diagnostic_log.h"
#include "common/dpi_win.h"
#include "engine/swarm.h"
#include "frontends/start_surface.h"
#include "frontends/thread_wait.h"
#include "frontends/watch_window.h"
#include "present/monitors_win.h"
#include "present/surface.h"
#include "sched/create_scheduler.h"
#include "settings/settings_store.h"

namespace quillmoor {

namespace {

// The watch window's swarm: the surface and whether its thread runs.
class SurfaceView : public WatchView {
public:
    explicit SurfaceView(Surface& surface) : surface_(surface) {}
    void setClientSize(int32_t width, int32_t height, uint32_t dpi) override {
        surface_.setClientSize(width, height, dpi);
    }
    void setMousePosition(bool active, int32_t x, int32_t y) override { surface_.setMousePosition(active, x, y); }
    void requestCapture(const std::wstring& path) override { surface_.requestCapture(path); }
    bool toggleRecording(const std::wstring& path) override { return surface_.toggleRecording(path); }
    void endRecording() override { surface_.endRecording(); }
    bool recording() const override { return surface_.recording(); }
    // False until start has succeeded and after the surface fails; the window procedure then
    // paints black itself.
    bool drawing() const override { return started_ && !surface_.failed(); }
    void requestStop() override { surface_.requestStop(); }
    void start() { started_ = startSurface(surface_, 0); }

private:
    Surface& surface_;
    bool started_ = false;
};

constexpr RenderThreadsOwner watchThreads{L"watch", 0};

PixelRect pixelRect(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

// The command line's or the selected monitor, else the one under the pointer.
MONITORINFO chooseMonitor(const WatchOptions& options, const Settings& settings) {
    const std::vector<MonitorInfo> monitors = enumerateMonitors();
    HMONITOR monitor = nullptr;
    if (const auto index = watchMonitorIndex(options.monitor, settings, monitors.size())) {
        monitor = static_cast<HMONITOR>(monitors[*index].handle);
    } else {
        // Stays (0, 0) if the position cannot be read, which is a point on the primary monitor.
        POINT pointer{};
        GetCursorPos(&pointer);
        monitor = MonitorFromPoint(pointer, MONITOR_DEFAULTTOPRIMARY);
    }
    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfoW(monitor, &info);
    return info;
}

}  // namespace

int runWatch(const WatchOptions& options) {
    WatchState state;
    state.settings = loadSettings(options.pending);
    startLog(state.settings.DiagnosticLogging);
    const SchedulerRun run = createScheduler(state.settings);
    state.scheduler = &run;

    const MONITORINFO monitor = chooseMonitor(options, state.settings);
    const HWND window = createWatchWindow(state, framedWatchRect(pixelRect(monitor.rcWork)));
    if (!window) {
        // createWatchWindow stores the address of the local state before it can fail, so it must
        // be cleared here too.
        releaseWatchState();
        return 1;
    }

    // Declared after run, so it is destroyed before the scheduler whose pointer it receives.
    Surface surface(window, SurfaceKind::WatchSurface, state.settings,
                    surfaceSeed(0, state.settings.RandomSeed, state.settings.Seed), run.scheduler.get(), 0);
    SurfaceView view(surface);
    // Set before the window is shown, so the WM_SIZE messages that showing causes already reach
    // the surface.
    state.view = &view;
    if (options.fullScreen) {
        state.startedFullScreen = true;
        enterFullScreen(monitor.rcMonitor);
    } else {
        ShowWindow(window, SW_SHOWNORMAL);
    }
    RECT client{};
    GetClientRect(window, &client);
    surface.setClientSize(client.right, client.bottom, windowDpi(window));
    view.start();
    SetTimer(window, powerTimerId, powerCheckMs, nullptr);
    SetForegroundWindow(window);

    MSG message{};
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // WM_DESTROY has normally cleared this already; here it also covers a loop that ended because
    // GetMessageW returned -1.
    state.view = nullptr;
    releaseWatchState();
    stopRenderThreads(std::array{&surface}, watchThreads);
    return message.message == WM_QUIT ? int(message.wParam) : 0;
}

}  // namespace quillmoor

/*
 * Shows a live swarm in a child of another window until either window is gone. runPreview checks
 * the parent, creates the child and starts a Surface whose render thread does the drawing, while
 * this thread only pumps messages. The parent handle and surface pointer at namespace scope are
 * how the window procedure reaches runPreview's state. Destroying the child posts the quit that
 * ends the loop, and only then is the render thread stopped.
 */
#include "frontends/preview.h"

#include <windows.h>

#include <array>

#include "common/diagnostic_log.h"
#include "common/dpi_win.h"
#include "engine/swarm.h"
#include "frontends/start_surface.h"
#include "frontends/swarm_window.h"
#include "frontends/thread_wait.h"
#include "present/surface.h"
#include "sched/create_scheduler.h"
#include "settings/settings_store.h"

namespace quillmoor {

namespace {

constexpr UINT_PTR parentCheckTimerId = 3;
constexpr DWORD parentCheckMs = 500;
// Nobody should see a preview that does not go away with its settings page.
constexpr RenderThreadsOwner previewThreads{L"preview", 0};

HWND previewParent = nullptr;
// Null until runPreview has built its local Surface and again once the loop ends, so a WM_SIZE
// sent while CreateWindowExW is still running is skipped.
Surface* previewSurface = nullptr;

LRESULT CALLBACK previewWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SIZE:
            if (previewSurface) previewSurface->setClientSize(LOWORD(lParam), HIWORD(lParam), windowDpi(window));
            return 0;
        case WM_PAINT:
            // Without validation the update region would stay dirty and Windows would keep
            // generating WM_PAINT.
            ValidateRect(window, nullptr);  // the render thread draws
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_TIMER:
            if (wParam == parentCheckTimerId && !IsWindow(previewParent)) DestroyWindow(window);
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// The message loop, also testing the parent after every wake and at least
// every half second: when the parent's process dies, its window goes but this
// window's timers stop firing.
int runMessageLoop(HWND window) {
    for (;;) {
        // MWMO_INPUTAVAILABLE also wakes for input that was already seen but is still queued,
        // which would otherwise wait for newer input or the 500 ms timeout.
        MsgWaitForMultipleObjectsEx(0, nullptr, parentCheckMs, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        // The second test covers a window that has already gone with its parent. Otherwise
        // WM_DESTROY posts the quit, which the drain below picks up in the same pass.
        if (!IsWindow(previewParent) && IsWindow(window)) DestroyWindow(window);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) return int(message.wParam);
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

}  // namespace

int runPreview(const PreviewOptions& options) {
    const HWND parent = reinterpret_cast<HWND>(uintptr_t(options.parentWindow));
    if (!IsWindow(parent)) return 1;
    previewParent = parent;

    Settings settings = loadSettings(false);
    startLog(settings.DiagnosticLogging);
    settings.PerformanceProfile = 1;  // Low Power, whatever is stored
    const SchedulerRun run = createScheduler(settings);

    RECT client{};
    if (!registerSwarmWindowClass(previewWindowClass, previewWindowProcedure) || !GetClientRect(parent, &client))
        return 1;
    const HWND window = CreateWindowExW(0, previewWindowClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0,
                                        client.right, client.bottom, parent, nullptr, GetModuleHandleW(nullptr),
                                        nullptr);
    if (!window) return 1;
    logLine(L"preview: parent %p, %ldx%ld", static_cast<void*>(parent), long(client.right), long(client.bottom));

    Surface surface(window, SurfaceKind::PreviewSurface, settings, surfaceSeed(0, settings.RandomSeed, settings.Seed),
                    run.scheduler.get(), 0);
    previewSurface = &surface;
    startSurface(surface, 0);
    SetTimer(window, parentCheckTimerId, parentCheckMs, nullptr);

    runMessageLoop(window);

    previewSurface = nullptr;
    stopRenderThreads(std::array{&surface}, previewThreads);
    return 0;
}

}  // namespace quillmoor

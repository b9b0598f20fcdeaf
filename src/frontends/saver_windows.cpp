#include "frontends/saver_windows.h"

#include <wtsapi32.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "common/diagnostic_log.h"
#include "common/system_library_win.h"
#include "common/win_owners.h"
#include "engine/swarm.h"
#include "frontends/saver_input.h"
#include "frontends/start_surface.h"
#include "frontends/swarm_window.h"
#include "frontends/thread_wait.h"
#include "present/monitors_win.h"
#include "sched/create_scheduler.h"
#include "settings/settings_store.h"

namespace quillmoor {

namespace {

constexpr wchar_t saverClassName[] = L"QuillmoorSaver";
constexpr UINT rebuildMessage = WM_APP + 1;
constexpr UINT_PTR settleTimerId = 1;
constexpr UINT settleMs = 500;
constexpr RenderThreadsOwner saverThreads{L"saver", 0, rebuildMessage};
// A saver nobody touches gets no messages, so this wakes the loop to notice
// that every surface has failed.
constexpr UINT failureCheckMs = 1000;

struct SaverWindow {
    HWND window = nullptr;
    std::unique_ptr<MonitorSurface> surface;  // null on a black monitor and on all but the first of a world's
    bool drawn = false;                       // a render thread draws it
};

// The windows built together, in monitor order. The session registration
// belongs to this set: it was made on its first window and goes with it.
struct SaverWindowSet {
    std::vector<SaverWindow> windows;
    bool sessionRegistered = false;
};

struct SaverState {
    Settings settings;
    SchedulerRun scheduler;
    MonitorSurfaceMaker makeSurface;
    SpanSurfaceMaker makeSpanSurface;
    SaverWindowSet current;
    SaverInputState input;
    bool closing = false;
};

// Set before the first window exists, cleared after the last is destroyed.
SaverState* saver = nullptr;

CursorPoint cursorPosition() {
    POINT p{};
    GetCursorPos(&p);
    return {p.x, p.y};
}

void closeSaver(const wchar_t* reason) {
    if (!saver || saver->closing) return;
    saver->closing = true;
    logLine(L"saver: closing (%s)", reason);
    PostQuitMessage(0);
}

// Closes the saver when the close rule says this input ends it.
void applyCloseRule(SaverInput kind, CursorPoint cursor = {}, uint32_t sessionCode = 0) {
    if (!saver) return;
    const SaverInputEvent event{kind, GetTickCount64(), cursor, sessionCode};
    if (const wchar_t* reason = saverCloseReason(event, saver->input)) closeSaver(reason);
}

CursorPoint messagePoint(HWND window, LPARAM lParam) {
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    return mouseMessagePoint(uint64_t(lParam), {origin.x, origin.y});
}

// Session notifications from WTSAPI32, which is not one of the DLLs Windows
// always takes from its own folder: loaded from there instead of imported.
bool registerSessionNotification(HWND window) {
    using RegisterFn = BOOL(WINAPI*)(HWND, DWORD);
    static const auto registerWindow = systemFunction<RegisterFn>(L"wtsapi32.dll", "WTSRegisterSessionNotification");
    return registerWindow && registerWindow(window, NOTIFY_FOR_THIS_SESSION) != FALSE;
}

void unregisterSessionNotification(HWND window) {
    using UnregisterFn = BOOL(WINAPI*)(HWND);
    static const auto unregister = systemFunction<UnregisterFn>(L"wtsapi32.dll", "WTSUnRegisterSessionNotification");
    if (unregister) unregister(window);
}

bool hasSurface(HWND window) {
    if (!saver) return false;
    const auto& windows = saver->current.windows;
    return std::any_of(windows.begin(), windows.end(),
                       [window](const SaverWindow& w) { return w.window == window && w.drawn; });
}

void markUndrawn(HWND window) {
    if (!saver) return;
    for (SaverWindow& w : saver->current.windows)
        if (w.window == window) w.drawn = false;
}

void paintWindow(HWND window) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    // The render thread draws a window with a surface; everything else stays black.
    if (dc && !hasSurface(window)) FillRect(dc, &paint.rcPaint, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EndPaint(window, &paint);
}

bool isSwallowedCommand(WPARAM command) {
    switch (command & 0xFFF0) {  // the low four bits are the system's own
        case SC_NEXTWINDOW:
        case SC_PREVWINDOW:
        case SC_KEYMENU:
        case SC_TASKLIST:
        case SC_SCREENSAVE:
            return true;
        default:
            return false;
    }
}

LRESULT CALLBACK saverWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT:
            paintWindow(window);
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_SETCURSOR:
            SetCursor(nullptr);
            return 1;
        case WM_CLOSE:
            closeSaver(L"WM_CLOSE");
            return 0;
        case WM_ACTIVATEAPP:
            if (!wParam) applyCloseRule(SaverInput::Deactivation);
            return 0;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            logLine(L"saver: key message 0x%04X vk 0x%02X lParam 0x%08X", message, unsigned(wParam), uint32_t(lParam));
            applyCloseRule(SaverInput::Key);
            return 0;
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
        case WM_XBUTTONDOWN:
        case WM_MOUSEWHEEL:
        case WM_MOUSEHWHEEL:
            applyCloseRule(SaverInput::MouseButton);
            return 0;
        case WM_MOUSEMOVE:
            if (saver && saver->input.rebuilding) break;
            applyCloseRule(SaverInput::MouseMove, messagePoint(window, lParam));
            return 0;
        case WM_WTSSESSION_CHANGE:
            applyCloseRule(SaverInput::SessionChange, {}, uint32_t(wParam));
            return 0;
        case WM_SYSCOMMAND:
            if (isSwallowedCommand(wParam)) return 0;
            break;
        case surfaceWindowAbandonedMessage:
            // The world's presenter for this window is gone: black from now on.
            markUndrawn(window);
            InvalidateRect(window, nullptr, FALSE);
            return 0;
        case WM_DISPLAYCHANGE:
            // Every top-level window hears of one change: one settle timer, on
            // the current first window, however many windows were told.
            if (saver && !saver->current.windows.empty())
                SetTimer(saver->current.windows.front().window, settleTimerId, settleMs, nullptr);
            return 0;
        case WM_POWERBROADCAST:
            if (wParam == PBT_APMPOWERSTATUSCHANGE && saver) followPowerStatus(saver->scheduler, L"saver");
            return TRUE;
        case WM_TIMER:
            if (wParam != settleTimerId) break;
            KillTimer(window, settleTimerId);
            if (saver && !saver->closing) PostThreadMessageW(GetCurrentThreadId(), rebuildMessage, 0, 0);
            return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// A started surface, or null when its render thread could not be made: the
// monitor then stays black.
std::unique_ptr<MonitorSurface> startMonitorSurface(const SaverState& state, HWND window, int32_t index) {
    std::unique_ptr<MonitorSurface> surface =
        state.makeSurface(window, state.settings, surfaceSeed(index, state.settings.RandomSeed, state.settings.Seed),
                          state.scheduler.scheduler.get(), index);
    if (!startRenderThread([&surface] { surface->start(); }, index)) return nullptr;
    return surface;
}

// MonitorMode 3's world, or nothing for the other modes and when the
// desktop is too large for one (the monitors then get a swarm each).
std::optional<SpanWorld> saverSpanWorld(const SaverState& state, const std::vector<MonitorInfo>& all) {
    if (state.settings.MonitorMode != spanMonitorMode || !state.makeSpanSurface || all.empty()) return std::nullopt;
    std::optional<SpanWorld> world = spanWorldOf(all, state.settings);
    if (!world) logLine(L"saver: the desktop is too large for one swarm across the monitors; a swarm on each instead");
    return world;
}

// One surface draws every window of the world; the first window holds it.
void startSpanSurface(const SaverState& state, const SpanWorld& world, SaverWindowSet& set,
                      const std::vector<SpanWindow>& views) {
    logLine(L"saver: one swarm across %d monitors: world %dx%d at scale %d (bounding box %d,%d-%d,%d)",
            int(views.size()), world.width, world.height, world.scale, world.bounds.left, world.bounds.top,
            world.bounds.right, world.bounds.bottom);
    if (views.empty()) return;
    std::unique_ptr<MonitorSurface> surface =
        state.makeSpanSurface(views, state.settings, surfaceSeed(0, state.settings.RandomSeed, state.settings.Seed),
                              state.scheduler.scheduler.get(), 0);
    const bool started = startRenderThread([&surface] { surface->start(); }, 0);
    for (SaverWindow& w : set.windows) w.drawn = started;
    if (started) set.windows.front().surface = std::move(surface);
}

SaverWindowSet buildSaverWindows(const SaverState& state) {
    SaverWindowSet set;
    const std::vector<MonitorInfo> all = enumerateMonitors();
    const std::vector<MonitorInfo> chosen = selectMonitors(state.settings, all);
    const std::optional<SpanWorld> world = saverSpanWorld(state, all);
    std::vector<SpanWindow> views;
    int32_t animatedCount = 0;
    for (size_t i = 0; i < all.size(); ++i) {
        const MonitorInfo& monitor = all[i];
        const bool animated = std::any_of(chosen.begin(), chosen.end(),
                                          [&monitor](const MonitorInfo& m) { return m.handle == monitor.handle; });
        HWND window = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, saverClassName, L"Quillmoor",
                                      WS_POPUP | WS_VISIBLE, monitor.rect.left, monitor.rect.top, monitor.width(),
                                      monitor.height(), nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        if (!window) continue;
        SaverWindow entry{window, nullptr, false};
        if (world) {
            views.push_back({window, world->parts[i].layout});
        } else if (animated) {
            entry.surface = startMonitorSurface(state, window, animatedCount++);
            entry.drawn = entry.surface != nullptr;
        }
        set.windows.push_back(std::move(entry));
        logLine(L"saver: monitor %s %dx%d at %d,%d %s", describeMonitor(monitor).c_str(), monitor.width(),
                monitor.height(), monitor.rect.left, monitor.rect.top, animated ? L"animated" : L"black");
    }
    if (world) startSpanSurface(state, *world, set, views);
    if (!set.windows.empty()) {
        HWND first = set.windows.front().window;
        SetForegroundWindow(first);
        SetFocus(first);
        set.sessionRegistered = registerSessionNotification(first);
    }
    return set;
}

void teardownSaverWindows(SaverWindowSet set) {
    // The desktop comes back first; stopping the render threads takes longer.
    for (const SaverWindow& w : set.windows) ShowWindow(w.window, SW_HIDE);
    std::vector<MonitorSurface*> surfaces;
    for (const SaverWindow& w : set.windows) surfaces.push_back(w.surface.get());
    const ThreadWaitResult waited = stopRenderThreads(surfaces, saverThreads);
    // What the main loop must still see.
    if (waited.keptMessage) PostThreadMessageW(GetCurrentThreadId(), rebuildMessage, 0, 0);
    if (waited.quitCode) PostQuitMessage(*waited.quitCode);

    for (SaverWindow& w : set.windows) w.surface.reset();
    if (set.sessionRegistered) unregisterSessionNotification(set.windows.front().window);
    for (const SaverWindow& w : set.windows) DestroyWindow(w.window);
}

void restartInputRule(SaverState& state) {
    state.input.referenceCursor = cursorPosition();
    state.input.startTick = GetTickCount64();
}

void rebuildSaverWindows(SaverState& state) {
    logLine(L"saver: display configuration changed; rebuilding windows");
    state.input.rebuilding = true;
    SaverWindowSet old = std::exchange(state.current, {});
    // The new surfaces start before the old ones stop: the screen is never empty.
    state.current = buildSaverWindows(state);
    teardownSaverWindows(std::move(old));
    restartInputRule(state);
    state.input.rebuilding = false;
    if (state.current.windows.empty()) closeSaver(L"no monitor");
}

bool everySurfaceFailed(const SaverWindowSet& set) {
    bool any = false;
    for (const SaverWindow& w : set.windows) {
        if (!w.surface) continue;
        if (!w.surface->failed()) return false;
        any = true;
    }
    return any;
}

}  // namespace

int runSaverWith(const SaverOptions& options, const MonitorSurfaceMaker& makeSurface,
                 const SpanSurfaceMaker& makeSpanSurface) {
    SetLastError(ERROR_SUCCESS);
    UniqueHandle mutex(CreateMutexW(nullptr, TRUE, L"Local\\Quillmoor.Saver"));
    if (GetLastError() == ERROR_ALREADY_EXISTS) return 0;  // a saver already runs in this session

    SaverState state;
    state.settings = loadSettings(options.pending);
    startLog(state.settings.DiagnosticLogging);
    logLine(L"saver: start, %s", describeSettings(state.settings).c_str());
    state.scheduler = createScheduler(state.settings);
    state.makeSurface = makeSurface;
    state.makeSpanSurface = makeSpanSurface;
    registerSwarmWindowClass(saverClassName, saverWindowProc);
    saver = &state;
    restartInputRule(state);

    int exitCode = 0;
    state.current = buildSaverWindows(state);
    if (state.current.windows.empty()) {
        // Nothing could ever close a saver without a window, and it would
        // keep the mutex from every later start.
        logLine(L"saver: no window could be created");
        exitCode = 1;
    } else {
        ShowCursor(FALSE);
        const UINT_PTR failureCheck = SetTimer(nullptr, 0, failureCheckMs, nullptr);
        const UINT_PTR powerCheck = SetTimer(nullptr, 0, powerCheckMs, nullptr);
        MSG message;
        BOOL got;
        while ((got = GetMessageW(&message, nullptr, 0, 0)) > 0) {
            if (!message.hwnd && message.message == rebuildMessage) {
                if (!state.closing) rebuildSaverWindows(state);
                continue;
            }
            if (!message.hwnd && message.message == WM_TIMER && message.wParam == powerCheck) {
                followPowerStatus(state.scheduler, L"saver");
                continue;
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
            if (everySurfaceFailed(state.current)) closeSaver(L"all surfaces failed");
        }
        if (got == 0) exitCode = int(message.wParam);
        KillTimer(nullptr, powerCheck);
        KillTimer(nullptr, failureCheck);
        state.closing = true;  // also after a quit from outside: no rebuild from here on
        ShowCursor(TRUE);
        teardownSaverWindows(std::exchange(state.current, {}));
    }
    saver = nullptr;
    ReleaseMutex(mutex.get());
    logLine(L"saver: exit");
    return exitCode;
}

}  // namespace quillmoor

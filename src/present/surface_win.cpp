/*
 * Runs a surface's render loop on a Windows thread and supplies the clock, waits, presenters and
 * window messages it asks for. The constructors fill in the configuration and the first size,
 * start() creates the thread, threadMain runs the loop, and the destructor requests a stop and
 * joins. That join is what lets the thread use State through a plain pointer. The UI side speaks
 * through the channel; the loop answers through the channel and by posted messages.
 */
#include "present/surface.h"

#include <windows.h>
#include <objbase.h>
#include <process.h>

#include <algorithm>
#include <string>
#include <system_error>

#include "common/diagnostic_log.h"
#include "common/dpi_win.h"
#include "common/error_output.h"
#include "common/platform.h"
#include "common/staged_file_win.h"
#include "common/win_owners.h"
#include "present/frame_png.h"
#include "present/render_loop.h"
#include "sched/power_plan.h"
#include "sched/scheduler.h"

namespace quillmoor {

namespace {

// Newer than the MinGW headers.
constexpr DWORD createWaitableTimerHighResolution = 0x2;
struct ThreadPowerThrottlingState {
    ULONG version;
    ULONG controlMask;
    ULONG stateMask;
};
static_assert(sizeof(ThreadPowerThrottlingState) == 12);
constexpr ULONG throttlingVersion = 1;
constexpr ULONG throttleExecutionSpeed = 1;

// The real clock, waits and presenters of a render thread.
class Win32RenderPlatform final : public RenderPlatform {
public:
    Win32RenderPlatform(HANDLE wakeEvent, HANDLE pacingTimer, const RenderConfig& config)
        : wakeEvent_(wakeEvent), pacingTimer_(pacingTimer), config_(config) {}

    int64_t now() override { return platform::performanceCounter(); }
    int64_t frequency() override { return platform::performanceFrequency(); }

    bool armTimer(int64_t due100ns) override {
        if (!pacingTimer_) return false;
        LARGE_INTEGER due;
        due.QuadPart = -due100ns;  // negative: relative to now
        // The period of 0 makes the timer fire once, so each timed sleep needs arming again. A
        // wait of 2.5 ms is a due100ns of 25000.
        return SetWaitableTimerEx(pacingTimer_, &due, 0, nullptr, nullptr, nullptr, 0) != FALSE;
    }
    void waitTimerOrWake() override {
        const HANDLE handles[2] = {wakeEvent_, pacingTimer_};
        // Either handle ends the sleep. There is no time limit, so call this only after armTimer
        // returned true.
        WaitForMultipleObjects(2, handles, FALSE, INFINITE);
    }
    void waitWake(int64_t ms) override {
        // The ceiling is INFINITE - 1 because INFINITE itself would mean no limit at all; a
        // negative ms becomes 0, a check without sleeping.
        WaitForSingleObject(wakeEvent_, DWORD(std::clamp<int64_t>(ms, 0, INFINITE - 1)));
    }

    std::unique_ptr<Presenter> makePresenter(PresenterKind kind, ExpandFn expand) override {
        return kind == PresenterKind::D3D11 ? createD3D11Presenter() : createGdiPresenter(expand);
    }
    uint32_t writeCapture(const Engine& engine, const std::wstring& path, ExpandFn expand) override {
        // The reason is read straight after the failed write; another system call put in between
        // could replace it.
        return writeFramePng(engine, path, expand) ? ERROR_SUCCESS : GetLastError();
    }
    std::unique_ptr<StagedSink> openRecording(const std::wstring& path) override {
        return std::make_unique<StagedFile>(path);
    }
    void recordingEnded() override {
        // Posted, not sent: the UI thread may be blocked in ~Surface joining this thread, and a
        // send would then wait for ever.
        PostMessageW(static_cast<HWND>(config_.window), surfaceRecordingEndedMessage, 0, 0);
    }
    void captureEnded(bool written) override {
        PostMessageW(static_cast<HWND>(config_.window), surfaceCaptureEndedMessage, written, 0);
    }
    void reportFileFailure(const wchar_t* subsystem, const std::wstring& path, uint32_t code) override {
        // Qualified, since the plain name would find this member and call itself without end.
        quillmoor::reportFileFailure(subsystem, path, code);
    }
    void windowAbandoned(WindowHandle window) override {
        PostMessageW(static_cast<HWND>(window), surfaceWindowAbandonedMessage, 0, 0);
    }
    // The line goes in as an argument, not as the format, so a percent sign in it stays plain
    // text.
    void log(const std::wstring& line) override { logLine(L"%s", line.c_str()); }

private:
    HANDLE wakeEvent_;
    HANDLE pacingTimer_;
    const RenderConfig& config_;  // the window, filled in before the thread starts
};

// A system that does not know the high-resolution flag refuses the first call, hence the ordinary
// timer as second choice. The result can still be null, which armTimer turns into false.
UniqueHandle createPacingTimer() {
    UniqueHandle timer(CreateWaitableTimerExW(nullptr, nullptr, createWaitableTimerHighResolution, TIMER_ALL_ACCESS));
    if (!timer) timer.reset(CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS));
    return timer;
}

// Low Power lets the system run the thread slowly; anything else asks for full speed.
void applyPowerThrottling(bool lowPower) {
    // The control mask is set in both cases, so a cleared state bit is an explicit request for
    // full speed and not a return to the system's own choice.
    ThreadPowerThrottlingState state{throttlingVersion, throttleExecutionSpeed, lowPower ? throttleExecutionSpeed : 0};
    SetThreadInformation(GetCurrentThread(), ThreadPowerThrottling, &state, sizeof(state));
}

}  // namespace

struct Surface::State {
    RenderConfig config;
    SurfaceChannel channel;
    // Manual reset, and nothing here resets it: once requestStop has set it, every later wait on
    // it returns at once, so a stop cannot be slept through.
    UniqueHandle wakeEvent{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    UniqueHandle pacingTimer = createPacingTimer();
    // Keeps the raw handles and a reference to config, so it must be declared after them, and
    // State must stay at one address.
    Win32RenderPlatform platform{wakeEvent.get(), pacingTimer.get(), config};
    UniqueHandle thread;

    static unsigned __stdcall threadMain(void* argument) {
        State& state = *static_cast<State*>(argument);
        platform::setCurrentThreadName(("Quillmoor render " + std::to_string(state.config.index)).c_str());
        const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        // As planned when the thread starts: Low Power, or Automatic on battery.
        const Scheduler* scheduler = state.config.scheduler;
        applyPowerThrottling((scheduler ? scheduler->planningProfile() : state.config.settings.PerformanceProfile) ==
                             lowPowerProfile);
        runRenderLoop(state.config, state.channel, state.platform);
        // An S_FALSE (already initialised) counts as success and needs its CoUninitialize too; a
        // failed call must not be balanced.
        if (SUCCEEDED(com)) CoUninitialize();
        return 0;
    }
};

Surface::Surface(void* window, SurfaceKind kind, const Settings& settings, uint32_t seed, const Scheduler* scheduler,
                 int32_t index)
    : state_(std::make_unique<State>()) {
    RenderConfig& config = state_->config;
    config.window = window;
    config.kind = kind;
    config.settings = settings;
    config.seed = seed;
    // Only the pointer is kept, and the render thread reads through it: the scheduler must live
    // until the thread is joined.
    config.scheduler = scheduler;
    config.index = index;
    const HWND hwnd = static_cast<HWND>(window);
    RECT client{};
    GetClientRect(hwnd, &client);
    const UINT dpi = windowDpi(hwnd);
    state_->channel.storeClientSize(client.right - client.left, client.bottom - client.top, dpi ? dpi : 96);
}

Surface::Surface(const std::vector<SpanWindow>& windows, const Settings& settings, uint32_t seed,
                 const Scheduler* scheduler, int32_t index)
    : state_(std::make_unique<State>()) {
    RenderConfig& config = state_->config;
    config.window = windows.front().window;
    config.kind = SurfaceKind::SaverSurface;
    config.settings = settings;
    config.seed = seed;
    config.scheduler = scheduler;
    config.index = index;
    config.span = windows;
    const DisplayLayout& world = windows.front().layout;
    state_->channel.storeClientSize(world.logicalWidth, world.logicalHeight, 96);
}

Surface::~Surface() {
    if (!state_->thread) return;
    requestStop();
    WaitForSingleObject(state_->thread.get(), INFINITE);
}

void Surface::start() {
    if (state_->thread) return;
    // Without its wake event the thread could neither sleep nor be stopped.
    if (!state_->wakeEvent) {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                "surface wake event");
    }
    const uintptr_t thread = _beginthreadex(nullptr, 0, &State::threadMain, state_.get(), 0, nullptr);
    if (!thread) {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                "surface render thread");
    }
    // The new thread may be running before this assignment, so threadMain must not rely on the
    // field.
    state_->thread.reset(reinterpret_cast<HANDLE>(thread));
}

void Surface::requestStop() {
    if (!state_->thread) return;
    // Flag before event: a thread woken by the event must find the flag set. Before start()
    // neither is touched, and the request is not remembered.
    state_->channel.requestStop();
    SetEvent(state_->wakeEvent.get());
}

void* Surface::threadHandle() const { return state_->thread.get(); }

// From here to endRecording the calls leave word in the channel without signalling the wake event,
// so they do not cut a sleep short.
void Surface::setClientSize(int32_t width, int32_t height, uint32_t dpi) {
    state_->channel.setClientSize(width, height, dpi);
}
void Surface::setMousePosition(bool active, int32_t x, int32_t y) { state_->channel.setMousePosition(active, x, y); }
void Surface::setTickRate(int32_t hz) { state_->channel.setTickRate(hz); }
void Surface::requestCapture(const std::wstring& path) { state_->channel.requestCapture(path); }
bool Surface::toggleRecording(const std::wstring& path) { return state_->channel.toggleRecording(path); }
void Surface::endRecording() { state_->channel.endRecording(); }
bool Surface::recording() const { return state_->channel.recording(); }

std::wstring Surface::presenterName() const { return state_->channel.presenterName(); }
bool Surface::failed() const { return state_->channel.failed(); }
uint64_t Surface::framesPresented() const { return state_->channel.framesPresented(); }
uint64_t Surface::ticksRun() const { return state_->channel.ticksRun(); }
double Surface::presentMsAverage() const { return state_->channel.presentMsAverage(); }
double Surface::gpuMs() const { return state_->channel.gpuMs(); }

}  // namespace quillmoor

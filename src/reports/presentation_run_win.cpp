// The presentation half of the benchmark report on the real display: a
// topmost window over the first monitor that never takes the activation,
// owned and pumped by the producing thread, and one real surface per row.
#include <windows.h>

#include <atomic>
#include <memory>

#include "present/monitors_win.h"
#include "present/surface.h"
#include "reports/presentation_benchmark.h"
#include "reports/process_meters.h"
#include "sched/create_scheduler.h"
#include "sched/worker_pool.h"

namespace quillmoor {

namespace {

// Set by a click on the benchmark window; ends the waits and the rows.
std::atomic<bool> benchmarkAborted{false};

LRESULT CALLBACK benchmarkWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        // Nothing is drawn here, but the window must be marked valid: Windows would otherwise go
        // on producing WM_PAINT and the inner loop of pumpWait would never run dry.
        case WM_PAINT:
            ValidateRect(window, nullptr);
            return 0;
        // Claims the background as erased, so that the class's black brush is not painted over the
        // frames on show.
        case WM_ERASEBKGND:
            return 1;
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
            benchmarkAborted.exchange(true);
            return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Waits the given seconds, or less once a click aborted, dispatching this
// thread's messages every 5 ms meanwhile.
void pumpWait(double seconds) {
    // Whole milliseconds, so 0.5 becomes 500. The tick count moves in steps and the wait can run
    // over, which is why measureRow reads the clock itself rather than relying on the time asked
    // for.
    const ULONGLONG end = GetTickCount64() + ULONGLONG(seconds * 1000.0);
    while (GetTickCount64() < end && !benchmarkAborted.load()) {
        MSG message;
        // Empties the queue before sleeping; a click handled here sets the flag that the outer
        // loop tests next.
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        // Sleeping rather than spinning keeps the wait itself from adding much to the processor
        // time being measured.
        Sleep(5);
    }
}

// The window's class, registered once per process.
const wchar_t* benchmarkWindowClass() {
    // The outcome is kept for the life of the process: after a failed registration each later call
    // returns null too, and the section reports that no window could be made.
    static const bool registered = [] {
        const HINSTANCE instance = GetModuleHandleW(nullptr);
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
        windowClass.lpfnWndProc = benchmarkWindowProc;
        windowClass.hInstance = instance;
        windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(100));
        windowClass.hIconSm = windowClass.hIcon;
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        windowClass.lpszClassName = L"QuillmoorBench";
        return RegisterClassExW(&windowClass) != 0;
    }();
    return registered ? L"QuillmoorBench" : nullptr;
}

struct RowPlan {
    int32_t backend;
    int32_t bees;
    bool stress;
};
// Listed in pairs, the two back ends with the same bees and pacing, so that neighbouring table
// rows can be compared.
constexpr RowPlan rowPlans[] = {{1, 100, false}, {2, 100, false}, {1, 100, true},
                                {2, 100, true},  {1, 10000, true}, {2, 10000, true}};

// Measures one row with a scheduler and surface of its own, so that none of these objects carries
// over from the row before. A click cuts the waits short, yet a row is still returned, with its
// rates taken over the time that really passed.
PresentationRow measureRow(HWND window, const RowPlan& plan, double seconds) {
    Settings settings;
    settings.Backend = plan.backend;
    settings.Bees = plan.bees;
    settings.RandomSeed = false;
    // These two settings make up the pacing that formatPresentation explains in its text, so a
    // change here needs one there.
    settings.VSync = !plan.stress;
    settings.TickRateHz = plan.stress ? 1000 : 60;
    SchedulerRun run = createScheduler(settings);
    PresentationReadings readings;
    readings.bees = plan.bees;
    readings.stress = plan.stress;
    {
        // The surface is given a plain pointer to the scheduler. The enclosing block ends the
        // surface's life before the scheduler and then the pool are released below.
        Surface surface(window, SurfaceKind::BenchmarkSurface, settings, 1, run.scheduler.get(), 0);
        surface.start();
        // Half a second of running before the first reading keeps the start-up out of the figures.
        pumpWait(0.5);
        readings.framesBefore = surface.framesPresented();
        readings.cpuSecondsBefore = processCpuSeconds();
        // The clock is read last before the wait and first after it, so that the elapsed time
        // spans the wait and not the other readings.
        readings.millisecondsBefore = GetTickCount64();
        pumpWait(seconds);
        readings.millisecondsAfter = GetTickCount64();
        readings.framesAfter = surface.framesPresented();
        readings.cpuSecondsAfter = processCpuSeconds();
        // These come from the running surface and so must be read before the block ends. The name
        // is also taken from there, not from the plan's number.
        readings.presentMs = surface.presentMsAverage();
        readings.gpuMs = surface.gpuMs();
        readings.backend = surface.presenterName();
    }
    run.scheduler.reset();
    run.pool.reset();
    return presentationRow(readings);
}

PresentationResults measurePresentation(bool quick, const BenchmarkProgress& progress) {
    PresentationResults results;
    const std::vector<MonitorInfo> monitors = enumerateMonitors();
    if (monitors.empty()) {
        results.outcome = PresentationResults::Outcome::NoMonitor;
        return results;
    }
    const MonitorInfo& first = monitors.front();
    const wchar_t* windowClass = benchmarkWindowClass();
    // A missing class skips the creation, so both failures end in the same NoWindow outcome.
    const HWND window = windowClass ? CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST,
                                                      windowClass, L"Quillmoor benchmark", WS_POPUP, first.rect.left,
                                                      first.rect.top, first.width(), first.height(), nullptr,
                                                      nullptr, GetModuleHandleW(nullptr), nullptr)
                                    : nullptr;
    if (!window) {
        results.outcome = PresentationResults::Outcome::NoWindow;
        return results;
    }
    ShowWindow(window, SW_SHOWNOACTIVATE);
    results.monitor = describeMonitor(first);
    results.secondsPerRow = quick ? 1 : 3;
    // Clears a click left from an earlier run in this process, which would otherwise end this one
    // before its first row.
    benchmarkAborted.exchange(false);
    // The window goes with the section, also when a row throws.
    const std::unique_ptr<HWND__, decltype(&DestroyWindow)> owner(window, &DestroyWindow);
    for (const RowPlan& plan : rowPlans) {
        // Tested only before a row starts. A click during the second row keeps that row,
        // shortened, and drops the other four; a click during the last row leaves aborted false,
        // as no row is missing.
        if (benchmarkAborted.load()) {
            results.aborted = true;
            break;
        }
        results.rows.push_back(measureRow(window, plan, double(results.secondsPerRow)));
        progress.stepStatus(L"Presentation: " + results.rows.back().backend + L" " + std::to_wstring(plan.bees) +
                            L" bees done");
    }
    return results;
}

}  // namespace

// Works on the calling thread and returns once the section is added. Without a monitor or a window
// a section is added all the same, saying so.
void runPresentationBenchmark(bool quick, BenchmarkProgress& progress) {
    progress.addSection(formatPresentation(measurePresentation(quick, progress)));
}

}  // namespace quillmoor

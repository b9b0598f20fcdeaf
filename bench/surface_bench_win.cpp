// One surface on a 1920 x 1080 pop-up window per back end: the CPU it costs at
// the default settings and at one tick a second, the presents it makes on the
// timer and at 1000 ticks a second, and how long starting and stopping take.
// Prints one Markdown table row per back end.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include "common/diagnostic_log.h"
#include "common/platform.h"
#include "present/surface.h"
#include "sched/create_scheduler.h"
#include "surface_window.h"

using namespace quillmoor;
using namespace std::chrono_literals;

namespace {

constexpr int width = 1920, height = 1080;
constexpr auto measured = 10s;
constexpr auto settle = 500ms;

double seconds(const FILETIME& kernel, const FILETIME& user) {
    auto value = [](const FILETIME& t) { return double((uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime) * 1e-7; };
    return value(kernel) + value(user);
}

double processCpu() {
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    return seconds(kernel, user);
}

double threadCpu(HANDLE thread) {
    FILETIME created, exited, kernel, user;
    GetThreadTimes(thread, &created, &exited, &kernel, &user);
    return seconds(kernel, user);
}

double nowMs() { return double(platform::performanceCounter()) * 1000.0 / double(platform::performanceFrequency()); }

struct Run {
    double startMs = 0, stopMs = 0;
    double processShare = 0, threadShare = 0;  // percent of one logical processor
    uint64_t frames = 0;
    double framesPerSecond = 0;
    double presentMs = 0;  // the surface's moving average
    bool ok = true;
};

// Starts a surface, lets it settle, measures it for a while and stops it.
Run measure(HWND window, const Settings& settings, const Scheduler* scheduler) {
    Run run;
    Surface surface(window, SurfaceKind::BenchmarkSurface, settings, 1, scheduler, 0);
    const double started = nowMs();
    surface.start();
    run.ok = test::pumpUntil([&] { return surface.framesPresented() > 0; }, 20s);
    run.startMs = nowMs() - started;
    test::pumpFor(settle);

    const HANDLE thread = static_cast<HANDLE>(surface.threadHandle());
    const uint64_t f0 = surface.framesPresented();
    const double p0 = processCpu(), r0 = threadCpu(thread), t0 = nowMs();
    test::pumpFor(measured);
    const double elapsed = (nowMs() - t0) / 1000.0;
    run.frames = surface.framesPresented() - f0;
    run.framesPerSecond = double(run.frames) / elapsed;
    run.processShare = (processCpu() - p0) / elapsed * 100.0;
    run.threadShare = (threadCpu(thread) - r0) / elapsed * 100.0;
    run.presentMs = surface.presentMsAverage();
    run.ok = run.ok && !surface.failed();

    const double stopping = nowMs();
    surface.requestStop();
    WaitForSingleObject(thread, INFINITE);
    run.stopMs = nowMs() - stopping;
    return run;
}

}  // namespace

int main() {
    startLog(false);
    test::SurfaceWindow window(0, 0, width, height);
    if (!window.handle()) return 1;
    bool ok = true;
    for (int32_t backend : {2, 1}) {
        Settings settings;
        settings.Backend = backend;
        settings.RandomSeed = false;
        const SchedulerRun scheduler = createScheduler(settings);

        const Run standard = measure(window.handle(), settings, scheduler.scheduler.get());
        Settings idle = settings;
        idle.TickRateHz = 1;
        const Run slow = measure(window.handle(), idle, scheduler.scheduler.get());
        Settings timer = settings;
        timer.VSync = false;
        const Run paced = measure(window.handle(), timer, scheduler.scheduler.get());
        Settings stress = timer;
        stress.TickRateHz = 1000;
        const Run fast = measure(window.handle(), stress, scheduler.scheduler.get());

        ok = ok && standard.ok && slow.ok && paced.ok && fast.ok;
        std::printf("%s,%.2f,%.2f,%.3f,%.3f,%.3f,%llu,%.0f,%.3f,%.0f,%.1f\n", backend == 2 ? "GDI" : "Direct3D 11",
                    standard.processShare, standard.threadShare, standard.presentMs, slow.processShare,
                    slow.threadShare, static_cast<unsigned long long>(paced.frames), fast.framesPerSecond,
                    fast.presentMs, standard.startMs, standard.stopMs);
        std::fflush(stdout);
    }
    return ok ? 0 : 1;
}

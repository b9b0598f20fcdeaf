// One swarm across 1920 x 1080 monitors side by side (MonitorMode 3) against
// a swarm on each (mode 0), on GDI. The same surfaces run three phases: at 60
// ticks a second from a fresh start, when the bees are still spread over the
// whole world from their random start (the process CPU of the first seconds);
// then at 1000 a second without vertical sync until the swarm has closed in
// (the ticks per second the render threads sustain); then at 60 a second
// again, as a running saver spends its minutes and hours (the process CPU
// that counts). The variants run interleaved, round after round, so that the
// others' load on the machine falls on all of them alike. Prints one CSV row
// per case: monitors, bees, mode, ticks/s (median of the rounds; for mode 0
// the slowest surface's), CPU % of one logical processor closed in, and in
// the first seconds (medians).
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "common/diagnostic_log.h"
#include "common/platform.h"
#include "layout/span_world.h"
#include "present/surface.h"
#include "sched/create_scheduler.h"
#include "surface_window.h"

using namespace quillmoor;
using namespace std::chrono_literals;

namespace {

constexpr int width = 1920, height = 1080;
constexpr int rounds = 3;
constexpr auto settle = 500ms;
// The first seconds last only so long; the closed-in state is measured three
// times longer, since Wine's process times advance in 10 ms steps and a
// small swarm's CPU is a few of those steps a second.
constexpr auto firstSecondsMeasured = 3s;
constexpr auto closedInMeasured = 9s;
// The engine benchmark and the CPU report warm their swarms up as long.
constexpr uint64_t closedInTicks = 400;
constexpr auto unpacedAtLeast = 1s;

double processCpu() {
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    auto value = [](const FILETIME& t) { return double((uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime) * 1e-7; };
    return value(kernel) + value(user);
}

double nowSeconds() { return double(platform::performanceCounter()) / double(platform::performanceFrequency()); }

struct Case {
    int monitors;
    int32_t bees;
    int mode;  // 0: a swarm each; 3: one across them
};

struct Figures {
    double ticksPerSecond = 0;
    double cpuClosedIn = 0;
    double cpuFirstSeconds = 0;
    bool ok = true;
};

std::vector<std::unique_ptr<Surface>> makeSurfaces(const Case& c, const std::vector<HWND>& windows,
                                                   const Settings& settings, const Scheduler* scheduler) {
    std::vector<std::unique_ptr<Surface>> surfaces;
    if (c.mode == 3) {
        std::vector<SpanMonitor> monitors;
        for (int i = 0; i < c.monitors; ++i) monitors.push_back({{i * width, 0, (i + 1) * width, height}, 96});
        const SpanWorld world = *computeSpanWorld(monitors, settings);
        std::vector<SpanWindow> views;
        for (int i = 0; i < c.monitors; ++i) views.push_back({windows[size_t(i)], world.parts[size_t(i)].layout});
        surfaces.push_back(std::make_unique<Surface>(views, settings, 1, scheduler, 0));
    } else {
        for (int i = 0; i < c.monitors; ++i)
            surfaces.push_back(std::make_unique<Surface>(windows[size_t(i)], SurfaceKind::BenchmarkSurface, settings,
                                                         uint32_t(1 + 7919 * i), scheduler, i));
    }
    return surfaces;
}

using Surfaces = std::vector<std::unique_ptr<Surface>>;

std::vector<uint64_t> ticksRun(const Surfaces& surfaces) {
    std::vector<uint64_t> ticks;
    for (auto& s : surfaces) ticks.push_back(s->ticksRun());
    return ticks;
}

// The process CPU over the measured time, after the surfaces settled at their rate.
double pacedCpu(std::chrono::milliseconds measured) {
    test::pumpFor(settle);
    const double cpu0 = processCpu(), t0 = nowSeconds();
    test::pumpFor(measured);
    return (processCpu() - cpu0) / (nowSeconds() - t0) * 100.0;
}

// The slowest surface's ticks per second at 1000 Hz, run until every swarm has closed in.
double unpacedTicksPerSecond(Surfaces& surfaces, bool& ok) {
    for (auto& s : surfaces) s->setTickRate(1000);
    const std::vector<uint64_t> ticks0 = ticksRun(surfaces);
    const double t0 = nowSeconds();
    ok = test::pumpUntil(
             [&] {
                 return nowSeconds() - t0 >= std::chrono::duration<double>(unpacedAtLeast).count() &&
                        std::all_of(surfaces.begin(), surfaces.end(),
                                    [](auto& s) { return s->ticksRun() >= closedInTicks; });
             },
             120s) && ok;
    const double elapsed = nowSeconds() - t0;
    const std::vector<uint64_t> ticks1 = ticksRun(surfaces);
    double slowest = 1e30;
    for (size_t i = 0; i < surfaces.size(); ++i) slowest = std::min(slowest, double(ticks1[i] - ticks0[i]) / elapsed);
    return slowest;
}

// Starts the case's surfaces at 60 ticks a second and takes them through the three phases.
Figures measure(const Case& c, const std::vector<HWND>& windows, Settings settings, const Scheduler* scheduler) {
    Figures f;
    settings.TickRateHz = 60;
    Surfaces surfaces = makeSurfaces(c, windows, settings, scheduler);
    for (auto& s : surfaces) s->start();
    f.ok = test::pumpUntil(
        [&] { return std::all_of(surfaces.begin(), surfaces.end(), [](auto& s) { return s->framesPresented() > 0; }); },
        30s);
    f.cpuFirstSeconds = pacedCpu(firstSecondsMeasured);
    f.ticksPerSecond = unpacedTicksPerSecond(surfaces, f.ok);
    for (auto& s : surfaces) s->setTickRate(60);
    f.cpuClosedIn = pacedCpu(closedInMeasured);
    for (auto& s : surfaces) f.ok = f.ok && !s->failed();
    surfaces.clear();  // each joins its render thread
    return f;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main() {
    startLog(false);
    std::vector<std::unique_ptr<test::SurfaceWindow>> windows;
    std::vector<HWND> handles;
    for (int i = 0; i < 3; ++i) {
        windows.push_back(std::make_unique<test::SurfaceWindow>(i * width, 0, width, height));
        if (!windows.back()->handle()) return 1;
        handles.push_back(windows.back()->handle());
    }
    Settings settings;
    settings.Backend = 2;
    settings.RandomSeed = false;
    const SchedulerRun scheduler = createScheduler(settings);

    std::vector<Case> cases;
    for (const int32_t bees : {100, 100000}) {
        cases.push_back({1, bees, 0});
        for (const int monitors : {2, 3})
            for (const int mode : {0, 3}) cases.push_back({monitors, bees, mode});
    }
    std::vector<std::vector<double>> fast(cases.size()), closedIn(cases.size()), firstSeconds(cases.size());
    bool ok = true;
    for (int round = 0; round < rounds; ++round) {
        for (size_t i = 0; i < cases.size(); ++i) {
            Settings s = settings;
            s.Bees = cases[i].bees;
            s.VSync = false;
            const Figures f = measure(cases[i], handles, s, scheduler.scheduler.get());
            fast[i].push_back(f.ticksPerSecond);
            closedIn[i].push_back(f.cpuClosedIn);
            firstSeconds[i].push_back(f.cpuFirstSeconds);
            ok = ok && f.ok;
        }
    }
    for (size_t i = 0; i < cases.size(); ++i)
        std::printf("%d,%d,%d,%.0f,%.1f,%.1f\n", cases[i].monitors, cases[i].bees, cases[i].mode, median(fast[i]),
                    median(closedIn[i]), median(firstSeconds[i]));
    return ok ? 0 : 1;
}

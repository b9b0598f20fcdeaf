// One swarm across 1920 x 1080 monitors side by side (MonitorMode 3) against
// a swarm on each (mode 0), on GDI: the ticks per second the render threads
// sustain without vertical sync, and the process CPU at 60 ticks a second.
// The variants run interleaved, round after round, so that the others' load
// on the machine falls on all of them alike. Prints one CSV row per case:
// monitors, bees, mode, ticks/s (median of the rounds; for mode 0 the
// slowest surface's), CPU % of one logical processor (median).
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
constexpr auto measured = 3s;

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
    double cpuPercent = 0;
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

// Starts the case's surfaces at the tick rate, lets them settle, measures and stops them.
Figures measure(const Case& c, const std::vector<HWND>& windows, Settings settings, const Scheduler* scheduler) {
    Figures f;
    auto surfaces = makeSurfaces(c, windows, settings, scheduler);
    for (auto& s : surfaces) s->start();
    f.ok = test::pumpUntil(
        [&] { return std::all_of(surfaces.begin(), surfaces.end(), [](auto& s) { return s->framesPresented() > 0; }); },
        30s);
    test::pumpFor(settle);
    std::vector<uint64_t> ticks0;
    for (auto& s : surfaces) ticks0.push_back(s->ticksRun());
    const double cpu0 = processCpu(), t0 = nowSeconds();
    test::pumpFor(measured);
    const double elapsed = nowSeconds() - t0;
    f.cpuPercent = (processCpu() - cpu0) / elapsed * 100.0;
    f.ticksPerSecond = 1e30;
    for (size_t i = 0; i < surfaces.size(); ++i) {
        f.ticksPerSecond = std::min(f.ticksPerSecond, double(surfaces[i]->ticksRun() - ticks0[i]) / elapsed);
        f.ok = f.ok && !surfaces[i]->failed();
    }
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
    std::vector<std::vector<double>> fast(cases.size()), cpu(cases.size());
    bool ok = true;
    for (int round = 0; round < rounds; ++round) {
        for (size_t i = 0; i < cases.size(); ++i) {
            Settings s = settings;
            s.Bees = cases[i].bees;
            s.VSync = false;
            s.TickRateHz = 1000;
            const Figures unpaced = measure(cases[i], handles, s, scheduler.scheduler.get());
            s.TickRateHz = 60;
            const Figures paced = measure(cases[i], handles, s, scheduler.scheduler.get());
            fast[i].push_back(unpaced.ticksPerSecond);
            cpu[i].push_back(paced.cpuPercent);
            ok = ok && unpaced.ok && paced.ok;
        }
    }
    for (size_t i = 0; i < cases.size(); ++i)
        std::printf("%d,%d,%d,%.0f,%.1f\n", cases[i].monitors, cases[i].bees, cases[i].mode, median(fast[i]),
                    median(cpu[i]));
    return ok ? 0 : 1;
}

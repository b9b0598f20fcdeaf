// Both presenters on a real window of a virtual display: sizes of 0 and beyond
// the limits, handles that are not windows, any rectangle, and thousands of
// create/present/destroy cycles that must leave nothing behind.
#include "present/presenter.h"

#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "child_process.h"
#include "common/diagnostic_log.h"
#include "common/folders.h"
#include "common/win_owners.h"
#include "engine/engine.h"
#include "present/d3d11_presenter.h"
#include "present_backends.h"
#include "present_window.h"

namespace quillmoor {
namespace {

class PresenterTest : public ::testing::TestWithParam<const wchar_t*> {
protected:
    std::unique_ptr<Presenter> make() { return test::createPresenter(GetParam()); }
};

// A presenter initialised on a popup of the client size, and an engine of the
// default settings at that size after `ticks` ticks.
struct Shown {
    Shown(const wchar_t* backend, int32_t width, int32_t height, int32_t ticks)
        : window(std::max(width, 1), std::max(height, 1)), presenter(test::createPresenter(backend)) {
        initialised = presenter->init(window.get(), width, height, false);
        test::configureDefault(engine, width, height, ticks);
    }
    test::PopupWindow window;
    std::unique_ptr<Presenter> presenter;
    Engine engine;
    bool initialised = false;
};

std::string logText() {
    return test::readFileBytes(appDataFolder() + L"\\diagnostic.log").value_or("");
}

TEST_P(PresenterTest, ZeroByZeroClientWorks) {
    Shown shown(GetParam(), 0, 0, 20);
    ASSERT_TRUE(shown.initialised);
    auto& presenter = shown.presenter;
    auto& engine = shown.engine;
    EXPECT_EQ(presenter->present(engine, engine.layout(), {}, true), PresentResult::Ok);
    EXPECT_EQ(presenter->present(engine, engine.layout(), test::ticksRegion(engine, 3), false), PresentResult::Ok);
    ASSERT_TRUE(presenter->resize(0, 0));
    EXPECT_EQ(presenter->present(engine, engine.layout(), test::regionOf(engine, {0, 0, 1, 1}), false), PresentResult::Ok);
}

TEST_P(PresenterTest, AnyRectangleIsClipped) {
    Shown shown(GetParam(), 300, 200, 50);
    ASSERT_TRUE(shown.initialised);
    auto& presenter = shown.presenter;
    auto& engine = shown.engine;
    const DirtyRect rects[] = {
        {-50, -50, 400, 400}, {299, 199, 300, 200}, {300, 0, 310, 10}, {-10, -10, 0, 0},  {50, 50, 10, 10},
        {0, 0, 0, 0},         {INT_MIN, INT_MIN, INT_MAX, INT_MAX},    {INT_MAX - 1, 0, INT_MAX, 5},
    };
    for (const DirtyRect& r : rects) {
        // The region clips to its image; a region of a larger image than the
        // framebuffer reaches past its right and bottom edges.
        DirtyRegion larger(3 * 300, 3 * 200);
        larger.add(r);
        EXPECT_EQ(presenter->present(engine, engine.layout(), test::regionOf(engine, r), false), PresentResult::Ok) << r.x0 << "," << r.y0 << "," << r.x1 << "," << r.y1;
        EXPECT_EQ(presenter->present(engine, engine.layout(), larger, false), PresentResult::Ok) << r.x0 << "," << r.y0 << "," << r.x1 << "," << r.y1;
    }
}

TEST_P(PresenterTest, HandlesThatAreNotWindowsFailInit) {
    Engine engine;
    test::configureDefault(engine, 64, 64, 5);
    HWND gone = test::PopupWindow(8, 8).get();  // destroyed at the end of the statement
    for (HWND handle : {HWND(nullptr), HWND(uintptr_t(0x12345678)), gone}) {
        auto presenter = make();
        EXPECT_FALSE(presenter->init(handle, 64, 64, false)) << handle;
        EXPECT_EQ(presenter->present(engine, engine.layout(), test::regionOf(engine, {0, 0, 64, 64}), true), PresentResult::Failed);
        EXPECT_FALSE(presenter->waitForVBlank());
    }
    auto unused = make();  // a presenter that never saw init
    EXPECT_EQ(unused->present(engine, engine.layout(), {}, true), PresentResult::Failed);
    unused->resize(10, 10);
    EXPECT_EQ(unused->present(engine, engine.layout(), {}, true), PresentResult::Failed) << "still no window";
}

TEST_P(PresenterTest, SizeBeyondTheLimitsFailsWithItsLogLine) {
    startLog(true);
    Shown shown(GetParam(), 200, 100, 5);
    ASSERT_TRUE(shown.initialised);
    auto& presenter = shown.presenter;
    auto& engine = shown.engine;
    EXPECT_EQ(presenter->present(engine, engine.layout(), {}, true), PresentResult::Ok);
    EXPECT_FALSE(presenter->resize(20000, 20000));
    const std::string expected = std::wstring(GetParam()) == L"gdi" ? "gdi: CreateDIBSection 20000x20000 failed"
                                                                     : "d3d11: ResizeBuffers failed 0x";
    EXPECT_NE(logText().find(expected), std::string::npos) << expected;
    EXPECT_EQ(presenter->present(engine, engine.layout(), {}, true), PresentResult::Failed);
}

// A presenter whose init stops half-way releases what it made.
TEST_P(PresenterTest, HalfBuiltReleasesEverything) {
    startLog(true);
    test::PopupWindow window(200, 100);
    const int64_t comBefore = comLiveCount(), gdiBefore = UniqueGdiObject::liveCount();
    const int64_t modulesBefore = UniqueModule::liveCount();
    {
        auto presenter = make();
        EXPECT_FALSE(presenter->init(window.get(), 20000, 100, false));
    }
    const std::string expected = std::wstring(GetParam()) == L"gdi" ? "gdi: CreateDIBSection 20000x100 failed"
                                                                     : "d3d11: CreateSwapChainForHwnd failed 0x80070057";
    EXPECT_NE(logText().find(expected), std::string::npos) << expected;
    EXPECT_EQ(comLiveCount(), comBefore);
    EXPECT_EQ(UniqueGdiObject::liveCount(), gdiBefore);
    EXPECT_EQ(UniqueModule::liveCount(), modulesBefore);
}

TEST(GdiPresenterTest, GoneWindowIsOccluded) {
    Shown shown(L"gdi", 200, 100, 5);
    ASSERT_TRUE(shown.initialised);
    auto& presenter = shown.presenter;
    auto& engine = shown.engine;
    EXPECT_EQ(presenter->present(engine, engine.layout(), {}, true), PresentResult::Ok);
    shown.window.destroy();
    EXPECT_EQ(presenter->present(engine, engine.layout(), test::ticksRegion(engine, 1), false), PresentResult::Occluded);
    EXPECT_EQ(presenter->present(engine, engine.layout(), {}, false), PresentResult::Occluded) << "the next frame is full";
    EXPECT_STREQ(presenter->name(), L"GDI");
    EXPECT_EQ(presenter->gpuMilliseconds(), -1.0);
    EXPECT_FALSE(presenter->waitForVBlank());
}

// -- Direct3D 11

TEST(D3D11PresenterTest, GpuTimeAfterThreeFrames) {
    Shown shown(L"d3d11", 320, 240, 10);
    ASSERT_TRUE(shown.initialised);
    auto& presenter = shown.presenter;
    auto& engine = shown.engine;
    EXPECT_STREQ(presenter->name(), L"Direct3D 11");
    for (int frame = 1; frame <= 3; ++frame) {
        ASSERT_EQ(presenter->present(engine, engine.layout(), test::ticksRegion(engine, 1), false), PresentResult::Ok);
        EXPECT_EQ(presenter->gpuMilliseconds(), -1.0) << "frame " << frame;
    }
    // Read without waiting, so a slow renderer may take a few more frames.
    for (int frame = 4; frame <= 200 && presenter->gpuMilliseconds() < 0.0; ++frame) {
        ASSERT_EQ(presenter->present(engine, engine.layout(), test::ticksRegion(engine, 1), false), PresentResult::Ok);
        test::pumpMessages();
    }
    EXPECT_GE(presenter->gpuMilliseconds(), 0.0);
    presenter->waitForVBlank();  // may be refused (Wine), must not fail otherwise
}

TEST(D3D11PresenterTest, FeatureLevelsInTheLog) {
    startLog(true);
    test::PopupWindow window(64, 64);
    for (const wchar_t* backend : {L"d3d11-10_0", L"d3d11"}) {
        const size_t before = logText().size();
        auto presenter = test::createPresenter(backend);
        ASSERT_TRUE(presenter->init(window.get(), 64, 64, false)) << backend;
        const std::string added = logText().substr(before);
        EXPECT_NE(added.find("d3d11: adapter "), std::string::npos) << added;
        const bool only10 = std::wstring(backend) == L"d3d11-10_0";
        EXPECT_NE(added.find(only10 ? ", feature level 0xA000" : ", feature level 0xB"), std::string::npos) << added;
    }
}

// Hardware first, then WARP, and one log line when both are refused.
TEST(D3D11PresenterTest, DeviceCreationFallsBackToWarp) {
    startLog(true);
    UniqueModule d3d11(LoadLibraryW(L"d3d11.dll"));
    ASSERT_TRUE(d3d11);
    auto real = reinterpret_cast<PFN_D3D11_CREATE_DEVICE>(
        reinterpret_cast<void*>(GetProcAddress(d3d11.get(), "D3D11CreateDevice")));
    test::PopupWindow window(64, 64);
    Engine engine;
    test::configureDefault(engine, 64, 64, 5);
    for (bool warpWorks : {true, false}) {
        std::vector<D3D_DRIVER_TYPE> attempts;
        D3D11DeviceChoice choice;
        choice.createDevice = [&](IDXGIAdapter* adapter, D3D_DRIVER_TYPE driver, HMODULE software, UINT flags,
                                  const D3D_FEATURE_LEVEL* levels, UINT count, UINT sdk, ID3D11Device** device,
                                  D3D_FEATURE_LEVEL* level, ID3D11DeviceContext** context) {
            attempts.push_back(driver);
            EXPECT_EQ(flags, UINT(D3D11_CREATE_DEVICE_BGRA_SUPPORT));
            EXPECT_EQ(count, 4u);
            if (driver != D3D_DRIVER_TYPE_WARP || !warpWorks) return E_FAIL;
            return real(adapter, driver, software, flags, levels, count, sdk, device, level, context);
        };
        const size_t before = logText().size();
        auto presenter = createD3D11Presenter(choice);
        EXPECT_EQ(presenter->init(window.get(), 64, 64, false), warpWorks);
        EXPECT_EQ(attempts, (std::vector<D3D_DRIVER_TYPE>{D3D_DRIVER_TYPE_HARDWARE, D3D_DRIVER_TYPE_WARP}));
        const bool logged = logText().find("d3d11: device creation failed 0x80004005", before) != std::string::npos;
        EXPECT_EQ(logged, !warpWorks);
        EXPECT_EQ(presenter->present(engine, engine.layout(), {}, true), warpWorks ? PresentResult::Ok : PresentResult::Failed);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, PresenterTest, ::testing::Values(L"gdi", L"d3d11"),
                         [](const auto& info) { std::string name(info.param, info.param + wcslen(info.param));
                             return name == "gdi" ? name : std::string("d3d11"); });

// -- cycles

int32_t threadCount() {
    UniqueFile snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    int32_t count = 0;
    for (BOOL more = Thread32First(snapshot.get(), &entry); more; more = Thread32Next(snapshot.get(), &entry))
        if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++count;
    return count;
}

int64_t committedBytes() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return int64_t(counters.PagefileUsage);
}

struct Footprint {
    int32_t threads;
    int64_t committed;
    int64_t gdiObjects, memoryDcs, modules, comPointers;
};

Footprint footprint() {
    return {threadCount(), committedBytes(), UniqueGdiObject::liveCount(), UniqueMemoryDc::liveCount(),
            UniqueModule::liveCount(), comLiveCount()};
}

// Wine's Direct3D 11 device runs a command-stream thread that is told to end
// when the device goes and ends a moment later, on a busy machine after the
// next device was made. The count is therefore read once it settles: the same
// for 100 ms (at most 10 s), the least seen while polling.
int32_t settledThreadCount() {
    int32_t least = threadCount(), last = least, same = 0;
    for (int32_t poll = 0; poll < 1000 && same < 10; ++poll) {
        Sleep(10);
        const int32_t now = threadCount();
        same = now == last ? same + 1 : 0;
        last = now;
        least = std::min(least, now);
    }
    return least;
}

// The thread count once it is at most `limit`, polled for at most 10 s; else the last count.
int32_t threadsWithin(int32_t limit) {
    int32_t now = threadCount();
    for (int32_t poll = 0; poll < 1000 && now > limit; ++poll) {
        Sleep(10);
        now = threadCount();
    }
    return now;
}

// Creates, presents a full frame and a rectangle, and destroys, `cycles` times;
// the first tenth warms up, then nothing may grow. Threads are judged between
// a third and the end of the cycles: a thread a presenter left behind would
// add twice as many as the first third made, where a thread that ends late
// adds one for a while.
void expectFlatCycles(const wchar_t* backend, int32_t cycles, int64_t slackBytes) {
    test::PopupWindow window(320, 240);
    Engine engine;
    test::configureDefault(engine, 320, 240, 30);
    auto cycle = [&] {
        auto presenter = test::createPresenter(backend);
        ASSERT_TRUE(presenter->init(window.get(), 320, 240, false));
        ASSERT_EQ(presenter->present(engine, engine.layout(), {}, true), PresentResult::Ok);
        ASSERT_EQ(presenter->present(engine, engine.layout(), test::ticksRegion(engine, 1), false), PresentResult::Ok);
    };
    auto run = [&](int32_t count) {
        for (int32_t i = 0; i < count; ++i) {
            ASSERT_NO_FATAL_FAILURE(cycle());
            test::pumpMessages();
        }
    };
    const int32_t warmUp = cycles / 10, third = cycles / 3;
    const Footprint before = footprint();
    ASSERT_NO_FATAL_FAILURE(run(warmUp));
    const Footprint warm = footprint();
    ASSERT_NO_FATAL_FAILURE(run(third - warmUp));
    const int32_t threadsAtAThird = settledThreadCount();
    ASSERT_NO_FATAL_FAILURE(run(cycles - third));
    constexpr int32_t endingLate = 1;
    const int32_t threadsAtTheEnd = threadsWithin(threadsAtAThird + endingLate);
    EXPECT_LE(threadsAtTheEnd, threadsAtAThird + endingLate)
        << "threads before the cycles " << before.threads << ", after " << third << " cycles " << threadsAtAThird;
    const Footprint after = footprint();
    EXPECT_LT(after.committed - warm.committed, slackBytes) << "committed bytes after the warm-up " << warm.committed;
    EXPECT_EQ(after.gdiObjects, before.gdiObjects);
    EXPECT_EQ(after.memoryDcs, before.memoryDcs);
    EXPECT_EQ(after.modules, before.modules);
    EXPECT_EQ(after.comPointers, before.comPointers);
}

TEST(PresenterCycles, GdiThousands) { expectFlatCycles(L"gdi", 3000, 4 << 20); }
// Device creation takes a few hundred milliseconds with Wine's software
// renderer, so far fewer cycles fit in a short test.
TEST(PresenterCycles, D3D11Dozens) { expectFlatCycles(L"d3d11", 30, 24 << 20); }

}  // namespace
}  // namespace quillmoor

// Real surfaces on real windows with the real presenters. Needs a display;
// tests/e2e/surface.sh runs them on a private one.
#include "present/surface.h"

#include <windows.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "child_process.h"
#include "common/diagnostic_log.h"
#include "common/folders.h"
#include "common/text_files.h"
#include "common/win_owners.h"
#include "surface_window.h"

namespace quillmoor {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using test::pumpUntil;
using test::SurfaceWindow;

std::wstring logPath() { return appDataFolder() + L"\\diagnostic.log"; }

std::wstring logText() {
    const std::optional<std::string> bytes = test::readFileBytes(logPath());
    return bytes ? utf8ToWide(*bytes) : std::wstring();
}

bool logHas(const std::wstring& text) { return logText().find(text) != std::wstring::npos; }

std::wstring tempPath(const std::wstring& name) {
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    return std::wstring(folder) + name;
}

// Width and height from a PNG file's header chunk (big-endian, bytes 16 to 23).
std::optional<std::pair<uint32_t, uint32_t>> pngSize(const std::wstring& path) {
    const std::optional<std::string> bytes = test::readFileBytes(path);
    if (!bytes || bytes->size() < 24 || bytes->compare(12, 4, "IHDR") != 0) return std::nullopt;
    auto word = [&](size_t at) {
        uint32_t value = 0;
        for (size_t i = 0; i < 4; ++i) value = value << 8 | uint8_t((*bytes)[at + i]);
        return value;
    };
    return std::make_pair(word(16), word(20));
}

int threadsOfThisProcess() {
    UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    int count = 0;
    for (BOOL more = Thread32First(snapshot.get(), &entry); more; more = Thread32Next(snapshot.get(), &entry)) {
        if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++count;
    }
    return count;
}

std::wstring threadName(HANDLE thread) {
    using GetThreadDescriptionFn = HRESULT(WINAPI*)(HANDLE, PWSTR*);
    const auto getDescription = reinterpret_cast<GetThreadDescriptionFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetThreadDescription")));
    if (!getDescription) return L"?";
    PWSTR text = nullptr;
    if (FAILED(getDescription(thread, &text)) || !text) return L"?";
    std::wstring name = text;
    LocalFree(text);
    return name;
}

Settings surfaceSettings(int32_t backend) {
    Settings s;
    s.Backend = backend;
    s.RandomSeed = false;
    return s;
}

const char* backendName(int32_t backend) { return backend == 2 ? "Gdi" : "Direct3D11"; }

// The log of this test process, fresh.
class SurfaceEnvironment : public testing::Environment {
public:
    void SetUp() override {
        DeleteFileW(logPath().c_str());
        startLog(true);
    }
};
testing::Environment* const environment = testing::AddGlobalTestEnvironment(new SurfaceEnvironment);

class SurfaceTest : public testing::TestWithParam<int32_t> {
protected:
    const wchar_t* expectedPresenter() const { return GetParam() == 2 ? L"GDI" : L"Direct3D 11"; }
};

TEST_P(SurfaceTest, StartsWithItsStatusLinesAndThreadName) {
    SurfaceWindow window(0, 0, 320, 240);
    Surface surface(window.handle(), SurfaceKind::WatchSurface, surfaceSettings(GetParam()), 11, nullptr, 4);
    EXPECT_EQ(surface.presenterName(), L"(starting)");
    EXPECT_EQ(surface.threadHandle(), nullptr);
    EXPECT_EQ(surface.gpuMs(), -1.0);
    surface.start();
    ASSERT_NE(surface.threadHandle(), nullptr);
    ASSERT_TRUE(pumpUntil([&] { return surface.framesPresented() >= 3; }));
    EXPECT_EQ(surface.presenterName(), expectedPresenter());
    EXPECT_FALSE(surface.failed());
    EXPECT_GT(surface.presentMsAverage(), 0.0);
    EXPECT_EQ(threadName(surface.threadHandle()), L"Quillmoor render 4");
    EXPECT_TRUE(logHas(L"surface 4: client 320x240 dpi 96 -> logical 320x240 scale 1, 100 bees, seed 11\r\n"))
        << logText();
    EXPECT_TRUE(logHas(L"surface 4: threads sim 1 / raster 1 ()\r\n"));
}

TEST_P(SurfaceTest, ResizeStormEndsWithTheEngineLaidOutForTheLastSize) {
    SurfaceWindow window(0, 0, 320, 240);
    Settings settings = surfaceSettings(GetParam());
    settings.VSync = false;
    settings.TickRateHz = 1000;
    Surface surface(window.handle(), SurfaceKind::WatchSurface, settings, 5, nullptr, 0);
    window.attach(&surface);
    surface.start();
    ASSERT_TRUE(pumpUntil([&] { return surface.framesPresented() > 0; }));

    // Another thread resizes; the window's thread delivers WM_SIZE while it pumps.
    const int resizes = GetParam() == 2 ? 300 : 60;
    std::atomic<bool> done{false};
    std::thread resizer([&] {
        for (int i = 0; i < resizes; ++i) {
            const int width = i % 7 == 0 ? 0 : 100 + (i * 37) % 400;
            const int height = i % 7 == 0 ? 0 : 80 + (i * 53) % 300;
            SetWindowPos(window.handle(), nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        SetWindowPos(window.handle(), nullptr, 0, 0, 301, 203, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        done = true;
    });
    const bool finished = pumpUntil([&] { return done.load(); }, 60s);
    resizer.join();
    ASSERT_TRUE(finished);
    // A frame under way when the last size arrived still shows the one before:
    // the second frame from now has picked the last size up.
    const uint64_t frames = surface.framesPresented();
    ASSERT_TRUE(pumpUntil([&] { return surface.framesPresented() >= frames + 2; }));

    const std::wstring path = tempPath(L"surface-storm-" + std::to_wstring(GetParam()) + L".png");
    DeleteFileW(path.c_str());
    surface.requestCapture(path);
    ASSERT_TRUE(pumpUntil([&] { return logHas(L"capture " + path + L": ok"); }));
    EXPECT_EQ(pngSize(path), std::make_pair(uint32_t(301), uint32_t(203)));
    EXPECT_FALSE(surface.failed());
    EXPECT_EQ(surface.presenterName(), expectedPresenter());
    DeleteFileW(path.c_str());
    window.attach(nullptr);
}

TEST_P(SurfaceTest, StopReturnsAtOnceAndTheThreadEnds) {
    SurfaceWindow window(0, 0, 320, 240);
    auto surface =
        std::make_unique<Surface>(window.handle(), SurfaceKind::SaverSurface, surfaceSettings(GetParam()), 1, nullptr, 0);
    surface->start();
    ASSERT_TRUE(pumpUntil([&] { return surface->framesPresented() > 0; }));
    const auto asked = Clock::now();
    surface->requestStop();
    const auto returned = Clock::now();
    // Limits against a hang, far above the figures of the benchmark and above
    // what a loaded machine may hold this thread up for.
    EXPECT_LT(returned - asked, 1s);
    EXPECT_EQ(WaitForSingleObject(static_cast<HANDLE>(surface->threadHandle()), 5000), WAIT_OBJECT_0);
    surface.reset();
    EXPECT_LT(Clock::now() - asked, 5s);
}

TEST_P(SurfaceTest, CaptureIntoAMissingFolderIsLoggedAsFailedAndRenderingGoesOn) {
    SurfaceWindow window(0, 0, 200, 150);
    Surface surface(window.handle(), SurfaceKind::WatchSurface, surfaceSettings(GetParam()), 2, nullptr, 0);
    surface.start();
    ASSERT_TRUE(pumpUntil([&] { return surface.framesPresented() > 0; }));
    const std::wstring path = tempPath(L"no such folder\\frame.png");
    surface.requestCapture(path);
    ASSERT_TRUE(pumpUntil([&] { return logHas(L"capture " + path + L": FAILED"); }));
    const uint64_t frames = surface.framesPresented();
    EXPECT_TRUE(pumpUntil([&] { return surface.framesPresented() > frames + 2; }));
    EXPECT_FALSE(surface.failed());
}

// Surfaces built and destroyed one after another, some before their first
// frame: every thread and handle goes with its surface.
TEST_P(SurfaceTest, AHundredSurfacesLeaveTheThreadCountFlat) {
    SurfaceWindow window(0, 0, 160, 120);
    const int threadsBefore = threadsOfThisProcess();
    const int64_t handlesBefore = UniqueHandle::liveCount();
    const int surfaces = GetParam() == 2 ? 100 : 10;  // a Direct3D 11 device costs a few hundred ms here
    for (int i = 0; i < surfaces; ++i) {
        Surface surface(window.handle(), SurfaceKind::SaverSurface, surfaceSettings(GetParam()), uint32_t(i), nullptr,
                        i);
        surface.start();
        if (i % 2 == 0) {
            ASSERT_TRUE(pumpUntil([&] { return surface.framesPresented() > 0; })) << i;
            EXPECT_FALSE(surface.failed()) << i;
        }
        // GDI starts no thread of its own: the count sees exactly the render thread.
        if (i == 0 && GetParam() == 2) {
            EXPECT_EQ(threadsOfThisProcess(), threadsBefore + 1);
        }
    }
    // Wine's Direct3D 11 ends a device's command-stream thread a moment after
    // the device is released: polled until the count is back, which a thread
    // left behind by each surface would never be.
    EXPECT_TRUE(pumpUntil([&] { return threadsOfThisProcess() == threadsBefore; }, 10s))
        << threadsOfThisProcess() << " threads, " << threadsBefore << " before";
    EXPECT_EQ(UniqueHandle::liveCount(), handlesBefore);
}

// A window destroyed under a running surface: whatever the presenter makes of
// it, the surface neither hangs nor crashes, and it still stops at once.
TEST_P(SurfaceTest, AWindowDestroyedUnderItDoesNotHangIt) {
    SurfaceWindow window(0, 0, 160, 120);
    auto surface =
        std::make_unique<Surface>(window.handle(), SurfaceKind::WatchSurface, surfaceSettings(GetParam()), 3, nullptr, 0);
    surface->start();
    ASSERT_TRUE(pumpUntil([&] { return surface->framesPresented() > 0; }));
    window.destroy();
    const uint64_t frames = surface->framesPresented();
    pumpUntil([&] { return surface->failed() || surface->framesPresented() > frames + 5; }, 3s);
    surface->requestStop();
    EXPECT_EQ(WaitForSingleObject(static_cast<HANDLE>(surface->threadHandle()), 5000), WAIT_OBJECT_0);
    surface.reset();
}

TEST_P(SurfaceTest, WithoutAWindowNoPresenterCanBeMadeAndTheThreadEnds) {
    Surface surface(nullptr, SurfaceKind::SaverSurface, surfaceSettings(GetParam()), 1, nullptr, 6);
    surface.start();
    EXPECT_EQ(WaitForSingleObject(static_cast<HANDLE>(surface.threadHandle()), 10000), WAIT_OBJECT_0);
    EXPECT_TRUE(surface.failed());
    EXPECT_EQ(surface.presenterName(), L"none");
    EXPECT_EQ(surface.framesPresented(), 0u);
    EXPECT_TRUE(logHas(L"surface 6: no presenter could be created\r\n"));
}

// As the presentation benchmark does: a thread other than the first owns the
// window and builds and destroys one surface after another on it.
TEST(SurfaceSequence, SurfacesOneAfterAnotherOnAnotherThread) {
    std::wstring names;
    std::thread owner([&] {
        SurfaceWindow window(0, 0, 320, 240);
        for (int32_t backend : {1, 2, 1, 2}) {
            Surface surface(window.handle(), SurfaceKind::BenchmarkSurface, surfaceSettings(backend), 1, nullptr, 0);
            surface.start();
            const bool presented = pumpUntil([&] { return surface.framesPresented() >= 2; });
            names += (presented && !surface.failed() ? surface.presenterName() : L"(no frames)") + L";";
        }
    });
    owner.join();
    EXPECT_EQ(names, L"Direct3D 11;GDI;Direct3D 11;GDI;");
}

INSTANTIATE_TEST_SUITE_P(Backends, SurfaceTest, testing::Values(2, 1),
                         [](const testing::TestParamInfo<int32_t>& info) { return backendName(info.param); });

}  // namespace
}  // namespace quillmoor

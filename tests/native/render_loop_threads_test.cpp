// The render loop on a thread of its own while other threads use the
// surface's UI-side operations, as the window procedure and front ends do.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "present/render_loop.h"

namespace quillmoor {
namespace {

using Clock = std::chrono::steady_clock;

// Records what the UI threads can observe only indirectly.
struct Observed {
    // The render thread writes these counters and the test thread reads them. Width and height are
    // two separate stores, so a reader can pair the width of one size with the height of another.
    std::atomic<int32_t> logicalWidth{0};
    std::atomic<int32_t> logicalHeight{0};
    std::atomic<int64_t> presents{0};
    std::atomic<int64_t> captures{0};
};

// Stands in for a real window target: it draws nothing and stores what the loop hands it. It holds
// a reference, so the Observed must outlive the render thread.
class CountingPresenter : public Presenter {
public:
    explicit CountingPresenter(Observed& observed) : observed_(observed) {}
    bool init(WindowHandle, int32_t, int32_t, bool) override { return true; }
    bool resize(int32_t, int32_t) override { return true; }
    // The count goes up last, so a reader that sees a present counted also finds a size already
    // stored.
    PresentResult present(const Engine&, const DisplayLayout& layout, const DirtyRegion&, bool) override {
        observed_.logicalWidth.store(layout.logicalWidth);
        observed_.logicalHeight.store(layout.logicalHeight);
        observed_.presents.fetch_add(1);
        return PresentResult::Ok;
    }
    void showPresented() override {}
    bool waitForVBlank() override { return false; }
    const wchar_t* name() const override { return L"GDI"; }
    double gpuMilliseconds() const override { return -1.0; }

private:
    Observed& observed_;
};

// The steady clock, and a wake event that stays signalled once set.
class ThreadedPlatform : public RenderPlatform {
public:
    explicit ThreadedPlatform(Observed& observed) : observed_(observed) {}

    // The flag is set under the mutex so that a sleeper cannot test it, miss the change and then
    // block for its full time. Nothing clears the flag, so after one wake every later sleep
    // returns at once.
    void wake() {
        {
            std::lock_guard lock(mutex_);
            signalled_ = true;
        }
        changed_.notify_all();
    }

    int64_t now() override {
        // The clock is read in nanoseconds, which is why frequency() reports 1000000000 ticks per
        // second.
        return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
    }
    int64_t frequency() override { return 1000000000; }
    bool armTimer(int64_t due100ns) override {
        // The unit is 100 ns, so 10000 becomes 1000000 ns, or 1 ms. The value is kept as a length
        // of time that starts when waitTimerOrWake() is called.
        due_ = std::chrono::nanoseconds(due100ns * 100);
        return true;
    }
    void waitTimerOrWake() override { sleep(due_); }
    void waitWake(int64_t ms) override { sleep(std::chrono::milliseconds(ms)); }
    std::unique_ptr<Presenter> makePresenter(PresenterKind, ExpandFn) override {
        return std::make_unique<CountingPresenter>(observed_);
    }
    uint32_t writeCapture(const Engine&, const std::wstring&, ExpandFn) override {
        // Only counts the request and writes no file, so the test leaves no images behind.
        observed_.captures.fetch_add(1);
        return 0;
    }
    std::unique_ptr<StagedSink> openRecording(const std::wstring&) override { return nullptr; }
    void recordingEnded() override {}
    void captureEnded(bool) override {}
    void reportFileFailure(const wchar_t*, const std::wstring&, uint32_t) override {}
    void windowAbandoned(WindowHandle) override {}
    void log(const std::wstring&) override {}

private:
    void sleep(std::chrono::nanoseconds duration) {
        std::unique_lock lock(mutex_);
        // The predicate covers both a wake that came before the wait and a spurious return.
        // Without a wake the call ends after the duration.
        changed_.wait_for(lock, duration, [&] { return signalled_; });
    }

    Observed& observed_;
    std::chrono::nanoseconds due_{0};
    std::mutex mutex_;
    std::condition_variable changed_;
    bool signalled_ = false;
};

template <typename Predicate>
bool waitFor(Predicate done, std::chrono::seconds limit = std::chrono::seconds(20)) {
    const auto end = Clock::now() + limit;
    // The condition is tested before the clock, so one that comes true during the last sleep still
    // counts as met.
    while (!done()) {
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TEST(RenderLoopThreads, UiOperationsFromOtherThreadsWhileTheLoopRuns) {
    Observed observed;
    SurfaceChannel channel;
    channel.storeClientSize(64, 48, 96);
    ThreadedPlatform platform(observed);
    RenderConfig config;
    config.kind = SurfaceKind::WatchSurface;
    config.settings.Bees = 50;
    config.settings.TickRateHz = 1000;
    config.settings.VSync = false;
    config.seed = 3;

    std::thread render([&] { runRenderLoop(config, channel, platform); });
    // Waiting for a first present makes sure that the threads below run against a loop already at
    // work.
    ASSERT_TRUE(waitFor([&] { return observed.presents.load() > 0; }));

    std::atomic<bool> stopReading{false};
    std::vector<std::thread> ui;
    ui.emplace_back([&] {
        // Widths run from 40 to 136 and heights from 30 to 82, at 96, 144 and 192 DPI. A height of
        // 90 therefore comes only from the final call.
        for (int i = 0; i < 2000; ++i) channel.setClientSize(40 + i % 97, 30 + i % 53, 96 + 48 * (i % 3));
        channel.setClientSize(120, 90, 96);
    });
    ui.emplace_back([&] {
        // Positions run from -50 to 149 and from -20 to 129, so many lie outside the surface.
        for (int i = 0; i < 20000; ++i) channel.setMousePosition(i % 3 != 0, i % 200 - 50, (i * 7) % 150 - 20);
    });
    ui.emplace_back([&] {
        for (int i = 0; i < 500; ++i) channel.requestCapture(L"frame" + std::to_wstring(i) + L".png");
    });
    ui.emplace_back([&] {
        // Reads on until the loop has ended, so the getters are also exercised during shutdown.
        while (!stopReading.load()) {
            EXPECT_FALSE(channel.presenterName().empty());
            EXPECT_FALSE(channel.failed());
            (void)channel.framesPresented();
            (void)channel.presentMsAverage();
            (void)channel.gpuMs();
        }
    });
    // Joins only the three writers; the reader at index 3 ends on stopReading and would block here
    // for good.
    for (int i = 0; i < 3; ++i) ui[i].join();

    // The last size published is the one the engine ends with.
    EXPECT_TRUE(waitFor([&] { return observed.logicalWidth.load() == 120 && observed.logicalHeight.load() == 90; }));
    EXPECT_TRUE(waitFor([&] { return observed.captures.load() > 0; }));

    const auto stopAsked = Clock::now();
    std::thread stopper([&] {
        // The stop request comes before the wake, so a loop roused by the wake finds the request
        // already made.
        channel.requestStop();
        platform.wake();
    });
    stopper.join();
    render.join();
    EXPECT_LT(Clock::now() - stopAsked, std::chrono::seconds(5));
    stopReading.store(true);
    ui[3].join();

    EXPECT_FALSE(channel.failed());
    EXPECT_EQ(channel.presenterName(), L"GDI");
    // Read after the join, when no further present can slip in between the two counts.
    EXPECT_EQ(channel.framesPresented(), uint64_t(observed.presents.load()));
    // An upper bound only: 500 captures were asked for, and requests that arrive between two
    // frames need not each give one.
    EXPECT_LE(observed.captures.load(), 500);
}

}  // namespace
}  // namespace quillmoor

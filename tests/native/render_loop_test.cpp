/*
 * Drives runRenderLoop through a fake platform and fake presenters, with no window, no device and
 * no real waiting. The clock moves only in FakePlatform::advance, which the waits, presents that
 * cost time and test hooks call, so ticks and times come out exact. A test first fills in scripts,
 * hooks and settings, then calls runFor; the loop ends when the clock reaches stopAt, when a hook
 * asks the channel to stop, or when the surface fails. What the loop did is left in the platform's
 * lists, which outlive the presenters that wrote to them.
 */
#include "present/render_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "layout/span_world.h"
#include "present/presenter_rules.h"
#include "present/tick_pacer.h"
#include "record/gif_recording.h"
#include "sched/scheduler.h"
#include "sched/worker_pool.h"

namespace quillmoor {
namespace {

// 500 s on the default 10 MHz clock, not zero, so times in the tests are taken relative to it.
constexpr int64_t kStart = 5000000000;
// The system's codes for a missing folder and a full disk.
constexpr uint32_t kPathNotFound = 3;
constexpr uint32_t kDiskFull = 112;

// What a scripted presenter does; one script per creation.
struct PresenterScript {
    // init can fail in two ways: returning false lets the loop try another presenter, while a
    // throw ends the surface.
    bool initOk = true;
    bool initThrows = false;
    bool resizeOk = true;
    std::deque<PresentResult> results;  // then Ok
    bool presentThrows = false;
    int64_t presentCost = 0;  // counts the clock advances per present
};

// Filled in when present is called, before its result is known, so lost and occluded frames are
// recorded as well. dirty is held by value, so it does not depend on the loop's own region
// afterwards.
struct PresentRecord {
    PresenterKind kind;
    int64_t time;  // when present was called
    uint64_t tick;
    bool full;
    DirtyRegion dirty;
    int32_t logicalWidth, logicalHeight;
    WaspState wasp;
    int64_t vblanks;  // vertical blanks waited for so far
    WindowHandle window;
    int32_t offsetX, offsetY;
};

// A presenter asked to show its copies: after how many presents in all.
struct ShowRecord {
    WindowHandle window;
    // Read from the channel's tick count, since showPresented is given no engine.
    uint64_t tick;
    size_t presentsBefore;
};

// The presenter keeps a reference to the platform and the platform creates presenters, so one has
// to be named before it is defined; the bodies that need both follow further down.
class FakePlatform;

// Plays one script and writes what it is asked to do into the platform's lists, so a test can read
// them after the loop has destroyed the presenter.
class FakePresenter : public Presenter {
public:
    FakePresenter(FakePlatform& platform, PresenterKind kind, PresenterScript script);
    ~FakePresenter() override;
    bool init(WindowHandle window, int32_t width, int32_t height, bool vsync) override;
    bool resize(int32_t width, int32_t height) override;
    PresentResult present(const Engine& engine, const DisplayLayout& layout, const DirtyRegion& dirty,
                          bool full) override;
    void showPresented() override;
    bool waitForVBlank() override;
    const wchar_t* name() const override { return kind_ == PresenterKind::D3D11 ? L"Direct3D 11" : L"GDI"; }
    // A negative value stands for a presenter that has no GPU timing.
    double gpuMilliseconds() const override { return kind_ == PresenterKind::D3D11 ? 1.25 : -1.0; }

private:
    FakePlatform& platform_;
    PresenterKind kind_;
    PresenterScript script_;
    WindowHandle window_ = nullptr;
};

// A recording's file in memory: kept in the platform's list once committed.
struct RecordedFile {
    std::vector<uint8_t> bytes;
    bool committed = false;
};

// A clock that moves only when the loop waits (or a presenter spends time),
// and a wake event that is signalled once a stop was requested.
class FakePlatform : public RenderPlatform {
public:
    explicit FakePlatform(SurfaceChannel& channel) : channel(channel) {}

    SurfaceChannel& channel;
    int64_t clock = kStart;
    int64_t freq = 10000000;
    // By default no time ends the loop; a test that calls runRenderLoop itself must request the
    // stop in a hook.
    int64_t stopAt = std::numeric_limits<int64_t>::max();
    bool timerWorks = true;
    int64_t armed100ns = 0;

    // Scripts for the presenters in creation order; the last one repeats.
    std::vector<PresenterScript> scripts{PresenterScript{}};
    // A vertical-blank wait; without one the presenter has none (returns false).
    std::function<bool()> vblank;
    // Runs after the wait is recorded and before the clock moves, so a stop requested here ends
    // the wait with no time gone.
    std::function<void(int64_t ms)> onWakeWait;
    // Runs after the frame is recorded and its cost added to the clock; presents.size() then
    // already counts the frame.
    std::function<void(const PresentRecord&)> onPresent;
    std::function<void(int32_t width, int32_t height)> onResize;

    std::vector<PresenterKind> created;
    std::vector<std::pair<int32_t, int32_t>> initSizes;
    std::vector<std::pair<WindowHandle, bool>> initWindows;  // with the vsync asked for
    std::vector<std::pair<int32_t, int32_t>> resizes;
    int live = 0;
    std::vector<PresentRecord> presents;
    std::vector<ShowRecord> shows;
    std::vector<int64_t> vblankTimes;  // when each vertical-blank wait was entered
    std::vector<int64_t> timerArms;
    std::vector<int64_t> wakeWaits;
    std::vector<std::wstring> logs;
    std::vector<std::pair<std::wstring, uint64_t>> captures;  // path, tick
    std::map<std::wstring, RecordedFile> recordings;  // the files that exist, by path
    size_t diskBytes = SIZE_MAX;  // a recording's file cannot grow past this
    int unaskedRecordingEnds = 0;
    std::vector<bool> captureResults;      // what the window was told, in order
    std::vector<std::wstring> fileFailures;  // "subsystem path code"
    std::vector<WindowHandle> abandoned;
    int64_t reads = 0;

    // A step may carry the clock past stopAt; it is not cut back, and the loop sees the stop
    // afterwards.
    void advance(int64_t counts) {
        clock += counts;
        if (clock >= stopAt) channel.requestStop();
    }
    void advanceTo(int64_t time) { advance(std::max<int64_t>(time - clock, 0)); }
    bool woken() const { return channel.stopRequested(); }
    int64_t ms(double milliseconds) const { return int64_t(milliseconds * double(freq) / 1000.0); }
    int countLogs(const std::wstring& line) const { return int(std::count(logs.begin(), logs.end(), line)); }

    // Since time stands still between waits, a loop that polls without waiting would never end.
    // The read limit turns that hang into a test failure and a stop.
    int64_t now() override {
        if (++reads > 50000000) {  // a loop that never waits
            ADD_FAILURE() << "the loop spins";
            channel.requestStop();
        }
        return clock;
    }
    int64_t frequency() override { return freq; }
    // The request is recorded even when the timer is scripted to fail, so a test can see the
    // attempt that led to the fallback.
    bool armTimer(int64_t due100ns) override {
        timerArms.push_back(due100ns);
        armed100ns = due100ns;
        return timerWorks;
    }
    // The count is rounded up so that the wait does not end before the due time. At 3 MHz, 166666
    // units of 100 ns are 49999.8 counts; rounded down to 49999 the loop would wake one count
    // short of a 60 Hz deadline at 50000.
    void waitTimerOrWake() override {
        if (!woken()) advance((armed100ns * freq + 9999999) / 10000000);
    }
    // The order matters: record, hook, then the clock, and the clock only if no stop is pending.
    // 250 ms at 10 MHz are 2500000 counts.
    void waitWake(int64_t milliseconds) override {
        wakeWaits.push_back(milliseconds);
        if (onWakeWait) onWakeWait(milliseconds);
        if (!woken()) advance(milliseconds * freq / 1000);
    }
    std::unique_ptr<Presenter> makePresenter(PresenterKind kind, ExpandFn expand) override {
        EXPECT_NE(expand, nullptr);
        // The index is the number of presenters made so far, held at the last script: with two
        // scripts the third creation gets min(2, 1) = 1. scripts must not be empty, or the
        // subtraction wraps around.
        const PresenterScript& script = scripts[std::min(created.size(), scripts.size() - 1)];
        created.push_back(kind);
        return std::make_unique<FakePresenter>(*this, kind, script);
    }
    // A path containing "missing" plays the folder that does not exist; the attempt is still
    // listed with the tick of the picture.
    uint32_t writeCapture(const Engine& engine, const std::wstring& path, ExpandFn expand) override {
        EXPECT_NE(expand, nullptr);
        captures.emplace_back(path, engine.swarm().tick());
        return path.find(L"missing") == std::wstring::npos ? 0 : kPathNotFound;
    }
    std::unique_ptr<StagedSink> openRecording(const std::wstring& path) override;
    void recordingEnded() override { ++unaskedRecordingEnds; }
    void captureEnded(bool written) override { captureResults.push_back(written); }
    void reportFileFailure(const wchar_t* subsystem, const std::wstring& path, uint32_t code) override {
        fileFailures.push_back(std::wstring(subsystem) + L" " + path + L" " + std::to_wstring(code));
    }
    void windowAbandoned(WindowHandle window) override { abandoned.push_back(window); }
    void log(const std::wstring& line) override { logs.push_back(line); }
};

// Exists under its name while written, as the temporary file does, and is
// gone unless committed.
class FakeRecordingFile : public StagedSink {
public:
    // On a missing folder no entry is made and the error stays set, so later writes and the commit
    // fail too.
    FakeRecordingFile(FakePlatform& platform, const std::wstring& path) : platform_(platform), path_(path) {
        if (path.find(L"missing") != std::wstring::npos) error_ = kPathNotFound;
        else platform_.recordings[path_] = {};
    }
    ~FakeRecordingFile() override {
        // A file that was never created has nothing to remove. One that ran into the full disk
        // still has its entry, and as it cannot be committed it is erased below.
        if (error_ == kPathNotFound) return;
        if (!platform_.recordings[path_].committed) platform_.recordings.erase(path_);
    }
    bool write(const uint8_t* data, size_t size) override {
        // An error sticks: after one refused write the later ones are refused too, even if they
        // would fit.
        if (error_ != 0) return false;
        std::vector<uint8_t>& bytes = platform_.recordings[path_].bytes;
        // A block that would pass the limit is refused whole, with nothing of it stored.
        if (bytes.size() + size > platform_.diskBytes) {
            error_ = kDiskFull;
            return false;
        }
        bytes.insert(bytes.end(), data, data + size);
        return true;
    }
    // The single = is an assignment: without an error it marks the file committed and yields true,
    // and with one it is skipped.
    bool commit() override { return error_ == 0 && (platform_.recordings[path_].committed = true); }
    uint32_t error() const override { return error_; }

private:
    FakePlatform& platform_;
    std::wstring path_;
    uint32_t error_ = 0;
};

std::unique_ptr<StagedSink> FakePlatform::openRecording(const std::wstring& path) {
    return std::make_unique<FakeRecordingFile>(*this, path);
}

FakePresenter::FakePresenter(FakePlatform& platform, PresenterKind kind, PresenterScript script)
    : platform_(platform), kind_(kind), script_(std::move(script)) {
    ++platform_.live;
}
FakePresenter::~FakePresenter() { --platform_.live; }

bool FakePresenter::init(WindowHandle window, int32_t width, int32_t height, bool vsync) {
    // Recorded before the script can fail or throw, so the lists also hold the attempts that did
    // not succeed.
    platform_.initSizes.emplace_back(width, height);
    platform_.initWindows.emplace_back(window, vsync);
    window_ = window;
    if (script_.initThrows) throw std::runtime_error("no device memory");
    return script_.initOk;
}

bool FakePresenter::resize(int32_t width, int32_t height) {
    platform_.resizes.emplace_back(width, height);
    // The hook runs while the loop is inside resize, which lets a test publish another size in the
    // middle of following one.
    if (platform_.onResize) platform_.onResize(width, height);
    return script_.resizeOk;
}

PresentResult FakePresenter::present(const Engine& engine, const DisplayLayout& layout, const DirtyRegion& dirty,
                                     bool full) {
    if (script_.presentThrows) throw std::bad_alloc();
    // The time is read before presentCost is added, so it is the moment of the call and not of the
    // return. A present scripted to throw leaves no record.
    const PresentRecord record{kind_,
                               platform_.clock,
                               engine.swarm().tick(),
                               full,
                               dirty,
                               layout.logicalWidth,
                               layout.logicalHeight,
                               engine.swarm().wasp(),
                               int64_t(platform_.vblankTimes.size()),
                               window_,
                               layout.offsetX,
                               layout.offsetY};
    platform_.presents.push_back(record);
    platform_.advance(script_.presentCost);
    if (platform_.onPresent) platform_.onPresent(record);
    if (script_.results.empty()) return PresentResult::Ok;
    const PresentResult result = script_.results.front();
    script_.results.pop_front();
    return result;
}

void FakePresenter::showPresented() {
    platform_.shows.push_back({window_, platform_.channel.ticksRun(), platform_.presents.size()});
}

bool FakePresenter::waitForVBlank() {
    // Stored on entry, before the hook moves the clock. The number of entries so far is what a
    // PresentRecord keeps as vblanks.
    platform_.vblankTimes.push_back(platform_.clock);
    return platform_.vblank ? platform_.vblank() : false;
}

// VSync is off, so the timer paces the loop unless a test turns it on.
Settings testSettings() {
    Settings s;
    s.Bees = 20;
    s.TickRateHz = 60;
    s.VSync = false;
    return s;
}

// One surface's channel, scripted platform and configuration: a 64 x 48
// window, 20 bees, 60 ticks/s on the timer.
struct Harness {
    // The platform holds a reference to the channel, so the channel has to be declared first:
    // members are built in this order and destroyed in reverse.
    SurfaceChannel channel;
    FakePlatform platform{channel};
    RenderConfig config;

    Harness() {
        config.kind = SurfaceKind::WatchSurface;
        config.settings = testSettings();
        config.seed = 7;
        channel.storeClientSize(64, 48, 96);
    }

    // Converts seconds with the platform's frequency, so a test that changes freq must do so
    // before the call. Each presenter created must be gone when the loop returns.
    void runFor(double seconds) {
        platform.stopAt = kStart + int64_t(seconds * double(platform.freq));
        runRenderLoop(config, channel, platform);
        EXPECT_EQ(platform.live, 0) << "the presenter outlived the loop";
    }
};

// Tests reach the harness's members directly through the base class. Tests that loop over a table
// build a Harness of their own for each case, so that no channel, clock or list carries over.
class RenderLoopTest : public ::testing::Test, public Harness {
protected:
    // A bare braced list with commas would be split into several arguments by the test macros;
    // inside the call's parentheses it stays one.
    static std::vector<PresenterKind> kinds(std::initializer_list<PresenterKind> list) { return list; }
};

constexpr PresenterKind D3D = PresenterKind::D3D11;
constexpr PresenterKind GDI = PresenterKind::Gdi;

TEST_F(RenderLoopTest, StartUpLogsTheLayoutAndThePlanThenPresents) {
    EXPECT_EQ(channel.presenterName(), L"(starting)");
    runFor(0.1);
    ASSERT_GE(platform.logs.size(), 2u);
    EXPECT_EQ(platform.logs[0], L"surface 0: client 64x48 dpi 96 -> logical 64x48 scale 1, 20 bees, seed 7");
    // No scheduler is set here, so the plan is one thread each and the reason in brackets is
    // empty.
    EXPECT_EQ(platform.logs[1], L"surface 0: threads sim 1 / raster 1 ()");
    EXPECT_EQ(channel.presenterName(), L"Direct3D 11");
    EXPECT_FALSE(channel.failed());
    ASSERT_FALSE(platform.presents.empty());
    // Nothing is on the screen yet, so the first frame is full; the last one carries changes only.
    EXPECT_TRUE(platform.presents[0].full);
    EXPECT_FALSE(platform.presents.back().full);
    EXPECT_EQ(channel.framesPresented(), platform.presents.size());
    EXPECT_DOUBLE_EQ(channel.gpuMs(), 1.25);
}

// The UI thread reports a change of power source to the scheduler; the
// render thread plans its engine again at its next frame and says so, and
// the swarm runs on without a restart.
TEST_F(RenderLoopTest, APowerChangeReplansTheRunningEngine) {
    // The scheduler is given a pointer to the pool, so the pool is declared first and outlives it.
    WorkerPool pool(3);
    Scheduler scheduler(0, 4, 4, &pool);
    config.scheduler = &scheduler;
    const std::wstring historical = L"surface 0: threads sim 1 / raster 1 (historical-size swarm: single thread)";
    const std::wstring saving = L"surface 0: threads sim 1 / raster 1 (single thread (saving power))";
    size_t onBatteryAt = 0, onMainsAt = 0;
    // The hook stands in for the UI thread. logs.size() at the moment of the change is the index
    // of the next line to be written, which must be the new plan.
    platform.onPresent = [&](const PresentRecord&) {
        const size_t n = platform.presents.size();
        if (n == 5) {
            EXPECT_TRUE(scheduler.setPowerStatus({platform::PowerSource::Battery, 43, false}));
            onBatteryAt = platform.logs.size();
        } else if (n == 10) {
            EXPECT_TRUE(scheduler.setPowerStatus({platform::PowerSource::Mains, 100, false}));
            onMainsAt = platform.logs.size();
        }
    };
    runFor(0.5);
    ASSERT_GE(platform.presents.size(), 12u);
    EXPECT_EQ(platform.logs[1], historical);
    ASSERT_GT(platform.logs.size(), onMainsAt);
    EXPECT_EQ(platform.logs[onBatteryAt], saving);
    EXPECT_EQ(platform.logs[onMainsAt], historical);
    EXPECT_EQ(platform.countLogs(saving), 1);
    EXPECT_EQ(platform.countLogs(historical), 2);
    // A restart would begin again at a low tick, which would show as a step down.
    for (size_t i = 1; i < platform.presents.size(); ++i)
        EXPECT_GE(platform.presents[i].tick, platform.presents[i - 1].tick) << "present " << i;
}

struct BackendCase {
    const char* name;
    SurfaceKind kind;
    int32_t backend;
    bool d3d11Works;
    std::vector<PresenterKind> created;
    const wchar_t* status;
    bool fallbackLogged;
};

TEST_F(RenderLoopTest, BackendChoiceAndFallback) {
    const BackendCase cases[] = {
        {"automatic", SurfaceKind::SaverSurface, 0, true, {D3D}, L"Direct3D 11", false},
        {"Direct3D 11", SurfaceKind::WatchSurface, 1, true, {D3D}, L"Direct3D 11", false},
        {"automatic, Direct3D 11 fails", SurfaceKind::SaverSurface, 0, false, {D3D, GDI}, L"GDI", true},
        {"Direct3D 11 setting, Direct3D 11 fails", SurfaceKind::BenchmarkSurface, 1, false, {D3D, GDI}, L"GDI", true},
        {"GDI only", SurfaceKind::SaverSurface, 2, true, {GDI}, L"GDI", false},
        {"preview, automatic", SurfaceKind::PreviewSurface, 0, true, {GDI}, L"GDI", false},
        {"preview, Direct3D 11 asked for", SurfaceKind::PreviewSurface, 1, true, {D3D}, L"Direct3D 11", false},
    };
    for (const BackendCase& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        PresenterScript d3d11;
        d3d11.initOk = c.d3d11Works;
        // The first script goes to whichever presenter is created first. In the cases that start
        // with GDI that is the GDI presenter, so they need d3d11Works to be true.
        h.platform.scripts = {d3d11, PresenterScript{}};
        h.config.kind = c.kind;
        h.config.settings.Backend = c.backend;
        h.runFor(0.05);
        EXPECT_EQ(h.platform.created, c.created);
        EXPECT_EQ(h.channel.presenterName(), c.status);
        EXPECT_EQ(h.platform.countLogs(L"surface 0: Direct3D 11 unavailable, falling back to GDI"), c.fallbackLogged ? 1 : 0);
        ASSERT_FALSE(h.platform.presents.empty());
        EXPECT_EQ(h.platform.presents.back().kind, c.created.back());
    }
}

TEST_F(RenderLoopTest, NoPresenterAtStartUpFailsAndEnds) {
    PresenterScript broken;
    broken.initOk = false;
    platform.scripts = {broken};
    runFor(10.0);
    EXPECT_TRUE(channel.failed());
    EXPECT_EQ(channel.presenterName(), L"none");
    EXPECT_EQ(platform.created, kinds({D3D, GDI}));
    EXPECT_EQ(platform.logs.back(), L"surface 0: no presenter could be created");
    EXPECT_TRUE(platform.presents.empty());
    EXPECT_TRUE(platform.timerArms.empty());
    EXPECT_EQ(platform.clock, kStart) << "it waited for nothing";
    EXPECT_TRUE(platform.abandoned.empty()) << "a window of its own keeps what it shows, as ever";
}

// Losses alternate with good frames: the count of attempts keeps growing, and
// from the fourth attempt on only GDI is created.
TEST_F(RenderLoopTest, LostDevicesCountAttemptsAndEndOnGdi) {
    auto failingAfterOneFrame = [](PresentResult failure) {
        PresenterScript s;
        s.results = {PresentResult::Ok, failure};
        return s;
    };
    // Each of the first five presenters shows one frame and loses the next. The first creation and
    // attempts 1 to 3 use Direct3D 11; attempts 4 and 5 use GDI, and the sixth script then runs to
    // the end.
    platform.scripts = {failingAfterOneFrame(PresentResult::DeviceLost), failingAfterOneFrame(PresentResult::Failed),
                        failingAfterOneFrame(PresentResult::DeviceLost), failingAfterOneFrame(PresentResult::Failed),
                        failingAfterOneFrame(PresentResult::Failed), PresenterScript{}};
    runFor(3.0);
    EXPECT_FALSE(channel.failed());
    EXPECT_EQ(platform.created, kinds({D3D, D3D, D3D, D3D, GDI, GDI}));
    for (int attempt = 1; attempt <= 5; ++attempt) {
        EXPECT_EQ(platform.countLogs(L"surface 0: recreating presenter (attempt " + std::to_wstring(attempt) + L")"), 1)
            << attempt;
    }
    EXPECT_EQ(std::count(platform.wakeWaits.begin(), platform.wakeWaits.end(), 250), 5);
    EXPECT_EQ(channel.presenterName(), L"GDI");
    // Every frame after a loss is full, and it covers what the lost frame did not show.
    int fullFrames = 0;
    for (const PresentRecord& r : platform.presents) fullFrames += r.full;
    EXPECT_EQ(fullFrames, 6) << "the first frame and one after each of five losses";
    ASSERT_GE(platform.presents.size(), 11u);
    // Presents alternate between shown and lost here, so the odd indices 1 to 9 are the lost ones
    // and the index after each is the frame that makes up for it.
    for (size_t i = 1; i < 10; i += 2) {  // the lost frames
        const PresentRecord& lost = platform.presents[i];
        const PresentRecord& next = platform.presents[i + 1];
        EXPECT_TRUE(next.full) << i;
        ASSERT_EQ(lost.dirty.bands().size(), next.dirty.bands().size()) << i;
        // A union equal to the next frame's band means that the lost band lies inside it.
        for (size_t b = 0; b < lost.dirty.bands().size(); ++b)
            EXPECT_EQ(unite(lost.dirty.bands()[b], next.dirty.bands()[b]), next.dirty.bands()[b]) << i << " band " << b;
    }
}

TEST_F(RenderLoopTest, OccludedFrameWaitsAndThenPresentsInFull) {
    PresenterScript s;
    s.results = {PresentResult::Ok, PresentResult::Occluded};
    platform.scripts = {s};
    runFor(1.0);
    ASSERT_GE(platform.presents.size(), 4u);
    // One wait of 100 ms and no new presenter: being hidden is not treated as a loss. At 60
    // ticks/s six ticks fall due during the wait.
    EXPECT_EQ(platform.wakeWaits, std::vector<int64_t>{100});
    EXPECT_FALSE(platform.presents[1].full);
    EXPECT_TRUE(platform.presents[2].full);
    EXPECT_EQ(platform.presents[2].time - platform.presents[1].time, platform.ms(100));
    EXPECT_GE(platform.presents[2].tick - platform.presents[1].tick, 6u) << "the ticks due during the wait ran";
    EXPECT_FALSE(platform.presents[3].full);
    EXPECT_EQ(platform.created, kinds({D3D}));
}

// presenterResizes is the answer of the first presenter; recreationWorks is that of each one made
// after it.
struct ResizeCase {
    const char* name;
    bool presenterResizes;
    bool recreationWorks;
    int32_t width, height;
    std::vector<PresenterKind> created;
    bool failed;
};

TEST_F(RenderLoopTest, ResizeFollowsThePresenterOrRecreatesIt) {
    const ResizeCase cases[] = {
        {"presenter resizes", true, true, 80, 60, {D3D}, false},
        {"presenter refuses, a new one is made", false, true, 80, 60, {D3D, D3D}, false},
        {"both fail", false, false, 80, 60, {D3D, D3D, GDI}, true},
        {"to zero", true, true, 0, 0, {D3D}, false},
    };
    for (const ResizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        PresenterScript first;
        first.resizeOk = c.presenterResizes;
        PresenterScript later;
        later.initOk = c.recreationWorks;
        h.platform.scripts = {first, later};
        h.platform.onPresent = [&](const PresentRecord&) {
            // The size changes during the third present, so presents[3] is the first frame that
            // can follow it.
            if (h.platform.presents.size() == 3) h.channel.setClientSize(c.width, c.height, 96);
        };
        h.runFor(0.2);
        EXPECT_EQ(h.platform.created, c.created);
        EXPECT_EQ(h.channel.failed(), c.failed);
        EXPECT_EQ(h.platform.resizes, (std::vector<std::pair<int32_t, int32_t>>{{c.width, c.height}}));
        // When neither kind can be made, the three frames up to the change are the last.
        if (c.failed) {
            EXPECT_EQ(h.platform.presents.size(), 3u);
            EXPECT_EQ(h.channel.presenterName(), L"none");
            continue;
        }
        if (c.created.size() > 1) {
            EXPECT_EQ(h.platform.initSizes.back(), std::make_pair(c.width, c.height));
        }
        ASSERT_GE(h.platform.presents.size(), 5u);
        EXPECT_TRUE(h.platform.presents[3].full);
        // A client area of 0 x 0 still gets a logical image of 1 x 1, so the engine is not left
        // without pixels.
        EXPECT_EQ(h.platform.presents[3].logicalWidth, std::max(c.width, 1));
        EXPECT_EQ(h.platform.presents[3].logicalHeight, std::max(c.height, 1));
        EXPECT_FALSE(h.platform.presents[4].full);
    }
}

// Several sizes published between two frames: one resize, to the last.
TEST_F(RenderLoopTest, SizesPublishedTogetherEndOnTheLast) {
    platform.onPresent = [&](const PresentRecord&) {
        if (platform.presents.size() == 2) {
            channel.setClientSize(100, 50, 96);
            channel.setClientSize(0, 0, 96);
            channel.setClientSize(90, 70, 192);
        }
    };
    runFor(0.2);
    EXPECT_EQ(platform.resizes, (std::vector<std::pair<int32_t, int32_t>>{{90, 70}}));
    // At 192 dpi the scale is 2, so 90 x 70 client pixels hold 45 x 35 logical ones.
    EXPECT_EQ(platform.presents.back().logicalWidth, 45);
    EXPECT_EQ(platform.presents.back().logicalHeight, 35);
}

// The window changes size again while the presenter follows the first change:
// the later size is followed too, by the next frame.
TEST_F(RenderLoopTest, ASizePublishedDuringAResizeIsFollowedNext) {
    platform.onPresent = [&](const PresentRecord&) {
        if (platform.presents.size() == 2) channel.setClientSize(100, 50, 96);
    };
    // The second size arrives while the loop is still handling the first. If the loop marked the
    // change as handled only after resize returned, this one could be lost.
    platform.onResize = [&](int32_t width, int32_t) {
        if (width == 100) channel.setClientSize(90, 70, 96);
    };
    runFor(0.2);
    EXPECT_EQ(platform.resizes, (std::vector<std::pair<int32_t, int32_t>>{{100, 50}, {90, 70}}));
    ASSERT_GE(platform.presents.size(), 5u);
    // presents[2] still shows the first size; the frame after it takes up the second.
    EXPECT_EQ(platform.presents[2].logicalWidth, 100);
    EXPECT_TRUE(platform.presents[3].full);
    EXPECT_EQ(platform.presents[3].logicalWidth, 90);
    EXPECT_EQ(platform.presents.back().logicalWidth, 90);
    EXPECT_EQ(platform.presents.back().logicalHeight, 70);
}

// Intervals of the vertical blank, and the slack each one gives: half the
// smoothed interval; intervals of 100 ms or more and those under 0.5 ms do
// not count towards the smoothing.
TEST_F(RenderLoopTest, VBlankSlackIsHalfTheSmoothedInterval) {
    const std::vector<int64_t> intervals = {166667, 166667, 166667, 1200000, 100000, 100000, 4000, 166667, 166667};
    // The first blank has no interval before it, so its slack is 0; the next is 166667 / 2 =
    // 83333. The 1200000 counts are 120 ms and the 4000 are 0.4 ms, both outside the limits, so
    // the slack beside them repeats the one before.
    const std::vector<int64_t> slacks = {0, 83333, 83333, 83333, 79166, 75520, 75520, 76497, 76992};
    config.settings.VSync = true;
    config.settings.TickRateHz = 90;
    size_t next = 0;
    platform.vblank = [&] {
        // When the script runs out the stop is requested without a time step, and the loop must
        // present nothing for this last blank: expectedTicks has no entry for it.
        if (next == intervals.size()) {
            channel.requestStop();
            return true;
        }
        platform.advance(intervals[next++]);
        return true;
    };
    runRenderLoop(config, channel, platform);

    // The same pacer, asked at each vertical blank with the expected slack.
    TickPacer model, withoutSlack;
    model.reset(90, kStart, platform.freq);
    withoutSlack.reset(90, kStart, platform.freq);
    std::vector<uint64_t> expectedTicks, ticksWithoutSlack;
    int64_t time = kStart;
    uint64_t total = 0, totalWithoutSlack = 0;
    for (size_t i = 0; i < intervals.size(); ++i) {
        time += intervals[i];
        // The ticks due are summed because a record holds the swarm's total, not the ticks of one
        // frame. maxTicksPerFrame caps what a single late blank can add.
        total += model.ticksDue(time, slacks[i], maxTicksPerFrame);
        totalWithoutSlack += withoutSlack.ticksDue(time, 0, maxTicksPerFrame);
        expectedTicks.push_back(total);
        ticksWithoutSlack.push_back(totalWithoutSlack);
    }
    ASSERT_FALSE(platform.presents.empty());
    for (const PresentRecord& r : platform.presents) {
        SCOPED_TRACE(r.vblanks);
        // vblanks counts the waits up to and including the one before this frame, hence the minus
        // one.
        EXPECT_EQ(r.tick, expectedTicks[size_t(r.vblanks) - 1]);
    }
    EXPECT_NE(expectedTicks, ticksWithoutSlack) << "the script does not show the slack";
    EXPECT_TRUE(platform.timerArms.empty());
}

// A vertical-blank wait that returns at once: after nine short intervals in a
// row the timer paces for 5 s, then the vertical blank is tried again.
TEST_F(RenderLoopTest, VBlankThatDoesNotBlockSwitchesToTheTimerForFiveSeconds) {
    config.settings.VSync = true;
    platform.vblank = [&] {
        // 10 counts at 10 MHz are 1 microsecond, far below a display's refresh interval.
        platform.advance(10);
        return true;
    };
    runFor(12.0);
    const std::wstring line = L"surface 0: vblank wait not blocking; using timer for 5 s";
    EXPECT_EQ(platform.countLogs(line), 3);
    // Nine short intervals need ten waits, and the wait is tried at about 0, 5 and 10 s of the 12:
    // three rounds of ten.
    ASSERT_EQ(platform.vblankTimes.size(), 30u);
    for (size_t i = 1; i < 30; ++i) {
        if (i % 10 != 0) {
            EXPECT_EQ(platform.vblankTimes[i] - platform.vblankTimes[i - 1], 10) << i;
        }
    }
    for (size_t i : {10u, 20u}) {
        const int64_t gap = platform.vblankTimes[i] - platform.vblankTimes[i - 1];
        // The return to the vertical blank happens at a frame, so it may come up to one tick,
        // about 16.7 ms, after the 5 s.
        EXPECT_GE(gap, 5 * platform.freq) << i;
        EXPECT_LT(gap, 5 * platform.freq + platform.ms(17)) << i;
    }
    // 60 ticks a second throughout, on whichever clock.
    EXPECT_NEAR(double(platform.presents.back().tick), 12.0 * 60, 2.0);
    EXPECT_GT(platform.timerArms.size(), 600u);
}

struct NoVBlankCase {
    const char* name;
    bool vsync;
    size_t vblankAttempts;  // in 12 s
};

// A presenter without a vertical-blank wait (GDI): the timer paces, and the
// wait is tried again every 5 s while VSync is on.
TEST_F(RenderLoopTest, WithoutVBlankTheTimerPacesAndVBlankIsRetriedEveryFiveSeconds) {
    const NoVBlankCase cases[] = {{"VSync on", true, 3}, {"VSync off", false, 0}};
    for (const NoVBlankCase& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        h.config.settings.VSync = c.vsync;
        // Backend 2 is GDI, and with no vblank hook its wait returns false at once, though the
        // attempt is still recorded.
        h.config.settings.Backend = 2;
        h.runFor(12.0);
        ASSERT_EQ(h.platform.vblankTimes.size(), c.vblankAttempts);
        for (size_t i = 0; i < h.platform.vblankTimes.size(); ++i) {
            EXPECT_GE(h.platform.vblankTimes[i] - kStart, int64_t(i) * 5 * h.platform.freq);
            EXPECT_LT(h.platform.vblankTimes[i] - kStart, int64_t(i) * 5 * h.platform.freq + h.platform.ms(17));
        }
        EXPECT_NEAR(double(h.platform.presents.size()), 12.0 * 60, 1.0);
        EXPECT_EQ(h.platform.presents.back().tick, h.platform.presents.size());
    }
}

struct TimerCase {
    const char* name;
    int64_t frequency;
    bool timerWorks;
    int64_t firstArm;      // 100 ns units, or 0 when none is expected
    int64_t firstWakeWait;  // ms, or 0 when none is expected
};

TEST_F(RenderLoopTest, TimerWaitsUntilTheDeadlineOrFallsBackToEventTimeouts) {
    // One tick at 60 per second is 166666.67 units of 100 ns, cut to 166666 at either frequency.
    // Without a timer the wait is in whole milliseconds, 16 of the 16.67.
    const TimerCase cases[] = {
        {"timer at 10 MHz", 10000000, true, 166666, 0},
        {"timer at 3 MHz", 3000000, true, 166666, 0},
        {"no timer", 10000000, false, 166666, 16},
    };
    for (const TimerCase& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        h.platform.freq = c.frequency;
        h.platform.timerWorks = c.timerWorks;
        h.runFor(1.0);
        ASSERT_FALSE(h.platform.timerArms.empty());
        EXPECT_EQ(h.platform.timerArms.front(), c.firstArm);
        if (c.firstWakeWait) {
            ASSERT_FALSE(h.platform.wakeWaits.empty());
            EXPECT_EQ(h.platform.wakeWaits.front(), c.firstWakeWait);
            // The rest below a millisecond is waited as 1 ms. A wait of 0 would leave the clock
            // standing and the loop turning in place.
            EXPECT_EQ(*std::min_element(h.platform.wakeWaits.begin(), h.platform.wakeWaits.end()), 1);
        } else {
            EXPECT_TRUE(h.platform.wakeWaits.empty());
        }
        // Presents only when a tick is due: one per deadline, 60 in the second.
        EXPECT_EQ(h.platform.presents.size(), 60u);
        for (size_t i = 0; i < h.platform.presents.size(); ++i) EXPECT_EQ(h.platform.presents[i].tick, i + 1);
    }
}

// Rate 1 on a 60 Hz vertical blank: most blanks have no tick and are not
// presented; a resize makes the next blank present a full frame without a tick.
TEST_F(RenderLoopTest, WithoutATickDueOnlyAPendingRedrawIsPresented) {
    config.settings.VSync = true;
    config.settings.TickRateHz = 1;
    bool resized = false;
    platform.vblank = [&] {
        // Moves to the next multiple of 166667 counts after the start; when already on one, a
        // whole period on.
        platform.advanceTo(platform.clock + 166667 - (platform.clock - kStart) % 166667);
        if (!resized && platform.clock - kStart >= platform.ms(500)) {
            channel.setClientSize(70, 50, 96);
            resized = true;
        }
        return true;
    };
    runFor(2.5);
    // Tick 1, the redraw after the resize with the tick still 1, then ticks 2 and 3, out of about
    // 150 blanks.
    ASSERT_EQ(platform.presents.size(), 4u);
    const uint64_t ticks[] = {1, 1, 2, 3};
    const bool full[] = {true, true, false, false};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(platform.presents[i].tick, ticks[i]) << i;
        EXPECT_EQ(platform.presents[i].full, full[i]) << i;
    }
    EXPECT_EQ(platform.presents[1].logicalWidth, 70);
    EXPECT_GT(platform.vblankTimes.size(), 140u);
}

TEST_F(RenderLoopTest, TwoCaptureRequestsGiveOneCaptureOfTheLaterPath) {
    // Both requests come before the loop starts; the second replaces the first, and the picture is
    // of tick 1. The third is made during present 5 and taken one frame later, at tick 6.
    channel.requestCapture(L"first.png");
    channel.requestCapture(L"second.png");
    platform.onPresent = [&](const PresentRecord&) {
        if (platform.presents.size() == 5) channel.requestCapture(L"missing\\third.png");
    };
    runFor(0.5);
    ASSERT_EQ(platform.captures.size(), 2u);
    EXPECT_EQ(platform.captures[0], std::make_pair(std::wstring(L"second.png"), uint64_t(1)));
    EXPECT_EQ(platform.captures[1], std::make_pair(std::wstring(L"missing\\third.png"), uint64_t(6)));
    EXPECT_EQ(platform.countLogs(L"capture second.png: ok"), 1);
    EXPECT_EQ(platform.countLogs(L"capture missing\\third.png: FAILED"), 1);
    // The window hears of each picture; the user hears why the second failed.
    EXPECT_EQ(platform.captureResults, (std::vector<bool>{true, false}));
    EXPECT_EQ(platform.fileFailures, (std::vector<std::wstring>{L"capture missing\\third.png 3"}));
    EXPECT_FALSE(channel.failed());
}

// endAtPresent and resizeAtPresent count presents from 1. unaskedEnds is how often the window must
// be told of an end it did not request.
struct RecordingCase {
    const char* name;
    const wchar_t* path;
    int endAtPresent;    // a second toggle; 0: none
    int resizeAtPresent;  // 0: none
    double seconds;
    size_t diskBytes;
    bool kept;
    int64_t frames;      // -1: some
    int unaskedEnds;
    uint32_t failure = 0;  // the system code the user is told of
};

// A recording starts at the fourth frame and ends when asked, at its time
// limit, on a resize, or with the loop; a file that cannot be created or
// written leaves nothing, and an end the window did not ask for is told to it.
TEST_F(RenderLoopTest, RecordingsEndAsAskedOrByThemselves) {
    const RecordingCase cases[] = {
        {"ended by a second toggle, the last tick worth 1", L"a.gif", 20, 0, 1.0, SIZE_MAX, true, -1, 0},
        {"ended by a second toggle, the last tick worth 2", L"a.gif", 22, 0, 1.0, SIZE_MAX, true, -1, 0},
        {"ended with the loop", L"b.gif", 0, 0, 1.0, SIZE_MAX, true, -1, 0},
        {"sixty seconds at most", L"c.gif", 0, 0, 62.0, SIZE_MAX, true, 1800, 1},
        {"ended by a resize", L"d.gif", 0, 10, 1.0, SIZE_MAX, true, -1, 1},
        {"a full disk", L"e.gif", 0, 0, 1.0, 3000, false, 0, 1, kDiskFull},
        {"an unwritable folder", L"missing\\f.gif", 0, 0, 1.0, SIZE_MAX, false, 0, 1, kPathNotFound},
    };
    for (const RecordingCase& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        uint64_t startTick = 0, endTick = 0;
        h.platform.diskBytes = c.diskBytes;
        h.platform.onPresent = [&](const PresentRecord& record) {
            const size_t n = h.platform.presents.size();
            if (n == 3) {
                EXPECT_TRUE(h.channel.toggleRecording(c.path));
                startTick = record.tick;
            }
            if (int(n) == c.endAtPresent) {
                // A toggle returns whether recording is now on; when it switches off, the path is
                // not used.
                EXPECT_FALSE(h.channel.toggleRecording(L"unused.gif"));
                endTick = record.tick;
            }
            if (int(n) == c.resizeAtPresent) h.channel.setClientSize(80, 60, 96);
        };
        h.runFor(c.seconds);
        EXPECT_FALSE(h.channel.recording());
        EXPECT_EQ(h.platform.unaskedRecordingEnds, c.unaskedEnds);
        std::vector<std::wstring> failures;
        if (c.failure != 0) failures.push_back(L"recording " + std::wstring(c.path) + L" " + std::to_wstring(c.failure));
        EXPECT_EQ(h.platform.fileFailures, failures);
        if (!c.kept) {
            EXPECT_TRUE(h.platform.recordings.empty());
            EXPECT_EQ(h.platform.countLogs(L"recording " + std::wstring(c.path) + L": FAILED"), 1);
            continue;
        }
        ASSERT_EQ(h.platform.recordings.size(), 1u);
        const RecordedFile& file = h.platform.recordings.begin()->second;
        EXPECT_EQ(h.platform.recordings.begin()->first, c.path);
        EXPECT_TRUE(file.committed);
        ASSERT_GT(file.bytes.size(), 6u);
        // The GIF signature at the start and the trailer byte at the end show that the file was
        // finished, not just begun.
        EXPECT_EQ(std::string(file.bytes.begin(), file.bytes.begin() + 6), "GIF89a");
        EXPECT_EQ(file.bytes.back(), 0x3B);
        int64_t frames = c.frames;
        // Two ticks a frame from the tick after the request, up to the frame
        // of the end request; a last tick worth under 2 hundredths joins the
        // frame before it.
        if (endTick != 0) {
            // Toggles at ticks 3 and 20 give 17 ticks: eight frames of two, and a last tick that
            // is worth 1 hundredth and joins the eighth. With the end at tick 22 there are 19
            // ticks, and the last is worth 2 and makes a tenth frame.
            const int64_t ticks = int64_t(endTick - startTick);
            const bool ownLastFrame = ticks % 2 == 1 && gifCentisecondsAt(ticks, 60) - gifCentisecondsAt(ticks - 1, 60) >= 2;
            frames = ticks / 2 + (ownLastFrame ? 1 : 0);
        }
        // A case with -1 and no second toggle, such as the one ended by a resize, has no exact
        // count to compare.
        if (frames >= 0) {
            EXPECT_EQ(h.platform.countLogs(L"recording " + std::wstring(c.path) + L": ok, " +
                                           std::to_wstring(frames) + L" frames"),
                      1);
        }
    }
}

struct MouseCase {
    const char* name;
    bool active;
    int32_t x, y;
    bool inside;
    int16_t logicalX, logicalY;
};

// Pixel scale 3 on 64 x 48: a 21 x 16 logical area covering client pixels 0 .. 62, 0 .. 47.
TEST_F(RenderLoopTest, MousePointsInsideTheLogicalAreaLeadTheWasp) {
    // Client pixels are divided by 3: 31 and 20 give 10 and 6, and 62 and 47 give the last logical
    // pixel, 20 and 15. Column 21 * 3 = 63 is the first one outside, since the 64th client column
    // holds no whole logical pixel.
    const MouseCase cases[] = {
        {"inside", true, 31, 20, true, 10, 6},
        {"last logical pixel", true, 62, 47, true, 20, 15},
        {"right of the logical area", true, 63, 10, false, 0, 0},
        {"negative", true, -1, 5, false, 0, 0},
        {"int16 extremes", true, 32767, -32768, false, 0, 0},
        {"inactive", false, 31, 20, false, 0, 0},
    };
    for (const MouseCase& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        h.channel.setMousePosition(c.active, c.x, c.y);
        h.config.settings.PixelScale = 3;
        h.runFor(0.1);
        ASSERT_FALSE(h.platform.presents.empty());
        const PresentRecord& last = h.platform.presents.back();
        EXPECT_EQ(last.logicalWidth, 21);
        EXPECT_EQ(last.logicalHeight, 16);
        // The same swarm run for the same ticks without a mouse. A point outside the area must
        // leave the wasp exactly where this one has it.
        Engine reference;
        reference.configure(h.config.settings, 64, 48, 96, false, h.config.seed);
        reference.runTicks(int32_t(last.tick));
        if (c.inside) {
            EXPECT_EQ(last.wasp.x0, c.logicalX);
            EXPECT_EQ(last.wasp.y0, c.logicalY);
        } else {
            EXPECT_EQ(last.wasp.x0, reference.swarm().wasp().x0);
            EXPECT_EQ(last.wasp.y0, reference.swarm().wasp().y0);
        }
    }
}

TEST_F(RenderLoopTest, StopDuringTheRecreationWaitEndsItAndRecreatesOnce) {
    PresenterScript lost;
    lost.results = {PresentResult::Ok, PresentResult::DeviceLost};
    platform.scripts = {lost, PresenterScript{}};
    int64_t waitStarted = 0;
    platform.onWakeWait = [&](int64_t ms) {
        // 250 ms is the pause before a presenter is made again; waits of other lengths are left
        // alone.
        if (ms == 250) {
            waitStarted = platform.clock;
            channel.requestStop();
        }
    };
    runFor(5.0);
    EXPECT_EQ(platform.clock, waitStarted) << "the wait did not end at once";
    // The new presenter is still made after the stop, but presents nothing.
    EXPECT_EQ(platform.created, kinds({D3D, D3D}));
    EXPECT_EQ(platform.presents.size(), 2u);
    EXPECT_FALSE(channel.failed());
    EXPECT_EQ(channel.presenterName(), L"Direct3D 11");
}

// A new rate paces the running swarm from the next frame on: 60 ticks/s for
// the first 30 ticks, then 240 (a tick each frame), then 60 again; the swarm
// never starts again.
TEST_F(RenderLoopTest, ANewTickRatePacesTheRunningSwarm) {
    platform.onPresent = [&](const PresentRecord& p) {
        if (p.tick == 30) channel.setTickRate(240);
        if (p.tick == 270) channel.setTickRate(60);
    };
    runFor(2.0);
    ASSERT_GT(platform.presents.size(), 300u);
    auto interval = [&](size_t i) { return platform.presents[i].time - platform.presents[i - 1].time; };
    for (size_t i = 1; i < platform.presents.size(); ++i) {
        const uint64_t before = platform.presents[i - 1].tick;
        EXPECT_EQ(platform.presents[i].tick, before + 1) << "present " << i;
        if (before == 30 || before == 270) continue;  // the frame of the switch
        const bool fast = before > 30 && before < 270;
        // Deadlines fall on whole counts, so an interval may differ from the exact one by up to a
        // count: 10000000 / 60 is 166666.67.
        EXPECT_NEAR(double(interval(i)), double(platform.freq) / (fast ? 240.0 : 60.0), 1.0) << "present " << i;
    }
    // 0.5 s at 60, 1 s at 240, the rest at 60.
    EXPECT_NEAR(double(platform.presents.size()), 30 + 240 + 30, 2.0);
}

// The last line says how many ticks ran and which of them the screen showed
// last, newest first, and since when: a frame that was not shown does not count.
TEST_F(RenderLoopTest, TheStopLineNamesTheLatestFramesShown) {
    PresenterScript s;
    s.results.assign(10, PresentResult::Ok);
    // The eleventh present is the occluded one, during which the hook stops the loop; it counts as
    // a tick but not as shown.
    s.results.push_back(PresentResult::Occluded);
    platform.scripts = {s};
    platform.onPresent = [&](const PresentRecord&) {
        if (platform.presents.size() == 11) channel.requestStop();
    };
    runFor(10.0);
    ASSERT_EQ(platform.presents.size(), 11u);
    std::wstring expected = L"surface 0: stopped after 11 ticks; shown last: ";
    // Index 10 was not shown, so the list runs from index 9 down to 2, and ticks 1 and 2 are no
    // longer in it.
    for (size_t i = 9; i >= 2; --i) {  // the eight latest shown
        const PresentRecord& shown = platform.presents[i];
        expected += (i == 9 ? L"tick " : L", tick ") + std::to_wstring(shown.tick) + L" " +
                    std::to_wstring((platform.clock - shown.time) * 1000 / platform.freq) + L" ms before";
    }
    EXPECT_EQ(platform.logs.back(), expected);
    // The times are cut to whole milliseconds: 16.67 gives 16 and 33.33 gives 33.
    EXPECT_NE(expected.find(L"tick 10 16 ms before, tick 9 33 ms before"), std::wstring::npos) << "60 ticks a second";
}

TEST_F(RenderLoopTest, StopBeforeTheFirstFramePresentsNothing) {
    channel.requestStop();
    runFor(1.0);
    // With nothing shown the line ends after the count. The presenter is still made, though no
    // frame follows.
    EXPECT_EQ(platform.logs.back(), L"surface 0: stopped after 0 ticks");
    EXPECT_TRUE(platform.presents.empty());
    EXPECT_FALSE(channel.failed());
    EXPECT_EQ(platform.created, kinds({D3D}));
}

struct ThrowCase {
    const char* name;
    bool initThrows, presentThrows;
    const wchar_t* line;
};

// The exception must not leave runRenderLoop: it is caught, its text goes to the log under the
// surface's index, and the surface ends as failed with no presenter.
TEST_F(RenderLoopTest, AnExceptionMarksTheSurfaceFailedAndIsLogged) {
    const ThrowCase cases[] = {
        {"init", true, false, L"surface 3: no device memory"},
        {"present", false, true, L"surface 3: std::bad_alloc"},
    };
    for (const ThrowCase& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        PresenterScript s;
        s.initThrows = c.initThrows;
        s.presentThrows = c.presentThrows;
        h.platform.scripts = {s};
        h.config.index = 3;
        h.runFor(10.0);
        EXPECT_TRUE(h.channel.failed());
        EXPECT_EQ(h.channel.presenterName(), L"none");
        ASSERT_FALSE(h.platform.logs.empty());
        EXPECT_EQ(h.platform.logs.back(), c.line);
    }
}

TEST_F(RenderLoopTest, PresentTimeIsAMovingAverage) {
    PresenterScript s;
    s.presentCost = platform.ms(4);
    PresenterScript cheaper;
    cheaper.presentCost = platform.ms(2);
    s.results = {PresentResult::Failed};
    // The first present costs 4 ms and fails, so the second script, at 2 ms, serves the rest.
    platform.scripts = {s, cheaper};
    platform.onPresent = [&](const PresentRecord&) {
        if (platform.presents.size() == 3) channel.requestStop();
    };
    runFor(10.0);
    ASSERT_EQ(channel.framesPresented(), 3u);
    // The first time is taken as it is, then each new one weighs 0.05: 0.05 * 2 + 0.95 * 4 = 3.9,
    // and 0.05 * 2 + 0.95 * 3.9 = 3.805. The failed present counts in both the average and
    // framesPresented.
    const double second = 0.05 * 2.0 + 0.95 * 4.0;
    EXPECT_DOUBLE_EQ(channel.presentMsAverage(), 0.05 * 2.0 + 0.95 * second);
}

// Two windows onto one 96 x 48 world: 64 x 48 at 0,0 and 32 x 32 at 64,8.
WindowHandle const spanA = reinterpret_cast<WindowHandle>(0xA);
// The handles are labels that the fakes store and the tests compare; no window stands behind them.
WindowHandle const spanB = reinterpret_cast<WindowHandle>(0xB);

// The rectangles are left, top, right, bottom, each with its dpi. The parts come back in the order
// given, so the first entry is the window that normally sets the pace.
std::vector<SpanWindow> twoSpanWindows() {
    const SpanWorld world = *computeSpanWorld({{{0, 0, 64, 48}, 96}, {{64, 8, 96, 40}, 96}}, testSettings());
    return {{spanA, world.parts[0].layout}, {spanB, world.parts[1].layout}};
}

class RenderLoopSpanTest : public RenderLoopTest {
protected:
    RenderLoopSpanTest() {
        config.kind = SurfaceKind::SaverSurface;
        config.window = spanA;
        config.span = twoSpanWindows();
    }
};

// Each window presents through its own presenter with its view of the world;
// only the first waits for the vertical blank; a window presents exactly on
// the ticks that changed its part, and only what changed there.
TEST_F(RenderLoopSpanTest, EachWindowPresentsItsPartWhenItChanged) {
    config.settings.VSync = true;
    runFor(2.0);
    EXPECT_EQ(platform.initWindows, (std::vector<std::pair<WindowHandle, bool>>{{spanA, true}, {spanB, false}}));
    EXPECT_EQ(platform.logs[0], L"surface 0: world 96x48 scale 1 across 2 windows, 20 bees, seed 7");
    EXPECT_EQ(platform.countLogs(L"surface 0: window 2: client 32x32 shows 64,8-96,40"), 1);

    // The same world, ticked alone: which ticks changed which part.
    Engine replay;
    // The settings, the world's size and the seed must match what the loop uses, or the replay
    // runs a different swarm and the comparisons below mean nothing.
    replay.configure(spanEngineSettings(config.settings), 96, 48, 96, false, 7);
    const DirtyRect parts[] = {{0, 0, 64, 48}, {64, 8, 96, 40}};
    std::vector<uint64_t> wanted[2];
    std::vector<DirtyRegion> changed[2];
    const uint64_t ticks = platform.presents.back().tick;
    ASSERT_GT(ticks, 60u);
    DirtyRegion dirty;
    for (uint64_t t = 1; t <= ticks; ++t) {
        replay.runTicks(1, std::nullopt, &dirty);
        for (int w = 0; w < 2; ++w) {
            DirtyRegion cut;
            // Keeps what of the tick's changes lies inside this window's part; an empty result
            // means that the window should not present for this tick.
            cut.unite(dirty, parts[w]);
            if (!cut.empty()) wanted[w].push_back(t);
            changed[w].push_back(cut);
        }
    }
    std::vector<uint64_t> presented[2];
    uint64_t fullAt[2] = {0, 0};
    for (const PresentRecord& p : platform.presents) {
        const int w = p.window == spanA ? 0 : 1;
        ASSERT_TRUE(p.window == spanA || p.window == spanB);
        // The offset is where the world's pixel (0, 0) falls in the window: the second window
        // shows the world from 64, 8, so its offset is -64, -8.
        EXPECT_EQ(p.offsetX, w == 0 ? 0 : -64);
        EXPECT_EQ(p.offsetY, w == 0 ? 0 : -8);
        EXPECT_EQ(p.logicalWidth, 96);
        if (p.full) {
            EXPECT_TRUE(presented[w].empty() && fullAt[w] == 0) << "only the first frame is full";
            fullAt[w] = p.tick;
            continue;
        }
        presented[w].push_back(p.tick);
        EXPECT_EQ(p.dirty.bands(), changed[w][p.tick - 1].bands()) << "window " << w << " tick " << p.tick;
    }
    for (int w = 0; w < 2; ++w) {
        EXPECT_EQ(fullAt[w], 1u) << "both show the first tick";
        // The first frame is full and not listed in presented, so its tick is taken out of the
        // expected list too.
        std::erase_if(wanted[w], [&](uint64_t t) { return t <= fullAt[w]; });
    }
    EXPECT_EQ(presented[0], wanted[0]);
    EXPECT_EQ(presented[1], wanted[1]);
    // Each frame's copies are shown once both windows made theirs, by both presenters.
    ASSERT_FALSE(platform.shows.empty());
    for (const ShowRecord& show : platform.shows) {
        const auto upToTick = std::count_if(platform.presents.begin(), platform.presents.end(),
                                            [&](const PresentRecord& p) { return p.tick <= show.tick; });
        // If a copy were shown between the two windows' presents of one tick, the second would be
        // missing from presentsBefore and the counts would differ.
        EXPECT_EQ(show.presentsBefore, size_t(upToTick)) << "shown at tick " << show.tick;
    }
    EXPECT_EQ(std::count_if(platform.shows.begin(), platform.shows.end(),
                            [](const ShowRecord& show) { return show.window == spanB; }),
              std::count_if(platform.shows.begin(), platform.shows.end(),
                            [](const ShowRecord& show) { return show.window == spanA; }));
    EXPECT_EQ(platform.logs.back().rfind(L"surface 0: stopped after " + std::to_wstring(channel.ticksRun()) + L" ticks;", 0), 0u)
        << "every tick counted once, whatever the windows: " << std::string(platform.logs.back().begin(), platform.logs.back().end());
    EXPECT_LT(wanted[1].size(), ticks) << "the fixture should have ticks that leave the small window alone";
}

TEST_F(RenderLoopSpanTest, AWindowWithoutAPresenterLeavesTheOthersGoingOn) {
    PresenterScript broken;
    broken.initOk = false;
    // Scripts go by creation: window 1 takes the first, and the second serves both tries of window
    // 2, Direct3D 11 and then GDI.
    platform.scripts = {PresenterScript{}, broken};  // the first window's presenter, then none
    runFor(0.5);
    EXPECT_FALSE(channel.failed());
    EXPECT_EQ(platform.countLogs(L"surface 0: window 2: Direct3D 11 unavailable, falling back to GDI"), 1);
    ASSERT_FALSE(platform.presents.empty());
    for (const PresentRecord& p : platform.presents) EXPECT_EQ(p.window, spanA);
    EXPECT_EQ(channel.presenterName(), L"Direct3D 11");
    EXPECT_EQ(platform.abandoned, std::vector<WindowHandle>{spanB}) << "told once, to paint itself black";
}

TEST_F(RenderLoopSpanTest, WithoutTheFirstWindowTheNextOneSetsThePace) {
    PresenterScript broken;
    broken.initOk = false;
    platform.scripts = {broken, broken, PresenterScript{}};  // window 1: neither presenter; window 2: its first
    config.settings.VSync = true;
    platform.vblank = [this] {
        // One refresh at 60 Hz, so 0.5 s holds about 30 blanks.
        platform.advance(platform.freq / 60);
        return true;
    };
    runFor(0.5);
    EXPECT_FALSE(channel.failed());
    EXPECT_EQ(platform.abandoned, std::vector<WindowHandle>{spanA});
    ASSERT_FALSE(platform.presents.empty());
    for (const PresentRecord& p : platform.presents) EXPECT_EQ(p.window, spanB);
    EXPECT_GT(platform.vblankTimes.size(), 20u) << "the second window's vertical blank paces the loop";
}

TEST_F(RenderLoopSpanTest, WhenEveryWindowLosesItsPresenterTheSurfaceFails) {
    PresenterScript lostOnce;
    lostOnce.results = {PresentResult::Ok, PresentResult::DeviceLost};
    PresenterScript broken;
    broken.initOk = false;
    // Window 2 has none from the start; window 1 loses its own and gets no other.
    platform.scripts = {lostOnce, broken, broken, broken};
    runFor(10.0);
    EXPECT_TRUE(channel.failed());
    EXPECT_EQ(channel.presenterName(), L"none");
    EXPECT_EQ(platform.countLogs(L"surface 0: window 1: recreating presenter (attempt 1)"), 1);
    // In the order they were given up: window 2 at the start, window 1 after its loss.
    EXPECT_EQ(platform.abandoned, (std::vector<WindowHandle>{spanB, spanA}));
    EXPECT_LT(platform.clock, kStart + 10 * platform.freq) << "the loop ended when nothing could present";
}

TEST_F(RenderLoopSpanTest, TheStopLineNamesWhatEachWindowShowed) {
    runFor(1.0);
    const std::wstring& line = platform.logs.back();
    const std::wstring head = L"surface 0: stopped after " + std::to_wstring(platform.presents.back().tick) +
                              L" ticks; window 1 shown last: tick ";
    EXPECT_EQ(line.substr(0, head.size()), head) << line;
    EXPECT_NE(line.find(L"; window 2 shown last: tick "), std::wstring::npos) << line;
}

TEST(MouseWord, HalvesRoundTrip) {
    const std::pair<int32_t, int32_t> points[] = {{0, 0}, {-1, -1}, {32767, -32768}, {-32768, 32767}, {5, -7}};
    for (const auto& [x, y] : points) {
        // x is in the upper 32 bits and y in the lower. (-1, -1) sets all 64 bits and must still
        // decode as a point, so kNoMouse has to be another value.
        const std::optional<ClientPoint> back = decodeMouse(encodeMouse(true, x, y));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->x, x);
        EXPECT_EQ(back->y, y);
    }
    EXPECT_EQ(encodeMouse(true, 1, 2), int64_t(0x0000000100000002));
    // The sign of one half must not reach the other: x = -1 fills the upper half alone.
    EXPECT_EQ(encodeMouse(true, -1, 2), int64_t(0xFFFFFFFF00000002));
    EXPECT_EQ(encodeMouse(false, 1, 2), kNoMouse);
    EXPECT_FALSE(decodeMouse(kNoMouse));
}

}  // namespace
}  // namespace quillmoor

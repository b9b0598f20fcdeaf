// The promise: the same seed, settings and tick count give identical frames,
// whatever the thread count, the kernels or the tuners do.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <thread>
#include <tuple>
#include <utility>

#include "engine/bee_kernels.h"
#include "engine/engine.h"
#include "sched/parallel_draw.h"
#include "sched/parallel_step.h"
#include "sched/worker_pool.h"

namespace quillmoor {
namespace {

struct SchedulerUnderTest {
    const char* name;
    int32_t profile;
    int32_t cap;
    int32_t beeKernel;
};

// Optionally every engine is resized to a new client size before a tick.
struct Resize {
    int tick = -1;
    int32_t width = 0, height = 0;
};

// Pools and calibrated schedulers are costly; they are shared by every case.
class EngineDeterminism : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const int32_t all = int32_t(std::max(2u, std::thread::hardware_concurrency()));
        const SchedulerUnderTest kinds[] = {
            {"manual cap 1", 4, 1, 1},          {"manual cap 2, optimized", 4, 2, 2},
            {"manual cap 3, AVX2", 4, 3, 3},    {"manual cap 8, AVX2 hand-written", 4, 8, 4},
            {"maximum, all processors", 3, all, 0}, {"balanced cap 3", 2, 3, 0},
        };
        for (const SchedulerUnderTest& k : kinds) {
            auto run = std::make_unique<Run>();
            run->name = k.name;
            run->pool = std::make_unique<WorkerPool>(k.cap - 1);
            run->scheduler = std::make_unique<Scheduler>(k.profile, k.cap, k.cap, run->pool.get());
            run->scheduler->calibrate(k.beeKernel, 0);
            runs().push_back(std::move(run));
        }
    }
    static void TearDownTestSuite() { runs().clear(); }

    struct Run {
        const char* name;
        std::unique_ptr<WorkerPool> pool;
        std::unique_ptr<Scheduler> scheduler;
    };
    static std::vector<std::unique_ptr<Run>>& runs() {
        static std::vector<std::unique_ptr<Run>> all;
        return all;
    }

    // Ticks an engine without scheduler and one per scheduler side by side;
    // returns how many of them tuned their thread counts on line.
    static int expectIdentical(const Settings& settings, int32_t width, int32_t height, int ticks,
                               Resize resize = {}) {
        Engine reference;
        reference.configure(settings, width, height, 96, false, 4242);
        std::vector<std::unique_ptr<Engine>> engines;
        for (auto& run : runs()) {
            engines.push_back(std::make_unique<Engine>(run->scheduler.get()));
            engines.back()->configure(settings, width, height, 96, false, 4242);
        }
        const Framebuffer& want = reference.framebuffer();
        for (int t = 0; t < ticks; ++t) {
            if (t == resize.tick) {
                EXPECT_TRUE(reference.resize(resize.width, resize.height, 96));
                for (auto& engine : engines) engine->resize(resize.width, resize.height, 96);
            }
            const DirtyRect expected = reference.runTicks(1);
            for (size_t e = 0; e < engines.size(); ++e) {
                SCOPED_TRACE(runs()[e]->name);
                const DirtyRect got = engines[e]->runTicks(1);
                EXPECT_EQ(got, expected) << "tick " << t;
                const Framebuffer& fb = engines[e]->framebuffer();
                EXPECT_EQ(0, std::memcmp(fb.pixels(), want.pixels(), size_t(fb.size()))) << "tick " << t;
                if (::testing::Test::HasFailure()) return 0;
            }
        }
        int tuned = 0;
        for (auto& engine : engines) tuned += engine->simulationTuner().enabled() && engine->drawingTuner().enabled();
        return tuned;
    }
};

Settings swarmOf(int32_t bees, uint8_t variant, int32_t trail, bool xorDraw, bool drift) {
    Settings s;
    s.Bees = bees;
    s.Variant = variant;
    s.Trail = trail;
    s.XorDraw = xorDraw;
    s.Drift = drift;
    s.DriftEverySeconds = 2;
    s.DriftSeconds = 1;
    s.TickRateHz = 30;  // drift episodes come every 60 ticks
    return s;
}

TEST_F(EngineDeterminism, HistoricalSwarmAllVariants) {
    for (uint8_t variant : {0, 1, 2}) {
        SCOPED_TRACE(int(variant));
        expectIdentical(swarmOf(100, variant, 1, false, true), 640, 480, 150);
    }
}

TEST_F(EngineDeterminism, FiveThousandBeesWithTrailsXorAndDriftWhileTunersProbe) {
    // 260 ticks: the measured plans' tuners start their first probe at tick 240.
    EXPECT_GT(expectIdentical(swarmOf(5000, 0, 3, false, true), 800, 600, 260), 0);
    expectIdentical(swarmOf(5000, 2, 2, true, true), 800, 600, 120);
    expectIdentical(swarmOf(5000, 1, 1, false, false), 333, 200, 120);
}

TEST_F(EngineDeterminism, ResizeInTheMiddleOfARun) {
    expectIdentical(swarmOf(5000, 0, 2, false, true), 800, 600, 60, {30, 640, 700});
    expectIdentical(swarmOf(5000, 1, 8, true, false), 500, 500, 60, {20, 900, 300});
}

TEST_F(EngineDeterminism, TwoHundredThousandBees) {
    expectIdentical(swarmOf(200000, 0, 1, false, true), 1152, 900, 12);
    expectIdentical(swarmOf(200000, 1, 2, true, true), 1152, 900, 8);
}

// The bounds a parallel step finds are those of all bees, also when the pool
// has no helpers or the step one thread (one call for every bee) and the
// scratch holds the chunks of a larger swarm stepped before.
TEST(ParallelTick, BoundsFoundWhileSteppingAreThoseOfAllBees) {
    std::vector<SegmentBounds> chunkBounds;
    for (const auto& [workers, threads] : {std::pair{3, 4}, std::pair{0, 4}, std::pair{3, 1}}) {
        WorkerPool pool(workers);
        for (int32_t bees : {5000, 300}) {
            SCOPED_TRACE(testing::Message() << "workers " << workers << ", threads " << threads << ", bees " << bees);
            SwarmConfig c;
            c.width = 400, c.height = 300, c.bees = bees, c.trail = 3, c.seed = 99;
            Swarm swarm;
            swarm.init(c);
            for (int tick = 0; tick < 5; ++tick) {
                const SegmentBounds found =
                    stepSwarmFindingBounds(swarm, beeKernelFunction(1), pool, threads, std::nullopt, chunkBounds);
                const SegmentBounds all = segmentBounds(swarm.segments(), 0, swarm.count());
                ASSERT_EQ(std::tie(found.x0, found.x1, found.y0, found.y1), std::tie(all.x0, all.x1, all.y0, all.y1));
                swarm.finishTick();
            }
        }
    }
}

// Every thread count of the parallel simulation and drawing from 1 to 16 and
// all processors, against one thread with the reference kernel, tick by
// tick: framebuffer bytes and dirty rectangles.
TEST(ParallelTick, IdenticalForEveryThreadCount) {
    struct Case {
        const char* name;
        SwarmConfig config;
        int ticks;
        std::vector<int32_t> threads;
    };
    const int32_t all = int32_t(std::max(2u, std::thread::hardware_concurrency()));
    std::vector<int32_t> everyCount;
#ifdef __SANITIZE_THREAD__
    // The same races in fewer rounds: ThreadSanitizer runs ten times slower.
    constexpr int tickLimit = 6;
    everyCount = {1, 2, 3, 16};
#else
    constexpr int tickLimit = 1000;
    for (int32_t t = 1; t <= 16; ++t) everyCount.push_back(t);
#endif
    everyCount.push_back(all);
    auto config = [](uint8_t variant, int32_t bees, int32_t trail, int32_t width, int32_t height) {
        SwarmConfig c;
        c.variant = variant;
        c.bees = bees;
        c.trail = trail;
        c.width = width;
        c.height = height;
        c.seed = 777;
        return c;
    };
    std::vector<Case> cases = {
        {"historical", config(0, 100, 1, 400, 300), 40, everyCount},
        {"5000 bees, trail 8", config(0, 5000, 8, 500, 400), 16, everyCount},
        {"xswarm order, trail 8", config(1, 5000, 8, 500, 400), 16, everyCount},
        {"200000 bees", config(0, 200000, 1, 1152, 900), 4, {2, 7, 16, all}},
        // The benchmark's world: a swarm that has not closed in yet spans the
        // frame, wider than the maps' memory allows a map per thread.
        {"10000 bees, 5120 x 1440", config(1, 10000, 3, 5120, 1440), 6, {3, 15, all}},
        {"a million bees", config(0, 1000000, 1, 5120, 1440), 3, {all}},
    };
    SwarmConfig drift = config(2, 3000, 1, 500, 400);
    drift.driftEvery = 4, drift.driftPercent = 50, drift.driftTicks = 6;
    cases.push_back({"drift", drift, 16, everyCount});
    // No border and fast bees: the swarm keeps crossing the framebuffer's edges.
    SwarmConfig edges = config(0, 3000, 2, 120, 90);
    edges.border = 0, edges.waspVelocity = 40, edges.waspAcceleration = 20, edges.beeVelocity = 30;
    cases.push_back({"crossing the edges", edges, 40, everyCount});

    WorkerPool pool(all - 1);
    const BeeKernelFn reference = beeKernelFunction(1);
    const BeeKernelFn fastest = beeKernelFunction(4);
    for (const Case& c : cases) {
        for (const bool xorDraw : {false, true}) {
            if (xorDraw && c.config.variant == 0) continue;
            DrawState state;
            state.xswarmOrder = c.config.variant != 0;
            state.xorDraw = xorDraw;
            for (const int32_t threads : c.threads) {
                SCOPED_TRACE(testing::Message() << c.name << ", xor " << xorDraw << ", threads " << threads);
                Swarm one, many;
                one.init(c.config);
                many.init(c.config);
                Framebuffer want(c.config.width, c.config.height), got(c.config.width, c.config.height);
                ParallelDrawScratch scratch;
                std::vector<SegmentBounds> chunkBounds;
                for (int tick = 0; tick < std::min(c.ticks, tickLimit); ++tick) {
                    stepSwarm(one, reference, nullptr, 1);
                    // Ticks in turn: the step alone and then the drawing; the step finding the bounds for
                    // the drawing; and both in one fork, as an engine's. The step runs on one thread every
                    // fourth tick, as an engine's whose simulation runs on one, and the drawing on fewer
                    // threads than the step on some.
                    const int mode = threads > 1 ? tick % 3 : 0;
                    const int32_t stepThreads = tick % 4 == 3 ? 1 : threads;
                    const int32_t drawThreads = tick % 4 == 1 ? std::max(2, threads / 2) : threads;
                    SegmentBounds bounds;
                    DirtyRect rect;
                    state.beeIndex = uint8_t(2 + tick % 60);
                    if (mode == 1)
                        bounds = stepSwarmFindingBounds(many, fastest, pool, stepThreads, std::nullopt, chunkBounds);
                    else if (mode == 0)
                        stepSwarm(many, fastest, &pool, threads);
                    if (mode == 2) {
                        double stepDone = 0.0;
                        rect = stepAndDrawParallel(many, fastest, pool, stepThreads, drawThreads, std::nullopt, got,
                                                   state, scratch, chunkBounds, stepDone);
                    } else if (threads == 1) {
                        rect = tickDirtyRect(many.segments(), got.width(), got.height());
                        drawTick(got, many.segments(), state, 0, got.height());
                    } else {
                        rect = drawTickParallel(pool, drawThreads, got, many.segments(), state, scratch,
                                                mode == 1 ? &bounds : nullptr);
                    }
                    drawTick(want, one.segments(), state, 0, want.height());
                    const DirtyRect expected = tickDirtyRect(one.segments(), want.width(), want.height());
                    ASSERT_EQ(rect, expected) << "tick " << tick;
                    ASSERT_EQ(0, std::memcmp(got.pixels(), want.pixels(), size_t(got.size()))) << "tick " << tick;
                    one.finishTick();
                    many.finishTick();
                }
            }
        }
    }
}

TEST(Engine, ProportionalDensity) {
    Settings s;
    s.Density = 1;
    const auto bees = [&](int32_t w, int32_t h) { return effectiveBees(s, computeLayout(w, h, 96, false, s)); };
    EXPECT_EQ(bees(1920, 1080), 200);
    EXPECT_EQ(bees(1152, 900), 100);
    EXPECT_EQ(bees(10, 10), 1);
    s.Density = 0;
    EXPECT_EQ(bees(1920, 1080), 100);
}

// The history cap of the settings holds for the bee count that runs: a
// proportional count grows with the screen after validation.
TEST(Engine, ProportionalDensityKeepsTheHistoryCap) {
    struct Case {
        int32_t width, height;
        int64_t bees;
        int32_t trail;
    };
    const Case cases[] = {
        {3840, 2160, 969696, 6},   // 121212 bees fit the cap at 1152 x 900, not here
        {7680, 4320, 1000000, 6},  // the count's own ceiling
        {1152, 900, 121212, 64},   // exactly the validated case
        {640, 480, 35915, 64},
    };
    Settings s;
    s.Density = 1;
    s.Bees = 121212;
    s.Trail = 64;
    for (const Case& c : cases) {
        Engine engine;
        engine.configure(s, c.width, c.height, 96, false, 1);
        const Swarm& swarm = engine.swarm();
        EXPECT_EQ(swarm.count(), c.bees) << c.width << " x " << c.height;
        EXPECT_EQ(swarm.config().trail, c.trail) << c.width << " x " << c.height;
        EXPECT_LE(swarm.count() * swarm.rows(), 8000000) << c.width << " x " << c.height;
        engine.runTicks(2);
    }
}

TEST(Engine, ResizeKeepsOrReplacesThePicture) {
    Settings s;
    Engine engine;
    engine.configure(s, 1920, 1080, 144, false, 1);
    EXPECT_EQ(engine.framebuffer().width(), 960);
    engine.runTicks(20);
    const std::vector<uint8_t> before(engine.framebuffer().pixels(),
                                      engine.framebuffer().pixels() + engine.framebuffer().size());
    EXPECT_FALSE(engine.resize(1921, 1081, 144));
    EXPECT_EQ(engine.layout().clientWidth, 1921);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), engine.framebuffer().pixels()));
    EXPECT_TRUE(engine.resize(1920, 1200, 144));
    EXPECT_EQ(engine.framebuffer().height(), 600);
    const uint8_t* p = engine.framebuffer().pixels();
    EXPECT_TRUE(std::all_of(p, p + engine.framebuffer().size(), [](uint8_t v) { return v == 0; }));
    EXPECT_EQ(engine.swarm().tick(), 20u);
}

TEST(Engine, ZeroTicksAndAnUnconfiguredEngineChangeNothing) {
    Engine engine;
    EXPECT_EQ(engine.runTicks(3), DirtyRect{});
    EXPECT_EQ(engine.swarm().tick(), 0u);
    engine.configure(Settings{}, 640, 480, 96, false, 9);
    EXPECT_EQ(engine.runTicks(0), DirtyRect{});
    EXPECT_EQ(engine.swarm().tick(), 0u);
}

TEST(Engine, WithoutSchedulerRunsOneThread) {
    Engine engine;
    engine.configure(swarmOf(5000, 0, 1, false, false), 640, 480, 96, false, 9);
    EXPECT_EQ(engine.plan().simThreads, 1);
    EXPECT_FALSE(engine.plan().measured);
    engine.runTicks(3);
    EXPECT_EQ(engine.lastSimulationThreads(), 1);
    EXPECT_EQ(engine.lastDrawingThreads(), 1);
    EXPECT_EQ(engine.ticksTimed(), 3);
}

}  // namespace
}  // namespace quillmoor

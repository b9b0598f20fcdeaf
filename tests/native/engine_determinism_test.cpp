// The promise: the same seed, settings and tick count give identical frames,
// whatever the thread count, the kernels or the tuners do.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <thread>

#include "engine/engine.h"
#include "sched/worker_pool.h"

namespace quillmoor {
namespace {

struct SchedulerUnderTest {
    const char* name;
    int32_t profile;
    int32_t cap;
    int32_t beeKernel;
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
    static int expectIdentical(const Settings& settings, int32_t width, int32_t height, int ticks) {
        Engine reference;
        reference.configure(settings, width, height, 96, false, 4242);
        std::vector<std::unique_ptr<Engine>> engines;
        for (auto& run : runs()) {
            engines.push_back(std::make_unique<Engine>(run->scheduler.get()));
            engines.back()->configure(settings, width, height, 96, false, 4242);
        }
        const Framebuffer& want = reference.framebuffer();
        for (int t = 0; t < ticks; ++t) {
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

TEST_F(EngineDeterminism, TwoHundredThousandBees) {
    expectIdentical(swarmOf(200000, 0, 1, false, true), 1152, 900, 12);
    expectIdentical(swarmOf(200000, 1, 2, true, true), 1152, 900, 8);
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

TEST(Engine, ZeroTicksChangeNothing) {
    Engine engine;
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

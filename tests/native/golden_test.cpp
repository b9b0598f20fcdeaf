// Fixed results of the simulation and the drawing. Every random draw has its
// place in the order (the nudge's index before its delta, the drift walk's
// bits); any change to that order or to the walk changes these hashes, where
// the determinism tests, which compare two runs of the same code, stay green.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>

#include "engine/engine.h"
#include "engine/swarm.h"

namespace quillmoor {
namespace {

// FNV-1a over 64 bits.
struct Hash {
    uint64_t value = 0xCBF29CE484222325ull;

    void bytes(const void* data, size_t size) {
        const auto* p = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < size; ++i) value = (value ^ p[i]) * 0x100000001B3ull;
    }
    template <typename T>
    void add(const T& v) {
        bytes(&v, sizeof v);
    }
};

uint64_t stateHash(const Swarm& s) {
    Hash h;
    const WaspState& w = s.wasp();
    for (const int16_t v : {w.x0, w.x1, w.x2, w.y0, w.y1, w.y2, w.vx, w.vy}) h.add(v);
    const size_t n = size_t(s.count());
    h.bytes(s.xRow(0), n * sizeof(int16_t));
    h.bytes(s.yRow(0), n * sizeof(int16_t));
    h.bytes(s.velocityX(), n * sizeof(int16_t));
    h.bytes(s.velocityY(), n * sizeof(int16_t));
    return h.value;
}

std::string hex(uint64_t v) {
    char text[20];
    std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(v));
    return text;
}

TEST(Golden, SwarmStateOfEachVariantWithDrift) {
    struct Case {
        uint8_t variant;
        uint64_t expected;
    };
    const Case cases[] = {
        {0, 0x6AB928287060C491ull},
        {1, 0xFE533153F00937B0ull},
        {2, 0x5949441ED68128A7ull},
    };
    for (const Case& c : cases) {
        SwarmConfig config;
        config.variant = c.variant;
        config.width = 320;
        config.height = 200;
        config.border = 20;
        config.bees = 257;  // not a multiple of the vector width
        config.seed = 1991;
        config.driftEvery = 40;
        config.driftPercent = 35;
        config.driftTicks = 60;
        Swarm swarm;
        swarm.init(config);
        int drifting = 0;
        for (int t = 0; t < 400; ++t) {
            swarm.stepWasp();
            drifting += swarm.drift().count > 0;
            swarm.stepBees(0, swarm.count(), beeStepReference);
            swarm.finishTick();
        }
        ASSERT_GT(drifting, 50) << "variant " << int(c.variant) << ": the walk must be exercised";
        EXPECT_EQ(hex(stateHash(swarm)), hex(c.expected)) << "variant " << int(c.variant);
    }
}

TEST(Golden, FramebufferOfADriftingEngine) {
    Settings settings;
    settings.Bees = 300;
    settings.TickRateHz = 20;
    settings.DriftEverySeconds = 2;  // an episode about every 40 ticks
    settings.DriftSeconds = 3;
    Engine engine;
    engine.configure(settings, 320, 200, 96, false, 1991);
    engine.runTicks(300);
    const Framebuffer& fb = engine.framebuffer();
    Hash h;
    for (int32_t y = 0; y < fb.height(); ++y) h.bytes(fb.pixels() + int64_t(y) * fb.stride(), size_t(fb.width()));
    EXPECT_EQ(hex(h.value), hex(0xE7998FD4AD8A59A3ull));
}

}  // namespace
}  // namespace quillmoor

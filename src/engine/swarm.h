#pragma once
// The swarm simulation: one wasp and its bees on a grid of logical pixels,
// stepped in integer arithmetic stored modulo 2^16.
#include <cstdint>
#include <optional>

#include "common/aligned_buffer.h"
#include "engine/bee_step.h"
#include "engine/bsd_random.h"
#include "raster/segment_view.h"
#include "settings/historical_size.h"

namespace quillmoor {

struct SwarmConfig {
    uint8_t variant = 0;
    int32_t width = historicalWidth;
    int32_t height = historicalHeight;
    int32_t bees = 100;
    int32_t beeAcceleration = 3;
    int32_t beeVelocity = 11;
    int32_t waspAcceleration = 5;
    int32_t waspVelocity = 12;
    int32_t border = 50;
    int32_t trail = 1;
    uint32_t seed = 1;
    int32_t driftEvery = 0;  // mean ticks between drift episodes; 0 = no drift
    int32_t driftPercent = 35;
    int32_t driftTicks = 180;
};

struct WaspPosition {
    int16_t x = 0;
    int16_t y = 0;
};

struct WaspState {
    int16_t x0 = 0, x1 = 0, x2 = 0;  // now, one and two ticks ago
    int16_t y0 = 0, y1 = 0, y2 = 0;
    int16_t vx = 0, vy = 0;
};

struct DriftState {
    uint64_t nextTick = 0;  // an episode may start at this tick
    uint64_t endTick = 0;   // the running episode ends at this tick
    int64_t first = 0;      // first drifting bee; the range wraps at the bee count
    int64_t count = 0;      // drifting bees; 0 = no episode running
    uint64_t driftKey = 0;
};

class Swarm {
public:
    Swarm();

    void init(const SwarmConfig& config);
    // First half of a tick; a caller position replaces the wasp's own flight.
    void stepWasp(const std::optional<WaspPosition>& position = std::nullopt);
    // Second half of a tick for bees [begin, end); disjoint ranges may run concurrently.
    void stepBees(int64_t begin, int64_t end, BeeKernelFn kernel);
    void resize(int32_t width, int32_t height);
    // Called by the owner once the tick has been drawn.
    void finishTick() { ++tick_; }

    const SwarmConfig& config() const { return config_; }
    const WaspState& wasp() const { return wasp_; }
    const DriftState& drift() const { return drift_; }
    const BsdRandom& mainRandom() const { return main_; }
    int64_t count() const { return count_; }
    int64_t stride() const { return stride_; }
    int32_t rows() const { return rows_; }
    int32_t head() const { return head_; }
    int32_t border() const { return border_; }
    uint64_t tick() const { return tick_; }
    // Positions k ticks before the latest (k = 0 is the newest row).
    const int16_t* xRow(int32_t k) const { return x_.data() + ringRow(k) * stride_; }
    const int16_t* yRow(int32_t k) const { return y_.data() + ringRow(k) * stride_; }
    const int16_t* velocityX() const { return vx_.data(); }
    const int16_t* velocityY() const { return vy_.data(); }
    // The segments the current tick erases and draws.
    SegmentView segments() const;

private:
    int64_t ringRow(int32_t k) const { return (head_ + k) % rows_; }
    void scheduleDrift();
    void updateDrift();
    void driftWalk(int64_t begin, int64_t end);
    void runKernel(int64_t begin, int64_t end, BeeKernelFn kernel);

    SwarmConfig config_;
    BsdRandom main_;
    WaspState wasp_;
    int64_t count_ = 0;
    int64_t stride_ = 0;
    int32_t rows_ = 3;
    int32_t head_ = 0;
    int32_t border_ = 50;
    uint64_t tick_ = 0;
    AlignedBuffer<int16_t> x_, y_, vx_, vy_;
    BsdRandom driftRandom_;
    DriftState drift_;
};

// SplitMix64's output function.
constexpr uint64_t mix64(uint64_t z) {
    z ^= z >> 30;
    z *= 0xBF58476D1CE4E5B9ull;
    z ^= z >> 27;
    z *= 0x94D049BB133111EBull;
    z ^= z >> 31;
    return z;
}

// The seed of the swarm on the surface with the given index (0 for the first).
uint32_t surfaceSeed(int32_t surfaceIndex, bool randomSeed, uint32_t seed);

}  // namespace quillmoor

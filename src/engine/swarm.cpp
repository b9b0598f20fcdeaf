/*
 * Holds the wasp, the bees and their position history, and advances them tick by tick. The
 * positions lie in a ring of rows, one row per tick, while velocities exist once per bee. In each
 * tick stepWasp must run first, because it turns the ring and settles the drift state; stepBees
 * may then cover the bees in separate ranges, and segments hands out the newest and the expiring
 * lines for drawing. Random draws in init, stepWasp and the drift scheduling happen in a fixed
 * order, so the same seed and inputs repeat the same swarm.
 */
#include "engine/swarm.h"

#include <algorithm>
#include <cstring>

#include "common/platform.h"

namespace quillmoor {

namespace {

// Keeps the drift generator's sequence apart from the main one.
constexpr uint32_t driftSeedMask = 0x5CA77E12u;

int32_t clampVelocity(int32_t v, int32_t limit) {
    if (v > limit) return limit;
    if (v < -limit) return -limit;
    return v;
}

}  // namespace

Swarm::Swarm() { driftRandom_.seed(1); }

void Swarm::init(const SwarmConfig& config) {
    config_ = config;
    config_.width = std::max(1, config_.width);
    config_.height = std::max(1, config_.height);
    config_.bees = std::max(1, config_.bees);
    config_.trail = std::max(1, config_.trail);
    config_.waspAcceleration = std::max(1, config_.waspAcceleration);
    config_.beeAcceleration = std::max(0, config_.beeAcceleration);
    count_ = config_.bees;
    // Rounds the row up to a multiple of 32 values, or 64 bytes: 100 bees get a stride of 128.
    stride_ = (count_ + 31) / 32 * 32;
    // A segment joins two rows, and the one to erase joins rows trail and trail + 1, so the ring
    // needs trail + 2 rows. A trail of 1 needs 3.
    rows_ = config_.trail + 2;
    head_ = 0;
    tick_ = 0;

    x_.reset(size_t(rows_ * stride_));
    y_.reset(size_t(rows_ * stride_));
    vx_.reset(size_t(stride_));
    vy_.reset(size_t(stride_));

    main_.seed(config_.seed);

    const int32_t width = config_.width, height = config_.height;
    // Keeps at least one position between the margins, so the modulus below is never 0: a shorter
    // side of 101 gives 50, and 101 - 2 * 50 = 1.
    const int32_t limit = std::max((std::min(width, height) - 1) / 2, 0);
    border_ = std::clamp(config_.border, 0, limit);
    // Variant 0 starts the wasp inside the configured border, the others inside a fixed margin of
    // 50; movement later uses border_ in every variant.
    const int32_t margin = std::clamp(config_.variant == 0 ? config_.border : 50, 0, limit);

    wasp_ = WaspState{};
    wasp_.x0 = int16_t(margin + int32_t(main_.next() % uint32_t(width - 2 * margin)));
    wasp_.y0 = int16_t(margin + int32_t(main_.next() % uint32_t(height - 2 * margin)));
    wasp_.x1 = wasp_.x2 = wasp_.x0;
    wasp_.y1 = wasp_.y2 = wasp_.y0;

    // The four draws per bee are separate statements in a fixed order; swapping them gives a
    // different swarm for the same seed.
    for (int64_t i = 0; i < count_; ++i) {
        x_[size_t(i)] = int16_t(main_.next() % uint32_t(width));
        y_[size_t(i)] = int16_t(main_.next() % uint32_t(height));
        vx_[size_t(i)] = int16_t(int32_t(main_.next() % 7) - 3);
        vy_[size_t(i)] = int16_t(int32_t(main_.next() % 7) - 3);
    }
    // Every row starts at the start position, so the first erase of an old
    // segment finds a one-point segment there.
    for (int32_t r = 1; r < rows_; ++r) {
        std::memcpy(x_.data() + r * stride_, x_.data(), size_t(stride_) * sizeof(int16_t));
        std::memcpy(y_.data() + r * stride_, y_.data(), size_t(stride_) * sizeof(int16_t));
    }

    config_.driftEvery = std::max(0, config_.driftEvery);
    config_.driftPercent = std::clamp(config_.driftPercent, 1, 100);
    config_.driftTicks = std::max(1, config_.driftTicks);
    // Drift draws from its own generator, so turning it on leaves the wasp's path and the velocity
    // nudges of the same seed unchanged.
    driftRandom_.seed(config_.seed ^ driftSeedMask);
    drift_ = DriftState{};
    if (config_.driftEvery > 0) scheduleDrift();
}

// Waits between half and one and a half times driftEvery: 600 gives 300 .. 900 ticks. At least 1
// keeps the next start in the future.
void Swarm::scheduleDrift() {
    const int64_t every = config_.driftEvery;
    const int64_t wait = int64_t(driftRandom_.next()) % (every + 1) + every / 2;
    drift_.nextTick = tick_ + uint64_t(std::max<int64_t>(1, wait));
}

// Alternates between waiting (count 0, until nextTick) and drifting (count above 0, until
// endTick). The tick that ends a drift only schedules the next one.
void Swarm::updateDrift() {
    if (drift_.count > 0) {
        if (tick_ >= drift_.endTick) {
            drift_.count = 0;
            scheduleDrift();
        }
        return;
    }
    if (tick_ < drift_.nextTick || count_ < 2) return;
    // 100 bees at 35 percent give 35. The cap of count_ - 1 leaves at least one bee chasing the
    // wasp, which is why a swarm of one never drifts.
    drift_.count = std::clamp<int64_t>(count_ * config_.driftPercent / 100, 1, count_ - 1);
    drift_.first = int64_t(driftRandom_.next()) % count_;
    const int64_t ticks = config_.driftTicks;
    // Three to seven fifths of driftTicks: 180 gives 0 .. 144 plus 108, so 108 .. 252 ticks.
    const int64_t length = int64_t(driftRandom_.next()) % (4 * ticks / 5 + 1) + 3 * ticks / 5;
    drift_.endTick = tick_ + uint64_t(std::max<int64_t>(length, 1));
    // Two statements fix which draw becomes the high half; within one expression the order of the
    // calls would be unspecified.
    const uint64_t high = driftRandom_.next();
    const uint64_t low = driftRandom_.next();
    drift_.driftKey = (high << 32) ^ low;
}

void Swarm::stepWasp(const std::optional<WaspPosition>& position) {
    WaspState& w = wasp_;
    w.x2 = w.x1;
    w.x1 = w.x0;
    w.y2 = w.y1;
    w.y1 = w.y0;

    // A position from the caller is taken as it is, with no border test, and the wasp's velocity
    // is kept. It also skips two draws from main_, so the later random sequence differs from that
    // of a free wasp.
    if (position) {
        w.x0 = position->x;
        w.y0 = position->y;
    } else {
        const int32_t limit = config_.waspVelocity;
        w.vx = int16_t(w.vx + centered(main_, config_.waspAcceleration));
        w.vy = int16_t(w.vy + centered(main_, config_.waspAcceleration));
        w.vx = int16_t(clampVelocity(w.vx, limit));
        w.vy = int16_t(clampVelocity(w.vy, limit));
        w.x0 = int16_t(w.x1 + w.vx);
        w.y0 = int16_t(w.y1 + w.vy);
        // Variant 2 moves back from the tentative position by twice the velocity.
        const bool reflect = config_.variant == 2;
        // With border 5, x1 10 and velocity -6 the tentative x is 4. The velocity becomes 6, and
        // the wasp stays at 10 or, in variant 2, goes to 16.
        if (w.x0 < border_ || w.x0 > config_.width - border_ - 1) {
            w.vx = int16_t(-w.vx);
            w.x0 = reflect ? int16_t(w.x1 + w.vx) : w.x1;
        }
        if (w.y0 < border_ || w.y0 > config_.height - border_ - 1) {
            w.vy = int16_t(-w.vy);
            w.y0 = reflect ? int16_t(w.y1 + w.vy) : w.y1;
        }
    }

    // Nudge one bee's velocity per axis; the index is drawn before the delta.
    const int64_t ix = int64_t(main_.next()) % count_;
    vx_[size_t(ix)] = int16_t(vx_[size_t(ix)] + int32_t(main_.next() % 3) - 1);
    const int64_t iy = int64_t(main_.next()) % count_;
    vy_[size_t(iy)] = int16_t(vy_[size_t(iy)] + int32_t(main_.next() % 3) - 1);

    if (config_.driftEvery > 0) updateDrift();
    // The head steps backwards, so the previous row becomes ringRow(1) and the oldest row is
    // overwritten next. With 5 rows the head goes 0, 4, 3.
    head_ = (head_ + rows_ - 1) % rows_;
}

// The pointers are shifted by begin, so the kernel counts from 0. The bees aim at x1 and y1, the
// wasp's position before this tick's move.
void Swarm::runKernel(int64_t begin, int64_t end, BeeKernelFn kernel) {
    if (end <= begin) return;
    const int64_t prev = ringRow(1) * stride_;
    const int64_t cur = int64_t(head_) * stride_;
    int16_t* x = x_.data();
    int16_t* y = y_.data();
    const BeeStepJob job{x + prev + begin,
                         y + prev + begin,
                         x + cur + begin,
                         y + cur + begin,
                         vx_.data() + begin,
                         vy_.data() + begin,
                         end - begin,
                         wasp_.x1,
                         wasp_.y1,
                         config_.beeAcceleration,
                         config_.beeVelocity};
    kernel(job);
}

// Moves drifting bees at random instead of towards the wasp. The random bits come from the tick,
// the drift's key and the bee's index, not from a generator, so the result is the same however the
// bees are split into ranges.
void Swarm::driftWalk(int64_t begin, int64_t end) {
    const int32_t step = std::max(1, config_.beeVelocity / 3);
    const int32_t limit = step * step;
    const uint64_t h = mix64((tick_ * 0xD1B54A32D192ED03ull ^ drift_.driftKey) + 0x9E3779B97F4A7C15ull);
    const int64_t prev = ringRow(1) * stride_;
    const int64_t cur = int64_t(head_) * stride_;
    int16_t* x = x_.data();
    int16_t* y = y_.data();
    int16_t* vx = vx_.data();
    int16_t* vy = vy_.data();
    for (int64_t i = begin; i < end; ++i) {
        const uint64_t r = mix64((uint64_t(i) ^ h) + 0x9E3779B97F4A7C15ull);
        int32_t nx = vx[i] + int32_t(r % 3) - 1;
        int32_t ny = vy[i] + int32_t((r >> 8) % 3) - 1;
        // 64-bit squares: a wrapped int16 velocity must not overflow the test.
        if (int64_t(nx) * nx + int64_t(ny) * ny > limit && (r >> 16 & 1)) {
            nx -= (nx > 0) - (nx < 0);
            ny -= (ny > 0) - (ny < 0);
        }
        vx[i] = int16_t(nx);
        vy[i] = int16_t(ny);
        x[cur + i] = int16_t(x[prev + i] + nx);
        y[cur + i] = int16_t(y[prev + i] + ny);
    }
}

// Cuts the range into alternating kernel and drift pieces. With 100 bees, first 90 and 20
// drifting, the ranges are [0, 10) and [90, 100); a call for [0, 50) walks 0 .. 9 and runs the
// kernel on 10 .. 49. The ranges must ascend because begin only moves forward.
void Swarm::stepBees(int64_t begin, int64_t end, BeeKernelFn kernel) {
    if (drift_.count > 0) {
        // The drifting bees form a cyclic range: A = [first, ...) up to the
        // count and, when it wraps, B = [0, ...) taken first.
        const int64_t first = drift_.first, last = drift_.first + drift_.count;
        struct Range { int64_t begin, end; };
        Range ranges[2];
        int n = 0;
        if (last > count_) ranges[n++] = {0, last - count_};
        ranges[n++] = {first, std::min(count_, last)};
        for (int k = 0; k < n; ++k) {
            const int64_t lo = std::max(ranges[k].begin, begin), hi = std::min(ranges[k].end, end);
            if (hi <= lo) continue;
            runKernel(begin, lo, kernel);
            driftWalk(lo, hi);
            begin = hi;
        }
    }
    runKernel(begin, end, kernel);
}

SegmentView Swarm::segments() const {
    const int32_t trail = config_.trail;
    SegmentView view;
    view.waspX[0] = wasp_.x0, view.waspX[1] = wasp_.x1, view.waspX[2] = wasp_.x2;
    view.waspY[0] = wasp_.y0, view.waspY[1] = wasp_.y1, view.waspY[2] = wasp_.y2;
    view.newBees = {xRow(0), yRow(0), xRow(1), yRow(1)};
    // The segment that was rows 0 and 1 when drawn has moved to these rows after trail ticks, and
    // is due for erasing.
    view.oldBees = {xRow(trail), yRow(trail), xRow(trail + 1), yRow(trail + 1)};
    view.count = count_;
    view.trail = trail;
    view.tick = tick_;
    return view;
}

// Only the wasp's current position is pulled inside the new border. The bees and the position
// history keep their coordinates, which may lie outside a smaller area.
void Swarm::resize(int32_t width, int32_t height) {
    config_.width = std::max(1, width);
    config_.height = std::max(1, height);
    const int32_t limit = std::max((std::min(config_.width, config_.height) - 1) / 2, 0);
    border_ = std::clamp(config_.border, 0, limit);
    wasp_.x0 = int16_t(std::clamp<int32_t>(wasp_.x0, border_, std::max(border_, config_.width - border_ - 1)));
    wasp_.y0 = int16_t(std::clamp<int32_t>(wasp_.y0, border_, std::max(border_, config_.height - border_ - 1)));
}

// Gives each surface its own seed: base 1 yields 1, 7920, 15839 for indices 0, 1, 2, wrapping at
// 2^32. With randomSeed the given seed is ignored and the clocks supply the base.
uint32_t surfaceSeed(int32_t surfaceIndex, bool randomSeed, uint32_t seed) {
    uint32_t base = seed;
    if (randomSeed) {
        const uint64_t now = platform::systemTime100ns();
        base = uint32_t(platform::performanceCounter()) ^ uint32_t(now >> 32) ^ uint32_t(now);
    }
    return uint32_t(surfaceIndex) * 7919u + base;
}

}  // namespace quillmoor

#include "engine/bee_kernels.h"

namespace quillmoor {

namespace {

// A truncated single-precision quotient equals integer division while the
// dividend stays below 2^24; acceleration x difference is at most 6 553 500.
inline int32_t quotient(int32_t acceleration, int32_t difference, float distance) {
    return int32_t(float(acceleration * difference) / distance);
}

// Wrap to int16 first, then clamp with selects the compiler turns into cmov.
inline int16_t clampVelocity(int32_t velocity, int32_t limit) {
    const int32_t v = int16_t(velocity);
    const int32_t clamped = v > limit ? limit : (v < -limit ? -limit : v);
    return int16_t(clamped);
}

inline void stepBee(const BeeStepJob& job, int64_t i) {
    const int32_t x = job.previousX[i];
    const int32_t y = job.previousY[i];
    const int32_t dx = job.waspX - x;
    const int32_t dy = job.waspY - y;
    const int32_t manhattan = (dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy);
    const float distance = float(manhattan > 1 ? manhattan : 1);
    const int16_t vx = clampVelocity(job.velocityX[i] + quotient(job.acceleration, dx, distance), job.velocityLimit);
    const int16_t vy = clampVelocity(job.velocityY[i] + quotient(job.acceleration, dy, distance), job.velocityLimit);
    job.velocityX[i] = vx;
    job.velocityY[i] = vy;
    job.newX[i] = int16_t(x + vx);
    job.newY[i] = int16_t(y + vy);
}

}  // namespace

void beeStepOptimized(const BeeStepJob& job) {
    int64_t i = 0;
    for (; i + 4 <= job.count; i += 4) {
        stepBee(job, i);
        stepBee(job, i + 1);
        stepBee(job, i + 2);
        stepBee(job, i + 3);
    }
    for (; i < job.count; ++i) stepBee(job, i);
}

}  // namespace quillmoor

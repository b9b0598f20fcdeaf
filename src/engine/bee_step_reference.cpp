/*
 * Pulls each bee towards the wasp, clamps its velocity per axis and moves it on from its previous
 * position.
 */
#include <cstdlib>

#include "engine/bee_step.h"

namespace quillmoor {

void beeStepReference(const BeeStepJob& job) {
    const int32_t limit = job.velocityLimit;
    for (int64_t i = 0; i < job.count; ++i) {
        const int32_t dx = job.waspX - job.previousX[i];
        const int32_t dy = job.waspY - job.previousY[i];
        int32_t distance = std::abs(dx) + std::abs(dy);
        // A bee exactly on the wasp would divide by zero; with 1 its pull is 0.
        if (distance == 0) distance = 1;
        // Multiply first, then truncate towards zero: acceleration 5, dx 30, dy -10 give 150 / 40
        // = 3 and -50 / 40 = -1.
        int16_t vx = int16_t(job.velocityX[i] + job.acceleration * dx / distance);
        int16_t vy = int16_t(job.velocityY[i] + job.acceleration * dy / distance);
        if (vx > limit) vx = int16_t(limit); else if (vx < -limit) vx = int16_t(-limit);
        if (vy > limit) vy = int16_t(limit); else if (vy < -limit) vy = int16_t(-limit);
        job.velocityX[i] = vx;
        job.velocityY[i] = vy;
        job.newX[i] = int16_t(job.previousX[i] + vx);
        job.newY[i] = int16_t(job.previousY[i] + vy);
    }
}

}  // namespace quillmoor

#pragma once
// One contiguous range of bees for a bee-step kernel: every kernel reads the
// previous positions, the velocities and the scalars, and writes only the new
// positions and the velocities of its range.
#include <cstdint>

namespace quillmoor {

struct BeeStepJob {
    const int16_t* previousX;
    const int16_t* previousY;
    int16_t* newX;
    int16_t* newY;
    int16_t* velocityX;
    int16_t* velocityY;
    int64_t count;
    int32_t waspX;
    int32_t waspY;
    int32_t acceleration;
    int32_t velocityLimit;
};

using BeeKernelFn = void (*)(const BeeStepJob&);

// The defining form of the bee step, which every kernel reproduces: integer
// division, one bee at a time.
void beeStepReference(const BeeStepJob& job);

}  // namespace quillmoor

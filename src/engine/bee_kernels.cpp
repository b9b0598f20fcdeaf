/*
 * Turns a kernel id into a function or a log name, and finishes the bees that a vector kernel
 * leaves over. An id passes the range test first, then the AVX2 test, and only then indexes the
 * table. An unknown id therefore ends at the reference kernel, an unusable one at the optimised
 * kernel.
 */
#include "engine/bee_kernels.h"

#include <cstddef>

#include "cpu/cpu_features.h"

namespace quillmoor {

// The routine addresses the job's fields by these offsets.
static_assert(offsetof(BeeStepJob, previousX) == 0 && offsetof(BeeStepJob, previousY) == 8 &&
              offsetof(BeeStepJob, newX) == 16 && offsetof(BeeStepJob, newY) == 24 &&
              offsetof(BeeStepJob, velocityX) == 32 && offsetof(BeeStepJob, velocityY) == 40 &&
              offsetof(BeeStepJob, count) == 48 && offsetof(BeeStepJob, waspX) == 56 &&
              offsetof(BeeStepJob, waspY) == 60 && offsetof(BeeStepJob, acceleration) == 64 &&
              offsetof(BeeStepJob, velocityLimit) == 68);

namespace {

struct BeeKernelEntry {
    const char* name;
    BeeKernelFn function;
};

// The position in this table is the id, so moving an entry changes what an id selects.
constexpr BeeKernelEntry beeKernels[] = {
    {"Automatic", beeStepReference},
    {"Reference C++", beeStepReference},
    {"Optimized C++", beeStepOptimized},
    {"AVX2 intrinsics", beeStepAvx2},
    {"AVX2 MASM", beeStepAvx2Asm},
};
constexpr int32_t beeKernelCount = int32_t(sizeof beeKernels / sizeof beeKernels[0]);

bool known(int32_t id) { return id >= 0 && id < beeKernelCount; }

}  // namespace

// With count 21 and done 16, all six pointers advance by 16 and 5 bees remain; the wasp position,
// acceleration and limit are shared by all bees and stay as copied.
void beeStepReferenceFrom(const BeeStepJob& job, int64_t done) {
    BeeStepJob rest = job;
    rest.previousX += done;
    rest.previousY += done;
    rest.newX += done;
    rest.newY += done;
    rest.velocityX += done;
    rest.velocityY += done;
    rest.count = job.count - done;
    beeStepReference(rest);
}

void beeStepAvx2Asm(const BeeStepJob& job) { beeStepReferenceFrom(job, quillmoorBeeStepAvx2Blocks(&job)); }

BeeKernelFn beeKernelFunction(int32_t id, bool avx2) {
    if (!known(id)) return beeStepReference;
    if (!kernelUsable(id, avx2)) return beeStepOptimized;
    return beeKernels[id].function;
}

BeeKernelFn beeKernelFunction(int32_t id) { return beeKernelFunction(id, avx2Usable()); }

const char* beeKernelName(int32_t id) { return known(id) ? beeKernels[id].name : "?"; }

}  // namespace quillmoor

#pragma once
// The interchangeable bee-step kernels and their table by id:
// 0 "Automatic", 1 reference, 2 optimised scalar, 3 AVX2 intrinsics,
// 4 the hand-written AVX2 routine. All give bit-identical results for
// accelerations 0 .. 100, so the choice changes speed only.
#include <cstdint>

#include "engine/bee_step.h"

namespace quillmoor {

// Float quotient (exact below 2^24), four bees per iteration, branch-free clamp.
void beeStepOptimized(const BeeStepJob& job);
// Blocks of eight bees in 256-bit vectors, the rest by the reference kernel.
// Both need AVX2; call them only when avx2Usable() holds.
void beeStepAvx2(const BeeStepJob& job);
void beeStepAvx2Asm(const BeeStepJob& job);
// The hand-written routine behind beeStepAvx2Asm (bee_step_avx2_asm.S): steps
// the whole blocks of eight bees and returns how many it stepped.
extern "C" int64_t quillmoorBeeStepAvx2Blocks(const BeeStepJob* job);
// The reference kernel on bees [done, count) of the job: the vector kernels' tail.
void beeStepReferenceFrom(const BeeStepJob& job, int64_t done);

// 2 optimised; 3 and 4 their AVX2 kernel or, when AVX2 is not usable, the
// optimised one; every other id the reference.
BeeKernelFn beeKernelFunction(int32_t id);
BeeKernelFn beeKernelFunction(int32_t id, bool avx2);

// The log name of the id; "?" outside 0 .. 4.
const char* beeKernelName(int32_t id);

}  // namespace quillmoor

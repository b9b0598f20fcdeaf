// The hand-written kernels must keep every register the Windows x64
// convention makes callee-saved: rbx, rbp, rdi, rsi, r12-r15 and xmm6-xmm15.
// The compiler would only notice a violation by chance, so the routines are
// called from a harness that fills those registers with patterns.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/bee_kernels.h"
#include "raster/expand_kernels.h"
#include "cpu/cpu_features.h"

namespace quillmoor {
namespace {

#ifdef _WIN32

struct Harness {
    uint64_t savedStack;
    const void* function;
    uint64_t arguments[4];
    uint64_t result;
    uint64_t xmmIn[20];  // xmm6 .. xmm15, two words each
    uint64_t xmmOut[20];
    uint64_t gprIn[6];  // rsi, rdi, r12, r13, r14, r15
    uint64_t gprOut[6];
};
static_assert(offsetof(Harness, function) == 8 && offsetof(Harness, arguments) == 16 &&
              offsetof(Harness, result) == 48 && offsetof(Harness, xmmIn) == 56 && offsetof(Harness, xmmOut) == 216 &&
              offsetof(Harness, gprIn) == 376 && offsetof(Harness, gprOut) == 424);

// Calls harness.function with the four arguments in rcx, rdx, r8, r9, a 16-byte
// aligned stack and shadow space, the callee-saved registers holding gprIn and xmmIn.
void callWithPatterns(Harness& harness) {
    Harness* frame = &harness;
    asm volatile(
        "mov %%rcx, %%rbx\n\t"
        "mov %%rsp, 0(%%rbx)\n\t"
        "and $-16, %%rsp\n\t"
        "sub $32, %%rsp\n\t"
        "movdqu 56(%%rbx), %%xmm6\n\t"
        "movdqu 72(%%rbx), %%xmm7\n\t"
        "movdqu 88(%%rbx), %%xmm8\n\t"
        "movdqu 104(%%rbx), %%xmm9\n\t"
        "movdqu 120(%%rbx), %%xmm10\n\t"
        "movdqu 136(%%rbx), %%xmm11\n\t"
        "movdqu 152(%%rbx), %%xmm12\n\t"
        "movdqu 168(%%rbx), %%xmm13\n\t"
        "movdqu 184(%%rbx), %%xmm14\n\t"
        "movdqu 200(%%rbx), %%xmm15\n\t"
        "mov 376(%%rbx), %%rsi\n\t"
        "mov 384(%%rbx), %%rdi\n\t"
        "mov 392(%%rbx), %%r12\n\t"
        "mov 400(%%rbx), %%r13\n\t"
        "mov 408(%%rbx), %%r14\n\t"
        "mov 416(%%rbx), %%r15\n\t"
        "mov 8(%%rbx), %%rax\n\t"
        "mov 16(%%rbx), %%rcx\n\t"
        "mov 24(%%rbx), %%rdx\n\t"
        "mov 32(%%rbx), %%r8\n\t"
        "mov 40(%%rbx), %%r9\n\t"
        "call *%%rax\n\t"
        "mov %%rax, 48(%%rbx)\n\t"
        "movdqu %%xmm6, 216(%%rbx)\n\t"
        "movdqu %%xmm7, 232(%%rbx)\n\t"
        "movdqu %%xmm8, 248(%%rbx)\n\t"
        "movdqu %%xmm9, 264(%%rbx)\n\t"
        "movdqu %%xmm10, 280(%%rbx)\n\t"
        "movdqu %%xmm11, 296(%%rbx)\n\t"
        "movdqu %%xmm12, 312(%%rbx)\n\t"
        "movdqu %%xmm13, 328(%%rbx)\n\t"
        "movdqu %%xmm14, 344(%%rbx)\n\t"
        "movdqu %%xmm15, 360(%%rbx)\n\t"
        "mov %%rsi, 424(%%rbx)\n\t"
        "mov %%rdi, 432(%%rbx)\n\t"
        "mov %%r12, 440(%%rbx)\n\t"
        "mov %%r13, 448(%%rbx)\n\t"
        "mov %%r14, 456(%%rbx)\n\t"
        "mov %%r15, 464(%%rbx)\n\t"
        "mov 0(%%rbx), %%rsp\n\t"
        : "+c"(frame)
        :
        : "rax", "rdx", "r8", "r9", "r10", "r11", "rbx", "rsi", "rdi", "r12", "r13", "r14", "r15", "xmm0", "xmm1",
          "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", "xmm10", "xmm11", "xmm12", "xmm13", "xmm14",
          "xmm15", "memory", "cc");
}

Harness withPatterns(const void* function) {
    Harness harness{};
    harness.function = function;
    for (int i = 0; i < 20; ++i) harness.xmmIn[i] = 0x0123456789ABCDEFull * uint64_t(i + 1);
    for (int i = 0; i < 6; ++i) harness.gprIn[i] = 0xFEDCBA9876543210ull ^ uint64_t(i + 1);
    return harness;
}

void expectPatternsKept(const Harness& harness) {
    EXPECT_EQ(0, std::memcmp(harness.xmmIn, harness.xmmOut, sizeof harness.xmmIn)) << "xmm6-xmm15 changed";
    EXPECT_EQ(0, std::memcmp(harness.gprIn, harness.gprOut, sizeof harness.gprIn)) << "rsi, rdi or r12-r15 changed";
}

TEST(KernelAbi, BeeRoutineKeepsTheCalleeSavedRegisters) {
    if (!avx2Usable()) GTEST_SKIP() << "AVX2 not usable on this processor";
    std::vector<int16_t> x(21, 5), y(21, -5), newX(21), newY(21), vx(21, 1), vy(21, 2);
    const BeeStepJob job{x.data(), y.data(), newX.data(), newY.data(), vx.data(), vy.data(), 21, 100, 100, 3, 11};
    Harness harness = withPatterns(reinterpret_cast<const void*>(&quillmoorBeeStepAvx2Blocks));
    harness.arguments[0] = reinterpret_cast<uint64_t>(&job);
    callWithPatterns(harness);
    EXPECT_EQ(harness.result, 16u);
    EXPECT_EQ(newX[15], 7);  // it really stepped: 5 + 1 + 3 x 95 / 200
    EXPECT_EQ(newX[16], 0);  // the tail is left to the caller
    expectPatternsKept(harness);
}

// Both expansion routines, over blocks of one index and a mixed block.
TEST(KernelAbi, ExpandRoutinesKeepTheCalleeSavedRegisters) {
    if (!avx2Usable()) GTEST_SKIP() << "AVX2 not usable on this processor";
    struct Routine {
        const char* name;
        ExpandFn function;
        bool alignsFirst;  // expands the pixels before the next 64-byte boundary first
    };
    const Routine routines[] = {{"blocks", quillmoorExpandAvx2Blocks, false},
                                {"stream", quillmoorExpandAvx2Stream, true}};
    for (const Routine& routine : routines) {
        std::vector<uint8_t> indices(200, 3);
        indices[150] = 4;
        std::vector<uint32_t> pixels(200), palette(256, 0x00112233u);
        Harness harness = withPatterns(reinterpret_cast<const void*>(routine.function));
        harness.arguments[0] = reinterpret_cast<uint64_t>(indices.data());
        harness.arguments[1] = reinterpret_cast<uint64_t>(pixels.data());
        harness.arguments[2] = 200;
        harness.arguments[3] = reinterpret_cast<uint64_t>(palette.data());
        callWithPatterns(harness);
        const int64_t head = routine.alignsFirst ? pixelsBeforeCacheLine(pixels.data(), 200) : 0;
        EXPECT_EQ(harness.result, uint64_t(head + (200 - head) / 16 * 16)) << routine.name;
        EXPECT_EQ(pixels[150], 0x00112233u) << routine.name;  // it really expanded
        expectPatternsKept(harness);
    }
}

#endif  // _WIN32

}  // namespace
}  // namespace quillmoor

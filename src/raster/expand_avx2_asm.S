// Hand-written AVX2 palette expansion with two 256-bit gathers per iteration.
//
//   int64_t quillmoorExpandAvx2Blocks(const uint8_t* indices, uint32_t* pixels,
//                                     int64_t count, const uint32_t* palette)
//
// Expands the largest multiple of sixteen pixels not above count and returns
// that number; the caller finishes the rest. A leaf that touches only volatile
// registers (ymm0-ymm5 and the argument registers) in both the Windows x64 and
// the System V convention, so it needs no stack frame and no unwind info.
        .intel_syntax noprefix

#define FUNCTION quillmoorExpandAvx2Blocks
#ifdef _WIN32
#define SRC   rcx
#define DST   rdx
#define COUNT r8
#define TABLE r9
#else
#define SRC   rdi
#define DST   rsi
#define COUNT rdx
#define TABLE rcx
#endif
#define I     rax
#define END   r10

        .text
        .p2align 4
        .globl FUNCTION
#ifdef _WIN32
        .def FUNCTION; .scl 2; .type 32; .endef
#else
        .type FUNCTION, @function
#endif
FUNCTION:
        xor eax, eax
        mov END, COUNT
        and END, -16
        jle .Ldone                          // fewer than sixteen (or no) pixels

        .p2align 4
.Lblock:
        vpmovzxbd ymm0, qword ptr [SRC + I]
        vpmovzxbd ymm1, qword ptr [SRC + I + 8]
        vpcmpeqd ymm2, ymm2, ymm2           // all lanes enabled; the gather clears its mask
        vpcmpeqd ymm3, ymm3, ymm3
        vpxor ymm4, ymm4, ymm4              // no dependency on the previous results
        vpxor ymm5, ymm5, ymm5
        vpgatherdd ymm4, dword ptr [TABLE + 4*ymm0], ymm2
        vpgatherdd ymm5, dword ptr [TABLE + 4*ymm1], ymm3
        vmovdqu ymmword ptr [DST + 4*I], ymm4
        vmovdqu ymmword ptr [DST + 4*I + 32], ymm5
        add I, 16
        cmp I, END
        jl .Lblock
        vzeroupper
.Ldone:
        ret
#ifndef _WIN32
        .size FUNCTION, . - FUNCTION
        .section .note.GNU-stack, "", @progbits
#endif

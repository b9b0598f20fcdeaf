// Hand-written AVX2 bee step: the same computation as the intrinsics kernel.
//
//   int64_t quillmoorBeeStepAvx2Blocks(const BeeStepJob* job)
//
// Steps the largest multiple of eight bees not above job->count and returns
// that number; the caller steps the rest. Assembled for the Windows x64
// convention (job in rcx; rsi and xmm6-xmm11 are saved, with unwind info) and
// for System V (job in rdi; everything used is volatile).
        .intel_syntax noprefix

// BeeStepJob field offsets; the C++ wrapper checks them.
#define JOB_PREVIOUS_X   0
#define JOB_PREVIOUS_Y   8
#define JOB_NEW_X        16
#define JOB_NEW_Y        24
#define JOB_VELOCITY_X   32
#define JOB_VELOCITY_Y   40
#define JOB_COUNT        48
#define JOB_WASP_X       56
#define JOB_WASP_Y       60
#define JOB_ACCELERATION 64
#define JOB_LIMIT        68

#define FUNCTION quillmoorBeeStepAvx2Blocks
#ifdef _WIN32
#define JOB rcx
#else
#define JOB rdi
#endif

// Registers of the loop (the same names in both conventions).
#define PX  rsi
#define PY  rdx
#define NX  r8
#define NY  r9
#define VX  r10
#define VY  r11
#define I   rcx
#define END rax

// Constants: ymm6 wasp x, ymm7 wasp y, ymm8 acceleration, ymm9 +limit,
// ymm10 -limit, ymm11 one. Working registers: ymm0-ymm5.

        .text
        .p2align 4
        .globl FUNCTION
#ifdef _WIN32
        .def FUNCTION; .scl 2; .type 32; .endef
        .seh_proc FUNCTION
#else
        .type FUNCTION, @function
#endif
FUNCTION:
#ifdef _WIN32
        push rsi
        .seh_pushreg rsi
        sub rsp, 96                         // rsp is now 16-byte aligned
        .seh_stackalloc 96
        vmovdqu xmmword ptr [rsp], xmm6     // unaligned stores: no alignment assumed
        .seh_savexmm xmm6, 0
        vmovdqu xmmword ptr [rsp + 16], xmm7
        .seh_savexmm xmm7, 16
        vmovdqu xmmword ptr [rsp + 32], xmm8
        .seh_savexmm xmm8, 32
        vmovdqu xmmword ptr [rsp + 48], xmm9
        .seh_savexmm xmm9, 48
        vmovdqu xmmword ptr [rsp + 64], xmm10
        .seh_savexmm xmm10, 64
        vmovdqu xmmword ptr [rsp + 80], xmm11
        .seh_savexmm xmm11, 80
        .seh_endprologue
#endif
        mov END, qword ptr [JOB + JOB_COUNT]
        and END, -8
        jle .Lnone                          // fewer than eight (or no) bees

        vpbroadcastd ymm6, dword ptr [JOB + JOB_WASP_X]
        vpbroadcastd ymm7, dword ptr [JOB + JOB_WASP_Y]
        vpbroadcastd ymm8, dword ptr [JOB + JOB_ACCELERATION]
        vpbroadcastd ymm9, dword ptr [JOB + JOB_LIMIT]
        vpxor ymm10, ymm10, ymm10
        vpsubd ymm10, ymm10, ymm9
        vpcmpeqd ymm11, ymm11, ymm11
        vpsrld ymm11, ymm11, 31
        mov PX, qword ptr [JOB + JOB_PREVIOUS_X]
        mov PY, qword ptr [JOB + JOB_PREVIOUS_Y]
        mov NX, qword ptr [JOB + JOB_NEW_X]
        mov NY, qword ptr [JOB + JOB_NEW_Y]
        mov VX, qword ptr [JOB + JOB_VELOCITY_X]
        mov VY, qword ptr [JOB + JOB_VELOCITY_Y]
        xor ecx, ecx                        // I; on Windows this ends the use of JOB

        .p2align 4
.Lblock:
        vpmovsxwd ymm0, xmmword ptr [PX + 2*I]      // x
        vpmovsxwd ymm1, xmmword ptr [PY + 2*I]      // y
        vpsubd ymm2, ymm6, ymm0                     // dx
        vpsubd ymm3, ymm7, ymm1                     // dy
        vpabsd ymm4, ymm2
        vpabsd ymm5, ymm3
        vpaddd ymm4, ymm4, ymm5
        vpmaxsd ymm4, ymm4, ymm11
        vcvtdq2ps ymm4, ymm4                        // distance, at least 1
        vpmulld ymm2, ymm2, ymm8
        vcvtdq2ps ymm2, ymm2
        vdivps ymm2, ymm2, ymm4
        vcvttps2dq ymm2, ymm2                       // quotient x
        vpmulld ymm3, ymm3, ymm8
        vcvtdq2ps ymm3, ymm3
        vdivps ymm3, ymm3, ymm4
        vcvttps2dq ymm3, ymm3                       // quotient y

        vpmovsxwd ymm4, xmmword ptr [VX + 2*I]
        vpaddd ymm2, ymm2, ymm4
        vpslld ymm2, ymm2, 16                       // wrap to int16 before the clamp
        vpsrad ymm2, ymm2, 16
        vpminsd ymm2, ymm2, ymm9
        vpmaxsd ymm2, ymm2, ymm10                   // new vx
        vpmovsxwd ymm5, xmmword ptr [VY + 2*I]
        vpaddd ymm3, ymm3, ymm5
        vpslld ymm3, ymm3, 16
        vpsrad ymm3, ymm3, 16
        vpminsd ymm3, ymm3, ymm9
        vpmaxsd ymm3, ymm3, ymm10                   // new vy

        vpaddd ymm0, ymm0, ymm2
        vpslld ymm0, ymm0, 16
        vpsrad ymm0, ymm0, 16                       // new x
        vpaddd ymm1, ymm1, ymm3
        vpslld ymm1, ymm1, 16
        vpsrad ymm1, ymm1, 16                       // new y

        // packssdw works per 128-bit half: v0-3 p0-3 v4-7 p4-7 -> v0-7 p0-7.
        vpackssdw ymm2, ymm2, ymm0
        vpermq ymm2, ymm2, 0xD8
        vmovdqu xmmword ptr [VX + 2*I], xmm2
        vextracti128 xmmword ptr [NX + 2*I], ymm2, 1
        vpackssdw ymm3, ymm3, ymm1
        vpermq ymm3, ymm3, 0xD8
        vmovdqu xmmword ptr [VY + 2*I], xmm3
        vextracti128 xmmword ptr [NY + 2*I], ymm3, 1

        add I, 8
        cmp I, END
        jl .Lblock
        vzeroupper
        jmp .Lreturn

.Lnone:
        xor eax, eax
.Lreturn:
#ifdef _WIN32
        vmovdqu xmm6, xmmword ptr [rsp]
        vmovdqu xmm7, xmmword ptr [rsp + 16]
        vmovdqu xmm8, xmmword ptr [rsp + 32]
        vmovdqu xmm9, xmmword ptr [rsp + 48]
        vmovdqu xmm10, xmmword ptr [rsp + 64]
        vmovdqu xmm11, xmmword ptr [rsp + 80]
        add rsp, 96
        pop rsi
#endif
        ret
#ifdef _WIN32
        .seh_endproc
#else
        .size FUNCTION, . - FUNCTION
        .section .note.GNU-stack, "", @progbits
#endif

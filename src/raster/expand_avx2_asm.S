// Hand-written AVX2 palette expansion, blocks of 32 pixels with two 256-bit
// gathers per group of sixteen.
//
//   int64_t quillmoorExpandAvx2Blocks(const uint8_t* indices, uint32_t* pixels,
//                                     int64_t count, const uint32_t* palette)
//   int64_t quillmoorExpandAvx2Stream(same arguments)
//
// Blocks expands the largest multiple of sixteen pixels not above count and
// returns that number; the caller finishes the rest. Stream first expands,
// one at a time, the pixels before the destination's next 64-byte boundary
// (all of them when the destination is not 4-byte aligned), then the whole
// blocks of sixteen after it with streaming stores, which write memory
// without reading the lines first, and returns the number of pixels done.
// It streams noise only after a first block of one index, and leaves the
// streaming stores unfenced (finishExpansion orders them).
//
// Most of a frame is background: a block of 32 equal indices is stored as one
// colour without any lookup, and in a mixed block so is every group of eight
// that equals the block's first index. A last group of sixteen is gathered.
//
// Leaves that touch only volatile registers (ymm0-ymm5 and rax, r10, r11
// beside the argument registers) in both the Windows x64 and the System V
// convention, so they need no stack frame and no unwind info.
        .intel_syntax noprefix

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
#define NOISE r10                           // blocks of noise in a row
#define BITS  r11                           // the first index, then the block's equality mask
#define BITS_DWORD r11d
#define BITS_BYTE  r11b

        .macro FUNCTION_START name
        .globl \name
#ifdef _WIN32
        .def \name; .scl 2; .type 32; .endef
#else
        .type \name, @function
#endif
        .p2align 4
\name:
        .endm

        .macro FUNCTION_END name
#ifndef _WIN32
        .size \name, . - \name
#endif
        .endm

// ymm5 = the palette entries of the eight indices at SRC + I + offset.
        .macro GATHER_EIGHT offset
        vpmovzxbd ymm3, qword ptr [SRC + I + \offset]
        vpcmpeqd ymm4, ymm4, ymm4           // all lanes enabled; the gather clears its mask
        vpxor ymm5, ymm5, ymm5              // no dependency on the previous result
        vpgatherdd ymm5, dword ptr [TABLE + 4*ymm3], ymm4
        .endm

// The sixteen pixels of the indices at SRC + I + offset, stored with
// `store`; two gathers in flight, and each line stored whole at once.
        .macro GATHER_SIXTEEN store, offset
        vpmovzxbd ymm0, qword ptr [SRC + I + \offset]
        vpmovzxbd ymm1, qword ptr [SRC + I + \offset + 8]
        vpcmpeqd ymm2, ymm2, ymm2
        vpcmpeqd ymm3, ymm3, ymm3
        vpxor ymm4, ymm4, ymm4
        vpxor ymm5, ymm5, ymm5
        vpgatherdd ymm4, dword ptr [TABLE + 4*ymm0], ymm2
        vpgatherdd ymm5, dword ptr [TABLE + 4*ymm1], ymm3
        \store ymmword ptr [DST + 4*I + 4*\offset], ymm4
        \store ymmword ptr [DST + 4*I + 4*\offset + 32], ymm5
        .endm

// ymm2 = the colour of the block's first index (BITS is overwritten).
        .macro BLOCK_COLOUR
        movzx BITS_DWORD, byte ptr [SRC + I]
        vpbroadcastd ymm2, dword ptr [TABLE + 4*BITS]
        .endm

// One group of eight of a mixed block: the colour ymm2 when the low byte of
// the mask BITS is all ones, else gathered; the mask moves on to the next group.
        .macro MIXED_GROUP store, group
        cmp BITS_BYTE, -1
        jne 1f
        \store ymmword ptr [DST + 4*I + 32*\group], ymm2
        jmp 2f
1:
        GATHER_EIGHT 8*\group
        \store ymmword ptr [DST + 4*I + 32*\group], ymm5
2:
        shr BITS_DWORD, 8
        .endm

// The loop over the blocks of 32 from I on, named `name`, entered at its
// label .L<name>_test; then one group of sixteen if that many remain, and a
// jump to `exit` with I the number of pixels done. COUNT, lowered by 32
// beforehand, is the last start of a whole block; NOISE counts the blocks of
// noise (no group of eight equal indices) in a row.
//
// Background is stored with `store` and noise with `noiseStore`; a block of
// one index goes on in the loop `upgrade` if one is named. The last sixteen
// take ordinary stores. A block of one index is followed by a shorter test
// of the next against the same index. After 16 blocks of noise in a row only
// one block in four is tested. The block is loaded once: on random indices
// the gathers' own loads are the limit.
        .macro BLOCK_LOOP name, store, noiseStore, upgrade, exit
.L\name\()_block:
        vmovdqu ymm0, ymmword ptr [SRC + I]
        vpbroadcastb ymm1, xmm0
        vpcmpeqb ymm1, ymm1, ymm0           // all ones where an index equals the first
        vpmovmskb BITS_DWORD, ymm1
        test BITS_DWORD, 0x80808080         // a group equal throughout has the top bit of its byte set
        jnz .L\name\()_background
        GATHER_SIXTEEN \noiseStore, 0       // noise
        GATHER_SIXTEEN \noiseStore, 16
        add I, 32
        inc NOISE
        cmp NOISE, 16
        jl .L\name\()_test
        lea BITS, [I + 64]                  // deep in noise: the next three blocks, if whole, without a test
        cmp BITS, COUNT
        jg .L\name\()_test
        GATHER_SIXTEEN \noiseStore, 0
        GATHER_SIXTEEN \noiseStore, 16
        GATHER_SIXTEEN \noiseStore, 32
        GATHER_SIXTEEN \noiseStore, 48
        GATHER_SIXTEEN \noiseStore, 64
        GATHER_SIXTEEN \noiseStore, 80
        add I, 96
.L\name\()_test:
        cmp I, COUNT
        jle .L\name\()_block
        lea BITS, [I - 16]                  // sixteen more if I + 16 <= COUNT + 32
        cmp BITS, COUNT
        jg \exit
        GATHER_SIXTEEN vmovdqu, 0
        add I, 16
        jmp \exit
.L\name\()_background:
        xor NOISE, NOISE
        cmp BITS_DWORD, -1
        jne .L\name\()_mixed
        BLOCK_COLOUR                        // 32 equal indices, and as many blocks of the same after them
        vpbroadcastb ymm3, xmm0
        .ifnb \upgrade
        jmp .L\upgrade\()_run
        .endif
.L\name\()_run:
        \store ymmword ptr [DST + 4*I], ymm2
        \store ymmword ptr [DST + 4*I + 32], ymm2
        \store ymmword ptr [DST + 4*I + 64], ymm2
        \store ymmword ptr [DST + 4*I + 96], ymm2
        add I, 32
        cmp I, COUNT
        jg .L\name\()_test
        vpcmpeqb ymm4, ymm3, ymmword ptr [SRC + I]
        vpmovmskb BITS_DWORD, ymm4
        cmp BITS_DWORD, -1
        je .L\name\()_run
        jmp .L\name\()_test
.L\name\()_mixed:
        BLOCK_COLOUR
        vpmovmskb BITS_DWORD, ymm1
        MIXED_GROUP \store, 0
        MIXED_GROUP \store, 1
        MIXED_GROUP \store, 2
        MIXED_GROUP \store, 3
        add I, 32
        jmp .L\name\()_test
        .endm

        .text
FUNCTION_START quillmoorExpandAvx2Blocks
        xor eax, eax
        xor NOISE, NOISE
        sub COUNT, 32
        jmp .Lcached_test
        BLOCK_LOOP cached, vmovdqu, vmovdqu, , .Lcached_done
.Lcached_done:
        vzeroupper
        ret
FUNCTION_END quillmoorExpandAvx2Blocks

// Noise is streamed only after a first block of one index: in rows without
// background, bound by their gathers, ordinary stores measured faster, the
// more so on a busy machine.
FUNCTION_START quillmoorExpandAvx2Stream
        xor eax, eax
.Lhead:                                     // one pixel at a time up to a 64-byte boundary
        cmp I, COUNT
        jge .Ldone
        lea BITS, [DST + 4*I]
        test BITS, 63
        jz .Lblocks
        movzx BITS_DWORD, byte ptr [SRC + I]
        mov BITS_DWORD, dword ptr [TABLE + 4*BITS]
        mov dword ptr [DST + 4*I], BITS_DWORD
        inc I
        jmp .Lhead
.Lblocks:
        xor NOISE, NOISE
        sub COUNT, 32
        jmp .Lnoise_test
        BLOCK_LOOP noise, vmovntdq, vmovdqu, streamed, .Lstreamed_done
        BLOCK_LOOP streamed, vmovntdq, vmovntdq, , .Lstreamed_done
.Lstreamed_done:
        vzeroupper                          // no fence: the caller orders a batch of calls at once
.Ldone:
        ret
FUNCTION_END quillmoorExpandAvx2Stream

#ifndef _WIN32
        .section .note.GNU-stack, "", @progbits
#endif

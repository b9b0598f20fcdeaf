#!/usr/bin/env bash
# Windows guarantees only 16-byte stack alignment, so no 256-bit aligned move
# (vmovdqa, vmovaps, vmovapd with a ymm register) may address the stack.
# Checked in the program and in the core test program, which links every kernel.
. "$(dirname "$0")/lib.sh"

tests_exe="$(dirname "$SCR")/quillmoor_core_tests.exe"

# check_binary FILE: prints "kernels" when FILE holds the AVX2 kernels.
check_binary() {
    local file="$1" listing bad
    listing=$(x86_64-w64-mingw32-objdump -d -M intel --no-show-raw-insn "$file") || { fail "cannot disassemble $file"; return; }
    bad=$(grep -E '\bvmov(dqa(32|64)?|aps|apd)\b' <<<"$listing" | grep 'ymm' | grep -E '\[(rsp|rbp)[]+-]')
    if [ -n "$bad" ]; then
        fail "$(basename "$file"): aligned 256-bit stack moves:"
        head -20 <<<"$bad"
    else
        pass "$(basename "$file"): no aligned 256-bit stack move"
    fi
    # The gather of the expansion kernels and the bee step's vector divide.
    if grep -qE 'vpgatherdd +ymm' <<<"$listing" && grep -qE 'vdivps +ymm' <<<"$listing"; then
        echo "$(basename "$file") links the AVX2 kernels"
        linked=$((linked + 1))
    else
        echo "$(basename "$file") does not link the AVX2 kernels"
    fi
}

linked=0
check_binary "$SCR"
[ -f "$tests_exe" ] && check_binary "$tests_exe" || echo "no $tests_exe to check"
[ "$linked" -gt 0 ] && pass "the check covered the AVX2 kernels" || fail "no checked binary links the AVX2 kernels"
finish

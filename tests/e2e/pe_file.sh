#!/usr/bin/env bash
# The program is a 64-bit GUI PE file that needs no MinGW runtime DLL.
. "$(dirname "$0")/lib.sh"

headers=$(x86_64-w64-mingw32-objdump -p "$SCR")
grep -q 'Magic.*020b' <<<"$headers" && pass "PE32+" || fail "not a PE32+ file"
grep -q 'Subsystem.*00000002' <<<"$headers" && pass "GUI subsystem" || fail "not the GUI subsystem"
dlls=$(grep 'DLL Name:' <<<"$headers" | awk '{print tolower($3)}' | sort -u)
echo "imports: $(tr '\n' ' ' <<<"$dlls")"
if grep -E -q 'libstdc|libgcc|libwinpthread|mingw' <<<"$dlls"; then fail "imports a MinGW runtime DLL"; else pass "no MinGW runtime DLL"; fi
grep -q 'ResourceDirectory\|\.rsrc' <<<"$headers" && pass "has resources" || fail "no resource section"
finish

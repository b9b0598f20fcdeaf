#!/usr/bin/env bash
# The program is a 64-bit GUI PE file that needs no MinGW runtime DLL.
. "$(dirname "$0")/lib.sh"

headers=$(x86_64-w64-mingw32-objdump -p "$SCR")
grep -q 'Magic.*020b' <<<"$headers" && pass "PE32+" || fail "not a PE32+ file"
grep -q 'Subsystem.*00000002' <<<"$headers" && pass "GUI subsystem" || fail "not the GUI subsystem"
dlls=$(grep 'DLL Name:' <<<"$headers" | awk '{print tolower($3)}' | sort -u)
echo "imports: $(tr '\n' ' ' <<<"$dlls")"
if grep -E -q 'libstdc|libgcc|libwinpthread|mingw' <<<"$dlls"; then fail "imports a MinGW runtime DLL"; else pass "no MinGW runtime DLL"; fi
# Imports that Windows never takes from the program's folder: known DLLs
# (HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\KnownDLLs), API
# sets, and the common controls that the manifest binds side by side. Any
# other DLL is loaded at run time from the system folder.
system_resolved=(
    advapi32.dll comctl32.dll comdlg32.dll gdi32.dll imm32.dll kernel32.dll msvcrt.dll ole32.dll oleaut32.dll
    psapi.dll rpcrt4.dll sechost.dll setupapi.dll shcore.dll shell32.dll shlwapi.dll user32.dll ws2_32.dll
)
unsafe=$(grep -v -E '^api-ms-win-' <<<"$dlls" | grep -v -F -x -f <(printf '%s\n' "${system_resolved[@]}"))
[ -z "$unsafe" ] && pass "every imported DLL is resolved from the system" ||
    fail "imports DLLs that may be taken from the program's folder:" $unsafe
grep -q 'ResourceDirectory\|\.rsrc' <<<"$headers" && pass "has resources" || fail "no resource section"

# Functions that the first release of Windows 10 (build 10240) lacks; a program
# importing one of them does not load there, so they are bound at run time.
newer_than_windows_10_1507=(
    # 1607
    GetDpiForWindow GetDpiForSystem GetSystemMetricsForDpi AdjustWindowRectExForDpi SystemParametersInfoForDpi
    EnableNonClientDpiScaling SetThreadDpiAwarenessContext GetThreadDpiAwarenessContext
    GetWindowDpiAwarenessContext GetAwarenessFromDpiAwarenessContext AreDpiAwarenessContextsEqual
    IsValidDpiAwarenessContext SetThreadDescription GetThreadDescription
    # 1703
    SetProcessDpiAwarenessContext SetDialogDpiChangeBehavior GetDialogDpiChangeBehavior
    SetDialogControlDpiChangeBehavior GetDialogControlDpiChangeBehavior
    # 1803 and later
    GetDpiFromDpiAwarenessContext GetSystemDpiForProcess SetThreadDpiHostingBehavior
    GetThreadDpiHostingBehavior GetWindowDpiHostingBehavior GetDpiAwarenessContextForProcess
    VirtualAlloc2 MapViewOfFile3 SetProcessDefaultCpuSetMasks SetThreadSelectedCpuSetMasks
    GetProcessDefaultCpuSetMasks GetThreadSelectedCpuSetMasks GetMachineTypeAttributes
)
imported=$(awk '/^The Import Tables/ { on = 1 }
                on && $1 ~ /^[0-9a-f]+$/ && $2 ~ /^[0-9]+$/ && $3 ~ /^[A-Za-z_]/ { print $3 }' <<<"$headers")
[ -n "$imported" ] && pass "$(wc -l <<<"$imported") imported functions" || fail "no imported function listed"
too_new=$(grep -Fx -f <(printf '%s\n' "${newer_than_windows_10_1507[@]}") <<<"$imported")
[ -z "$too_new" ] && pass "no import newer than Windows 10 1507" || fail "imports newer than Windows 10 1507:" $too_new
finish

#!/usr/bin/env bash
# The report window's in-process tests (quillmoor_report_tests, built next to
# the program) on a private display, at 96 and at 144 DPI.
. "$(dirname "$0")/lib.sh"
qm_display_up
qm_prefix_up
for dpi in 96 144; do
    qm_retry wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
    timeout 120 wine "$(dirname "$SCR")/quillmoor_report_tests.exe" </dev/null >"$WINEPREFIX/tests.out" 2>&1
    status=$?
    output=$(tr -d '\r' <"$WINEPREFIX/tests.out")
    echo "$output"
    [ "$status" -eq 0 ] && grep -q "^window DPI $dpi\$" <<<"$output" && pass "report window tests at $dpi DPI" ||
        fail "report window tests at $dpi DPI: exit $status"
done
finish

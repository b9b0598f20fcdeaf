#!/usr/bin/env bash
# The Windows tests that need a display, run where they have one: monitor
# enumeration on a one- and a two-monitor virtual display, and the saver's
# windows and loop over scripted surfaces, and waits that answer windows.
. "$(dirname "$0")/lib.sh"
tests="$(dirname "$SCR")/quillmoor_win_tests.exe"

# run_tests LABEL FILTER SKIPS: the tests pass with SKIPS of them skipped.
run_tests() {
    local output rc skipped ran
    output=$(timeout 200 wine "$tests" --gtest_filter="$2" 2>&1); rc=$?
    skipped=$(grep -c '^\[  SKIPPED \] .* ms)' <<<"$output")
    ran=$(grep -c '^\[       OK \]' <<<"$output")
    if [ "$rc" -eq 0 ] && [ "$skipped" -eq "$3" ] && [ "$ran" -gt 0 ]; then
        pass "$1: $ran passed, $skipped skipped"
    else
        fail "$1: exit $rc, $ran passed, $skipped skipped"
        echo "$output" | grep -E 'Failure|Expected|Which is|actual|SKIPPED|FAILED' | head -40
    fi
}

qm_display_up 1920x1080
qm_prefix_up
run_tests "one monitor" 'MonitorsWin.*' 1
run_tests "saver over scripted surfaces, waits that answer windows" 'SaverProbeTest.*:ThreadWait.*' 0

# The same prefix on a wider display; the restart lets Wine see both monitors.
qm_display_down
qm_display_up 3200x1080
qm_two_monitors || fail "two monitors could not be set up"
run_tests "two monitors" 'MonitorsWin.*' 0
# One DPI for every monitor, read by each new process.
reg_set 'HKCU\Control Panel\Desktop' LogPixels=144
run_tests "two monitors at 144 DPI" 'MonitorsWin.*' 0
finish

#!/usr/bin/env bash
# Monitor enumeration on a one- and a two-monitor virtual display: the Windows
# tests of the monitor list, run where the monitors really are.
. "$(dirname "$0")/lib.sh"
tests="$(dirname "$SCR")/quillmoor_win_tests.exe"

# run_monitor_tests LABEL SKIPS: the monitor tests pass with SKIPS tests skipped.
run_monitor_tests() {
    local output rc skipped
    output=$(timeout 120 wine "$tests" --gtest_filter='MonitorsWin.*' 2>&1); rc=$?
    skipped=$(grep -c '^\[  SKIPPED \] MonitorsWin.* ms)' <<<"$output")
    if [ "$rc" -eq 0 ] && [ "$skipped" -eq "$2" ]; then
        pass "$1: monitor tests pass, $skipped skipped"
    else
        fail "$1: exit $rc, $skipped skipped"
        echo "$output" | grep -E 'Failure|Expected|Which is|actual|SKIPPED|FAILED' | head -40
    fi
}

qm_display_up 1920x1080
qm_prefix_up
run_monitor_tests "one monitor" 1

# The same prefix on a wider display; the restart lets Wine see both monitors.
qm_display_down
qm_display_up 3200x1080
qm_two_monitors || fail "two monitors could not be set up"
run_monitor_tests "two monitors" 0
finish

#!/usr/bin/env bash
# The watch window's in-process tests (quillmoor_window_tests, built next to
# the program), on a private display.
. "$(dirname "$0")/lib.sh"
qm_display_up
qm_prefix_up
timeout 240 wine "$(dirname "$SCR")/quillmoor_window_tests.exe" </dev/null 2>&1 | tr -d '\r'
status=${PIPESTATUS[0]}
[ "$status" -eq 0 ] && pass "watch window tests" || fail "watch window tests: exit $status"
finish

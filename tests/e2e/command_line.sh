#!/usr/bin/env bash
# Exit codes of the command line: usage errors show the box and give 2.
. "$(dirname "$0")/lib.sh"
qm_display_up
qm_prefix_up

errors=$(mktemp)
trap 'rm -f "$errors"; e2e_cleanup' EXIT

# expect_usage LINE ARGS...: the usage box appears, is dismissed with Return,
# exit code 2; standard error holds LINE, the box's first line.
expect_usage() {
    local line="$1"; shift
    timeout 60 wine "$SCR" "$@" >/dev/null 2>"$errors" &
    local pid=$! rc
    if ! dismiss_box "$pid"; then fail "$*: no usage box"; kill "$pid" 2>/dev/null; wait "$pid"; return; fi
    wait "$pid"; rc=$?
    [ "$rc" -eq 2 ] && pass "$*: usage box, exit 2" || fail "$*: exit $rc, expected 2"
    [ "$(tr -d '\r' <"$errors")" = "$line" ] && pass "$*: '$line' on standard error" ||
        fail "$*: standard error '$(cat "$errors")'"
}

expect_exit() {  # CODE ARGS...
    local want="$1" rc; shift
    timeout 60 wine "$SCR" "$@" >/dev/null 2>&1; rc=$?
    [ "$rc" -eq "$want" ] && pass "$*: exit $rc" || fail "$*: exit $rc, expected $want"
}

expect_usage "Unknown option: /bench" /bench
expect_usage "/p requires a parent window handle" /p
expect_usage "/p requires a parent window handle" /p:0
expect_usage "/capture requires a file name: /capture:out.png" /capture
expect_usage "Unknown option: -Xyz" -Xyz
# A switch it does not know leaves the saver a saver: its monitor line comes, a key ends it.
expect_saver() {
    local log="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local/Quillmoor/diagnostic.log" pid rc _
    rm -f "$log"
    QUILLMOOR_LOG=1 timeout 60 wine "$SCR" "$@" >/dev/null 2>&1 &
    pid=$!
    for _ in $(seq 450); do grep -q 'saver: monitor ' "$log" 2>/dev/null && break; sleep 0.1; done
    grep -q 'saver: monitor ' "$log" 2>/dev/null || fail "$*: no saver monitor line"
    saver_focused
    xdotool key space >/dev/null 2>&1
    wait "$pid"; rc=$?
    [ "$rc" -eq 0 ] && pass "$*: saver closed by a key, exit 0" || fail "$*: exit $rc, expected 0"
}

expect_exit 0 /a
expect_saver /s /verbose
finish

#!/usr/bin/env bash
# /p: the preview's log lines and settings inside a stand-in for the control
# panel's window, and how the preview ends with that window. (Nothing drawn in
# a child of another process shows under Wine; the picture is tested by /watch.)
. "$(dirname "$0")/lib.sh"
bin=$(dirname "$SCR")
qm_display_up
qm_prefix_up
work=$(mktemp -d)
trap 'exec 3>&- 2>/dev/null; rm -rf "$work"; e2e_cleanup' EXIT

main_key='HKCU\Software\Quillmoor'
logfile() { echo "$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local/Quillmoor/diagnostic.log"; }
log_text() { { tr -d '\r' <"$(logfile)"; } 2>/dev/null; }
# last_lines: the log's last lines, to tell where a preview that failed had got to.
last_lines() { echo "the log ends: $(log_text | tail -4 | tr '\n' '|')"; }
now_ms() { echo $(($(date +%s%N) / 1000000)); }

# host_up [W H]: the host window on fd 3; sets host (its handle) and host_pid.
host_up() {
    rm -f "$work/in" "$work/out"
    mkfifo "$work/in"
    wine "$bin/preview_host.exe" "$@" <"$work/in" >"$work/out" 2>/dev/null &
    host_pid=$!
    exec 3>"$work/in"
    local _
    for _ in $(seq 1200); do [ -s "$work/out" ] && break; sleep 0.05; done
    host=$(tr -d '\r' <"$work/out" | awk 'NR == 1 { print $1 }')
    [ -n "$host" ] || fail "the host window did not open"
}
host_say() { echo "$1" >&3; }
host_reply() {  # PREFIX: waits for the host's line that starts with PREFIX
    local _
    for _ in $(seq 600); do grep -q "^$1" "$work/out" && { grep "^$1" "$work/out" | tail -1 | tr -d '\r'; return; }; sleep 0.05; done
}
host_down() {
    host_say quit 2>/dev/null
    exec 3>&-
    wait "$host_pid" 2>/dev/null
}

# preview ARGS...: starts /p in the background; sets preview_pid.
preview() {
    rm -f "$(logfile)"
    timeout 60 wine "$SCR" "$@" >/dev/null 2>&1 &
    preview_pid=$!
}
wait_log() {  # PATTERN: up to 20 s
    local _
    for _ in $(seq 200); do log_text | grep -q -- "$1" && return 0; sleep 0.1; done
    return 1
}
# A preview that missed its host's end would run until the 60 s time-out; the
# bound tells that from a start or a stop slowed by a loaded machine.
ends_with_host_ms=20000

# end_preview: waits for the preview; sets preview_rc and preview_ms (since t0).
end_preview() {
    wait "$preview_pid"
    preview_rc=$?
    preview_ms=$(($(now_ms) - t0))
}

# -- log lines and settings: high DPI, pixel scale 3, Maximum Performance, a pending key
reg_replace "$main_key" DiagnosticLogging=1 PixelScale=3 PerformanceProfile=3
reg_replace "$main_key\\Pending" Bees=500
reg_set 'HKCU\Control Panel\Desktop' LogPixels=144
host_up
preview /p "$host" /pending
if wait_log 'surface 0: threads'; then
    parent_line="preview: parent $(printf '%016X' "$host"), 152x112"
    log_text | grep -q -- "$parent_line" && pass "log: $parent_line" || fail "no '$parent_line' in: $(log_text)"
    log_text | grep -q 'surface 0: client 152x112 dpi 144 -> logical 152x112 scale 1, 100 bees' &&
        pass "log: the surface at 144 DPI runs at scale 1 with the main key's 100 bees" ||
        fail "surface line: $(log_text | grep 'surface 0: client')"
    log_text | grep -q 'scheduler: profile Low Power' && pass "log: the Low Power profile" ||
        fail "scheduler line: $(log_text | grep scheduler:)"
    log_text | grep -q 'd3d11:' && fail "Backend 0: a d3d11 line" || pass "Backend 0: GDI, no Direct3D 11"
else
    fail "no surface lines: $(log_text)"
fi
host_say child
reply=$(host_reply child)
[ "$reply" = "child 152x112" ] && pass "the child fills the parent's client area" || fail "host says: $reply"
t0=$(now_ms)
host_say destroy
end_preview
[ "$preview_rc" -eq 0 ] && [ "$preview_ms" -lt "$ends_with_host_ms" ] && pass "host destroyed: exit 0 after $preview_ms ms" ||
    fail "host destroyed: exit $preview_rc after $preview_ms ms; $(last_lines)"
host_down
wine reg delete 'HKCU\Control Panel\Desktop' /v LogPixels /f >/dev/null 2>&1
reg_replace "$main_key" DiagnosticLogging=1

# -- Direct3D 11 when asked for
reg_set "$main_key" Backend=1
host_up
preview /p "$host"
wait_log 'surface 0: threads' && wait_log 'd3d11:' && pass "Backend 1: Direct3D 11" ||
    fail "Backend 1: no d3d11 line in: $(log_text)"
t0=$(now_ms)
host_say destroy
end_preview
[ "$preview_rc" -eq 0 ] && pass "Backend 1: exit 0 with the host" || fail "Backend 1: exit $preview_rc; $(last_lines)"
host_down
reg_set "$main_key" Backend=0

# -- the host's process killed: the window goes, timers or not
host_up
preview /p "$host"
wait_log 'preview: parent' || fail "no preview line before the kill"
sleep 0.5
t0=$(now_ms)
{
    kill -KILL "$host_pid"
    end_preview
    wait "$host_pid"
} 2>/dev/null  # without the shell's note of the killed job
exec 3>&-
[ "$preview_ms" -lt "$ends_with_host_ms" ] && pass "host killed: exit $preview_rc after $preview_ms ms" ||
    fail "host killed: exit $preview_rc after $preview_ms ms; $(last_lines)"

# -- a client area of 0 x 0 still runs and ends with its parent
host_up 0 0
preview /p "$host"
wait_log 'preview: parent' && sleep 1
kill -0 "$preview_pid" 2>/dev/null && pass "0 x 0 parent: the preview runs" || fail "0 x 0 parent: the preview ended"
t0=$(now_ms)
host_say destroy
end_preview
[ "$preview_rc" -eq 0 ] && pass "0 x 0 parent: exit 0 with the host" || fail "0 x 0 parent: exit $preview_rc; $(last_lines)"

# -- handles of no window: a closed one (its host still running) and one that never was
host_say child
closed=$host
t0=$(now_ms)
preview /p "$closed"
end_preview
[ "$preview_rc" -eq 1 ] && ! log_text | grep -q 'preview:' && pass "a closed window: exit 1 without a window" ||
    fail "a closed window: exit $preview_rc, log: $(log_text)"
host_down
preview /p 987654321
end_preview
[ "$preview_rc" -eq 1 ] && pass "a number that never was a window: exit 1" || fail "never a window: exit $preview_rc"
finish

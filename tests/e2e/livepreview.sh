#!/usr/bin/env bash
# The settings dialog's live preview, drawn by the dialog's own process: its
# picture equals /capture of the same settings at the picture's size, at the
# start, after "Monochrome" and after typing a bee count; Cancel writes
# nothing; the swarm rests while the dialog is minimised or a message box is
# up, and stops with the dialog.
. "$(dirname "$0")/lib.sh"
bin=$(dirname "$SCR")
qm_display_up 1280x900
qm_prefix_up
work=$(mktemp -d)
trap 'rm -rf "$work"; e2e_cleanup' EXIT
. "$here/dialog_lib.sh"
now_ms() { echo $(($(date +%s%N) / 1000000)); }
# One tick a second, so that a still screenshot holds one known tick.
base=(RandomSeed=0 Seed=4242 TickRateHz=1 DisplayMode=0)
ticks=12

# digests NAME SETTINGS...: the pixels of /capture of ticks 1 to $ticks of the
# settings (through the pending key, which the open dialog never reads) at
# the picture's size, one digest a line in $work/NAME.
digests() {
    local name="$1" n; shift
    reg_replace "$pending_key" "$@" || return 1
    : >"$work/$name"
    for n in $(seq "$ticks"); do
        # Wine has failed to start a program now and then on a loaded machine.
        qm_retry timeout 60 wine "$SCR" "/capture:Z:${work//\//\\}\\$name.png" "/size:${pane_w}x$pane_h" \
            "/ticks:$n" /pending >/dev/null 2>&1 || { fail "$name: capture of $n ticks failed"; return 1; }
        convert "$work/$name.png" -alpha off -depth 8 rgb:- | md5sum | cut -c1-32 >>"$work/$name"
    done
    reg_replace "$pending_key"
}
# shows NAME SECONDS: polls screenshots of the picture until one equals a
# capture of NAME; prints the tick and the milliseconds from the call to the
# screenshot that matched.
shows() {
    local t0 shot digest tick end=$((SECONDS + $2))
    t0=$(now_ms)
    while [ $SECONDS -le $end ]; do
        shot=$(now_ms)
        digest=$(import -window root -crop "${pane_w}x$pane_h+$pane_x+$pane_y" +repage -depth 8 rgb:- | md5sum | cut -c1-32)
        tick=$(grep -nx "$digest" "$work/$1" | head -1 | cut -d: -f1)
        [ -n "$tick" ] && { echo "$tick $((shot - t0))"; return 0; }
        sleep 0.1
    done
    import -window root -crop "${pane_w}x$pane_h+$pane_x+$pane_y" +repage "$work/$1-unmatched.png"
    return 1
}
# expect_picture WHAT NAME: the picture comes to show NAME (polled for 20 s; a
# preview that did not restart never does); says how long that took.
expect_picture() {
    local got
    if got=$(shows "$2" 20); then
        set -- "$1" "$2" $got
        pass "$1: the picture equals the capture of $3 ticks after $4 ms"
    else
        fail "$1: the picture equals no capture of ticks 1 to $ticks"
    fi
}
restarts() { log_text | grep -c 'config: preview restart'; }
# wait_restarts N: the log counts N restarts within 30 s.
wait_restarts() {
    local _
    for _ in $(seq 300); do [ "$(restarts)" -ge "$1" ] && return 0; sleep 0.1; done
    return 1
}

reg_replace "$main_key" "${base[@]}" Bees=300
saved=$(wine reg query "$main_key" /s | tr -d '\r')

# The picture's place and size, from a first dialog.
open_dialog
read -r pane_x pane_y pane_w pane_h <<<"$(drive rect 1008)"
[ -n "${pane_h:-}" ] && [ $((pane_w * 3 / 4)) -eq "$pane_h" ] && pass "the picture is ${pane_w}x$pane_h, 4:3" ||
    fail "the picture's rectangle: '$pane_x $pane_y $pane_w $pane_h'"
cancel "first Cancel"

digests start "${base[@]}" Bees=300
digests monochrome "${base[@]}" Bees=300 ColorPreset=2
digests bees "${base[@]}" Bees=40 ColorPreset=2
# A match must tell the edit: no picture of one set is in the next.
for pair in "start monochrome" "monochrome bees"; do
    set -- $pair
    [ -z "$(comm -12 <(sort "$work/$1") <(sort "$work/$2"))" ] || fail "$1 and $2 share a picture"
done

# --- the picture: at the start, after a preset, after typing --------------
open_dialog
[ "$(drive rect 1008)" = "$pane_x $pane_y $pane_w $pane_h" ] || fail "the picture moved: $(drive rect 1008)"
expect_picture "at the start" start
drive tab 2
drive select 1300 2
expect_picture "after choosing Monochrome" monochrome
before=$(restarts)
drive tab 1
drive settext 1200 40
expect_picture "after typing 40 bees" bees
[ "$(restarts)" -eq $((before + 1)) ] && pass "typing restarted the swarm once" ||
    fail "typing: $(($(restarts) - before)) restarts"
check "the typed count stays in its edit" 1200 text 40

# --- resting: minimised, and under a message box ---------------------------
threads=$(drive threads)
drive minimise
wait_log 'config: preview stopped' && pass "minimised: the swarm stops" || fail "minimised: no stop in the log"
for _ in $(seq 50); do [ "$(drive threads)" -lt "$threads" ] && break; sleep 0.2; done
[ "$(drive threads)" -lt "$threads" ] && pass "minimised: the render thread has ended" ||
    fail "minimised: $(drive threads) threads, $threads before"
before=$(restarts)
drive restore
wait_restarts $((before + 1)) && pass "restored: the swarm starts again" || fail "restored: no restart"
expect_picture "restored" bees

stops=$(log_text | grep -c 'config: preview stopped')
drive tab 5
drive click 1604
box=$(answer_box 7)
[ -n "$box" ] && pass "Reset all asks first" || fail "Reset all showed no box"
[ "$(log_text | grep -c 'config: preview stopped')" -gt "$stops" ] && pass "under the box: the swarm stopped" ||
    fail "under the box: no stop in the log"
wait_restarts $((before + 2)) && pass "after the box: the swarm starts again" || fail "after the box: no restart"

# --- Cancel: nothing written, nothing left running -------------------------
cancel "Cancel"
after=$(wine reg query "$main_key" /s | tr -d '\r')
[ "$after" = "$saved" ] && pass "Cancel left the settings as they were" ||
    fail "Cancel changed the settings: $(diff <(echo "$saved") <(echo "$after"))"
key_exists "$pending_key" && fail "a pending key was written" || pass "no pending key"
[ "$(log_text | grep 'config: preview' | tail -1)" = "$(log_text | grep 'config: preview stopped' | tail -1)" ] &&
    pass "the swarm stopped with the dialog" || fail "the log ends with: $(log_text | grep 'config: preview' | tail -1)"
finish

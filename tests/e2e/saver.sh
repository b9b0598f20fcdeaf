#!/usr/bin/env bash
# The full-screen saver (/s) on one monitor: the picture equals a /capture of
# the same seed for both back ends, every way of closing it, a single
# instance per session, the pending key, and no display at all.
. "$(dirname "$0")/lib.sh"
qm_display_up 1920x1080
qm_prefix_up
. "$here/saver_lib.sh"
seed=4242
whole=1920x1080+0+0

# -- the picture, per back end
for backend in 2 1; do
    reg_replace "$main_key" RandomSeed=0 Seed=$seed TickRateHz=1 Backend=$backend
    start_saver 1 || continue
    sleep 2  # a few ticks in
    if steady_screen "$work/screen-$backend.png" "$whole"; then
        xdotool key space
        expect_close "backend $backend" key
        presented_with "backend $backend" $backend
        if ticks=$(matches_capture "$work/screen-$backend.png" "$whole" $seed); then
            pass "backend $backend: the screen is the capture of $ticks ticks"
        else
            fail "backend $backend: the screen matches no capture of 1 to 20 ticks ($ticks)"
        fi
    else
        fail "backend $backend: no steady swarm on the screen"
        xdotool key space
        expect_close "backend $backend" key
    fi
done

# -- closing
reg_replace "$main_key" RandomSeed=0 TickRateHz=1 Backend=2
start_saver 1 && { xdotool key space; expect_close "space" key; }
start_saver 1 && { xdotool key alt; expect_close "Alt" key; }
[ "$(log_count '^saver: key message 0x0104 vk 0x12 ')" -eq 1 ] && pass "Alt: a system key message" ||
    fail "Alt: $(log_text | grep 'key message')"
# X buttons: 4 is the wheel, 6 the horizontal wheel, 8 the first side button.
for input in "1 left click" "4 wheel" "6 horizontal wheel" "8 side button"; do
    start_saver 1 && { xdotool click "${input%% *}"; expect_close "${input#* }" "mouse button"; }
done
xdotool mousemove 800 500
start_saver 1 && {
    sleep 0.6  # past the grace period
    xdotool mousemove 803 503
    stays "3 right and 3 down"
    xdotool mousemove 804 503
    expect_close "one pixel more" "mouse moved"
}
start_saver 1 && { wine "$poke" close; expect_close "WM_CLOSE" WM_CLOSE; }
start_saver 1 && {
    wine "$poke" session 8
    stays "session unlock"
    wine "$poke" session 7
    expect_close "session lock" "session change"
}
# Task switching, the task list, the menu key and the system's own screen
# saver command are swallowed; other commands take their usual way (close).
start_saver 1 && {
    for command in F040 F030 F130 F100 F140; do wine "$poke" syscommand $command; done
    stays "switching, task list, menu and screen-saver commands"
    wine "$poke" syscommand F060
    expect_close "the close command" WM_CLOSE
}
start_saver 1 && { wine "$poke" activate; expect_close "another program's window" "another application activated"; }

# -- one saver per session; the pending key
reg_replace "$main_key" RandomSeed=0 TickRateHz=1 Backend=2 Bees=100
reg_replace "$pending_key" Bees=77
start_saver 1 /pending && {
    [ "$(log_count '^saver: start, .* bees=77 ')" -eq 1 ] && pass "/pending: the pending key's settings" ||
        fail "/pending: $(log_text | grep 'saver: start')"
    # One that did not see the first would run until the time-out (124).
    started=$SECONDS
    timeout 60 wine "$SCR" /s >/dev/null 2>&1; rc=$?
    [ "$rc" -eq 0 ] && pass "a second /s: exit 0 at once" ||
        fail "a second /s: exit $rc after $((SECONDS - started)) s"
    [ "$(log_count '^saver: start')" -eq 1 ] && running && pass "the first saver runs on" ||
        fail "the first saver was disturbed"
    xdotool key space
    expect_close "the first saver" key
}
reg_replace "$pending_key"

# -- no window can be made without a display
rm -f "$(log_file)"
QUILLMOOR_LOG=1 timeout 60 env -u DISPLAY wine "$SCR" /s >/dev/null 2>&1; rc=$?
[ "$rc" -eq 1 ] && [ "$(log_text | grep -c '^saver: no window could be created$')" -eq 1 ] &&
    pass "no display: exit 1 with its line" || fail "no display: exit $rc, $(log_text | tail -2 | xargs)"
finish

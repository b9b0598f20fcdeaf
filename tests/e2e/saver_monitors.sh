#!/usr/bin/env bash
# The full-screen saver (/s) on two monitors (1920 x 1080 and 1280 x 1024 to
# its right): each monitor's picture is the capture of its own seed, the
# monitor choice, and the rebuild after display changes.
. "$(dirname "$0")/lib.sh"
qm_display_up 3200x1080
qm_prefix_up
qm_two_monitors || { fail "two monitors could not be set up"; finish; }
. "$here/saver_lib.sh"
seed=777
first=1920x1080+0+0
second=1280x1024+1920+0
outside=1280x56+1920+1024  # below the second monitor: no monitor there

# -- each monitor its own swarm: seed + 7919 x surface index, per back end.
# Each monitor's part of one screenshot is, pixel for pixel, /capture of the
# tick that monitor showed then, as its surface's stop line tells.
# monitor_is_capture NAME SURFACE AREA SEED SHOTS: the first screenshot whose tick is known decides.
monitor_is_capture() {
    local name="$1" surface="$2" area="$3" seed="$4" shots="$5" n tick differ
    for n in $(seq "$shots"); do
        tick=$(shown_during "$surface" "${shot_from[n]}" "${shot_to[n]}")
        [ -n "$tick" ] && break
    done
    if [ -z "$tick" ]; then
        fail "$name: the tick of no screenshot is known; screenshots at$(printf ' %s' "${shot_from[@]}"), $(tr -d '\r' <"$(log_file)" | grep "surface $surface: stopped" | cut -d' ' -f2-)"
        return
    fi
    differ=$(capture_difference "xwd:$work/shot-$n.xwd" "$area" "$seed" "$tick")
    [ "$differ" = 0 ] && pass "$name is the capture of seed $seed at tick $tick (screenshot $n)" ||
        fail "$name: $differ pixels differ from the capture of seed $seed at tick $tick (screenshot $n)"
}
for backend in 2 1; do
    reg_replace "$main_key" RandomSeed=0 Seed=$seed TickRateHz=1 Backend=$backend
    start_saver 2 || continue
    sleep 2
    shots_then_close 8
    expect_close "backend $backend, two monitors" key
    presented_with "backend $backend, two monitors" $backend
    monitor_is_capture "backend $backend: monitor 1" 0 "$first" $seed 8
    monitor_is_capture "backend $backend: monitor 2" 1 "$second" $((seed + 7919)) 8
    [ "$(only_colour "xwd:$work/shot-1.xwd" "$outside")" = "$root_colour" ] &&
        pass "backend $backend: outside the monitors the desktop shows" ||
        fail "backend $backend: outside the monitors: $(only_colour "xwd:$work/shot-1.xwd" "$outside" | xargs)"
done

# moving_screens A B AREA...: screenshot A, then B a second (a tick) or more
# later, retried up to eight times until every AREA differs between them: a
# busy machine may present a tick late.
moving_screens() {
    local before="$1" after="$2" area moved _; shift 2
    screen "$before"
    for _ in 1 2 3 4 5 6 7 8; do
        sleep 1.2
        screen "$after"
        moved=1
        for area in "$@"; do [ "$(crop_pixels "$before" "$area")" = "$(crop_pixels "$after" "$area")" ] && moved=0; done
        [ $moved -eq 1 ] && return 0
    done
    return 1
}

# -- which monitors animate: MONITORMODE SELECTED ANIMATED(first second)
choice() {
    local mode="$1" selected="$2" want_first="$3" want_second="$4" a b area want got line moving=()
    reg_replace "$main_key" RandomSeed=0 TickRateHz=1 Backend=2 MonitorMode="$mode" SelectedMonitor="$selected"
    start_saver 2 || return
    [ "$want_first" = animated ] && moving+=("$first")
    [ "$want_second" = animated ] && moving+=("$second")
    sleep 1.2
    moving_screens "$work/a.png" "$work/b.png" "${moving[@]}"
    xdotool key space
    expect_close "mode $mode selected $selected" key
    for area in first second; do
        [ $area = first ] && want=$want_first || want=$want_second
        a=$(crop_pixels "$work/a.png" "${!area}")
        b=$(crop_pixels "$work/b.png" "${!area}")
        if [ "$want" = animated ]; then
            [ "$a" != "$b" ] && [ "$(colour_count "$work/b.png" "${!area}")" -gt 1 ] && got=animated || got="not animated"
        else
            [ "$a" = "$b" ] && [ "$(only_colour "$work/b.png" "${!area}")" = 000000 ] && got=black || got="not black"
        fi
        [ "$got" = "$want" ] && pass "mode $mode selected $selected: the $area monitor is $want" ||
            fail "mode $mode selected $selected: the $area monitor is $got"
    done
    line=$(log_text | grep '^saver: monitor ' | sed 's/.* //' | xargs)
    [ "$line" = "$want_first $want_second" ] && pass "mode $mode selected $selected: monitor lines $line" ||
        fail "mode $mode selected $selected: monitor lines $(log_text | grep '^saver: monitor ')"
}
choice 0 0 animated animated
choice 1 0 animated black
choice 2 1 black animated
choice 2 5 animated black

# -- display changes: two within the settle time rebuild once
reg_replace "$main_key" RandomSeed=0 TickRateHz=1 Backend=2
if start_saver 2; then
    # Two changes from one program, back to back: well inside the settle time.
    wine "$poke" displaychange 2
    # The rebuild's windows (within 30 s: a loaded machine builds them slowly).
    for _ in $(seq 300); do [ "$(log_count '^saver: monitor ')" -ge 4 ] && break; sleep 0.1; done
    sleep 1.5  # past the grace period that starts again
    moving_screens "$work/a.png" "$work/b.png" "$first" "$second"
    for area in first second; do
        [ "$(crop_pixels "$work/a.png" "${!area}")" != "$(crop_pixels "$work/b.png" "${!area}")" ] &&
            pass "after the rebuild the $area monitor animates" || fail "after the rebuild the $area monitor is still"
    done
    # Counted seconds after the rebuild, by when a second one would have come.
    [ "$(log_count '^saver: display configuration changed; rebuilding windows$')" -eq 1 ] &&
        pass "two display changes: one rebuild" ||
        fail "two display changes: $(log_count 'rebuilding windows') rebuilds"
    [ "$(log_count '^saver: monitor ')" -eq 4 ] && pass "the rebuild made both windows again" ||
        fail "after the rebuild: $(log_count '^saver: monitor ') monitor lines"
    xdotool key space
    expect_close "after the rebuild" key
fi
# A key while the rebuild runs still closes, in one orderly exit.
if start_saver 2; then
    wine "$poke" displaychange
    for _ in $(seq 60); do [ "$(log_count 'rebuilding windows')" -ge 1 ] && break; sleep 0.02; done
    xdotool key space
    expect_close "a key during the rebuild" key
fi
finish

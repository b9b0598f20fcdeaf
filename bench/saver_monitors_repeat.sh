#!/usr/bin/env bash
# The full-screen saver on two virtual monitors (1920 x 1080 and 1280 x 1024
# to its right), started again and again at one tick a second: each start
# takes screenshots, closes the saver and compares each monitor's part of the
# first screenshot whose tick its surface's stop line tells, pixel for pixel,
# with /capture of that monitor's seed at that tick. Prints one row per back
# end: starts, exact pictures, and the others as start/monitor:pixels that
# differ ("?": no tick known). QM_KEEP, when set, is a folder that keeps
# every screenshot that differs.
# Usage: saver_monitors_repeat.sh QUILLMOOR_SCR [STARTS PER BACK END]
set -u
. "$(dirname "${BASH_SOURCE[0]}")/../tests/e2e/lib.sh" "$1"  # sets $here to its own folder
starts="${2:-${QM_BENCH_RUNS:-10}}"
qm_display_up 3200x1080
qm_prefix_up
qm_two_monitors || { echo "two monitors could not be set up" >&2; exit 1; }
. "$here/saver_lib.sh"
seed=777
areas=(1920x1080+0+0 1280x1024+1920+0)

rows=()
for backend in 2 1; do
    exact=0 other=""
    for start in $(seq "$starts"); do
        reg_replace "$main_key" RandomSeed=0 Seed=$seed TickRateHz=1 Backend=$backend >/dev/null
        start_saver 2 >/dev/null || { other+=" $start:no-start"; continue; }
        sleep 2
        shots_then_close 8
        for _ in $(seq 200); do running || break; sleep 0.1; done
        wait "$saver_pid"
        for surface in 0 1; do
            tick=
            for n in $(seq 8); do
                tick=$(shown_during $surface "${shot_from[n]}" "${shot_to[n]}")
                [ -n "$tick" ] && break
            done
            if [ -z "$tick" ]; then other+=" $start/$((surface + 1)):?"; continue; fi
            differ=$(capture_difference "xwd:$work/shot-$n.xwd" "${areas[surface]}" $((seed + 7919 * surface)) "$tick")
            if [ "$differ" = 0 ]; then
                exact=$((exact + 1))
            else
                other+=" $start/$((surface + 1)):$differ"
                [ -n "${QM_KEEP:-}" ] && convert "xwd:$work/shot-$n.xwd" "$QM_KEEP/backend$backend-start$start.png"
            fi
        done
    done
    name=GDI
    [ "$backend" = 1 ] && name="Direct3D 11"
    rows+=("$(printf '| %-11s | %6s | %8s | %14s | %-30s |' "$name" "$starts" "$((2 * starts))" "$exact" "${other:- none}")")
done
echo
echo "Two monitors at one tick a second: each monitor's screenshot against /capture of the tick it showed"
echo
printf '| %-11s | %6s | %8s | %14s | %-30s |\n' "back end" starts pictures "exact pictures" "others (start/monitor:pixels)"
printf '|-------------|-------:|---------:|---------------:|--------------------------------|\n'
printf '%s\n' "${rows[@]}"

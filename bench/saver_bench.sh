#!/usr/bin/env bash
# The full-screen saver as a user meets it, under Wine on a virtual display
# with one and with two monitors, per back end, beside a minimal program that
# only shows black windows and exits at a key: time from start to the first
# picture on every monitor, from the key press to the desktop showing again
# and to the process's end (medians of QM_BENCH_RUNS runs), and the process's
# processor time over 10 s at the default settings.
# Usage: saver_bench.sh QUILLMOOR_SCR MINIMAL_WINDOW_EXE SCREEN_WATCH
set -u
scr="$1"
minimal="$2"
watch="$3"
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/../tools/wine-prefix.sh"
runs="${QM_BENCH_RUNS:-5}"
root=205080
key='HKCU\Software\Quillmoor'
work=$(mktemp -d)
trap 'qm_prefix_down; qm_display_down; rm -rf "$work"' EXIT

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else if (NR % 2) print v[(NR + 1) / 2]; else printf "%.1f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# measure LABEL MONITORS RECTS BACKEND(-: the minimal program)
measure() {
    local label="$1" monitors="$2" rects="$3" backend="$4" swarm=1 cmd i out cpu
    if [ "$backend" = - ]; then swarm=0; cmd=(wine "$minimal"); else cmd=(wine "$scr" /s); fi
    [ "$backend" = - ] || { wine reg delete "$key" /f >/dev/null 2>&1
        wine reg add "$key" /v Backend /t REG_DWORD /d "$backend" /f >/dev/null 2>&1; }
    : >"$work/samples"
    for i in $(seq "$runs"); do
        "$watch" "$root" "$swarm" 0 "$rects" -- "${cmd[@]}" >>"$work/samples" 2>/dev/null
    done
    cpu=-
    if [ "$backend" != - ]; then
        out=$("$watch" "$root" 1 10 "$rects" -- "${cmd[@]}" 2>/dev/null)
        cpu=$(awk '{ print $2 }' <<<"$out")
    fi
    printf '%s;%s;%s;%s;%s;%s;%s\n' "$label" "$monitors" \
        "$(awk '$1 >= 0 { print $1 }' "$work/samples" | median)" \
        "$(awk '$3 >= 0 { print $3 }' "$work/samples" | median)" \
        "$(awk '$4 >= 0 { print $4 }' "$work/samples" | median)" \
        "$cpu" "$(awk '$1 < 0 || $3 < 0 || $4 < 0 || $5 != 0' "$work/samples" | wc -l)" >>"$work/table"
}

: >"$work/table"
for monitors in 1 2; do
    if [ "$monitors" = 1 ]; then
        qm_display_up 1920x1080 && qm_prefix_up || exit 1
        rects="0,0,1920,1080"
    else
        qm_display_up 3200x1080 && qm_prefix_up && qm_two_monitors || exit 1
        rects="0,0,1920,1080;1920,0,1280,1024"
    fi
    xsetroot -solid "#$root"
    measure "minimal window program" "$monitors" "$rects" -
    measure "Quillmoor /s, GDI" "$monitors" "$rects" 2
    measure "Quillmoor /s, Direct3D 11" "$monitors" "$rects" 1
    qm_prefix_down
    qm_display_down
done

echo
echo "Full-screen saver under Wine on Xvfb (ms: medians of $runs runs; CPU: % of one core over 10 s at the defaults)"
echo
printf '| %-26s | %8s | %16s | %16s | %17s | %13s | %8s |\n' program monitors "start to picture" "key to desktop" \
    "key to exit" "process CPU" "failures"
printf '|:%s|%s:|%s:|%s:|%s:|%s:|%s:|\n' "$(printf -- '-%.0s' {1..27})" "$(printf -- '-%.0s' {1..9})" \
    "$(printf -- '-%.0s' {1..17})" "$(printf -- '-%.0s' {1..17})" "$(printf -- '-%.0s' {1..18})" \
    "$(printf -- '-%.0s' {1..14})" "$(printf -- '-%.0s' {1..9})"
while IFS=';' read -r label monitors picture hidden exited cpu failures; do
    printf '| %-26s | %8s | %16s | %16s | %17s | %13s | %8s |\n' "$label" "$monitors" "$picture" "$hidden" "$exited" \
        "$cpu" "$failures"
done <"$work/table"

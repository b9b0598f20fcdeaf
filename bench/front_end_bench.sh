#!/usr/bin/env bash
# The preview's and the watch window's costs under Wine on a private display:
# CPU of the preview in a 152 x 112 parent and of the framed watch window per
# back end (share of one core, from the process's own times in /proc), how
# long the preview outlives its parent, and F12 to a complete 1920 x 1080 PNG.
# Usage: front_end_bench.sh QUILLMOOR_SCR   (preview_host.exe next to it)
set -u
scr="$1"
bin=$(dirname "$scr")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/../tools/wine-prefix.sh"
runs="${QM_BENCH_RUNS:-5}"

work=$(mktemp -d)
trap 'exec 3>&- 2>/dev/null; qm_prefix_down; qm_display_down; rm -rf "$work"' EXIT
trap 'exit 1' INT TERM
qm_display_up 1920x1080 || exit 1
qm_prefix_up || exit 1
key='HKCU\Software\Quillmoor'
logfile="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local/Quillmoor/diagnostic.log"
now_ms() { echo $(($(date +%s%N) / 1000000)); }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : int((v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
# cpu_share PID SECONDS: the process's user + system time over that many seconds, in % of one core.
cpu_share() {
    local hz before after
    hz=$(getconf CLK_TCK)
    before=$(awk '{ print $14 + $15 }' "/proc/$1/stat")
    sleep "$2"
    after=$(awk '{ print $14 + $15 }' "/proc/$1/stat")
    awk -v a="$before" -v b="$after" -v hz="$hz" -v s="$2" 'BEGIN { printf "%.2f\n", (b - a) * 100 / hz / s }'
}
wait_log() {  # PATTERN COUNT
    local _ n
    for _ in $(seq 4000); do
        n=$(grep -c -- "$1" "$logfile" 2>/dev/null)
        [ "${n:-0}" -ge "$2" ] && return 0
        sleep 0.005
    done
    return 1
}

host_up() {
    rm -f "$work/in" "$work/out"
    mkfifo "$work/in"
    wine "$bin/preview_host.exe" 152 112 <"$work/in" >"$work/out" 2>/dev/null &
    host_pid=$!
    exec 3>"$work/in"
    for _ in $(seq 200); do [ -s "$work/out" ] && break; sleep 0.05; done
    host=$(tr -d '\r' <"$work/out" | awk 'NR == 1 { print $1 }')
}
preview_up() {
    rm -f "$logfile"
    wine "$scr" /p "$host" >/dev/null 2>&1 &
    preview_pid=$!
    wait_log 'surface 0: threads' 1
}
# preview_end HOW: destroy or kill the host; prints the milliseconds until the preview ended.
preview_end() {
    local t0
    t0=$(now_ms)
    if [ "$1" = destroy ]; then echo destroy >&3; else kill -KILL "$host_pid"; fi
    wait "$preview_pid" 2>/dev/null
    echo $(($(now_ms) - t0))
    [ "$1" = destroy ] && echo quit >&3
    exec 3>&-
    wait "$host_pid" 2>/dev/null
}

wine reg delete "$key" /f >/dev/null 2>&1
wine reg add "$key" /v DiagnosticLogging /t REG_DWORD /d 1 /f >/dev/null 2>&1

host_up
preview_up
sleep 2
preview_cpu=$(cpu_share "$preview_pid" 10)
preview_end destroy >/dev/null
for _ in $(seq "$runs"); do host_up; preview_up; sleep 0.5; preview_end destroy; done >"$work/destroy"
for _ in $(seq "$runs"); do host_up; preview_up; sleep 0.5; preview_end kill; done >"$work/kill"

# watch_cpu BACKEND: the framed window's CPU share over 10 s at the defaults.
watch_cpu() {
    wine reg add "$key" /v Backend /t REG_DWORD /d "$1" /f >/dev/null 2>&1
    rm -f "$logfile"
    wine "$scr" /watch >/dev/null 2>&1 &
    local pid=$!
    wait_log 'surface 0: threads' 1
    sleep 2
    cpu_share "$pid" 10
    kill "$pid"
    wait "$pid" 2>/dev/null
}
gdi_cpu=$(watch_cpu 2)
d3d_cpu=$(watch_cpu 1)

# F12 in full screen at 60 ticks/s until the render thread logs the finished file.
wine reg add "$key" /v Backend /t REG_DWORD /d 2 /f >/dev/null 2>&1
rm -f "$logfile"
wine "$scr" /watch /fullscreen >/dev/null 2>&1 &
pid=$!
wait_log 'surface 0: threads' 1
xwin=$(timeout 30 xdotool search --sync --name '^Quillmoor — ' 2>/dev/null | head -1)
sleep 1
for n in $(seq "$runs"); do
    t0=$(now_ms)
    xdotool key --window "$xwin" F12 >/dev/null 2>&1
    wait_log 'capture .*: ok' "$n" && echo $(($(now_ms) - t0))
    sleep 1.1  # a new second, a new name
done >"$work/capture"
png=$(ls "$WINEPREFIX/drive_c/users/$(id -un)/Pictures/Quillmoor/"*.png 2>/dev/null | head -1)
png_size=$(identify -format '%wx%h' "$png" 2>/dev/null)
kill "$pid"
wait "$pid" 2>/dev/null

echo
echo "Preview and watch window under Wine (medians of $runs runs; CPU: process user + system time over 10 s)"
echo
printf '| %-56s | %10s | %9s |\n' case measured target
printf '|:%s|%s:|%s:|\n' "$(printf -- '-%.0s' {1..57})" "$(printf -- '-%.0s' {1..11})" "$(printf -- '-%.0s' {1..10})"
row() { printf '| %-56s | %10s | %9s |\n' "$1" "$2" "$3"; }
row "preview CPU, defaults, 152 x 112 parent (% of a core)" "$preview_cpu" "< 0.5"
row "preview: parent destroyed to exit (ms)" "$(median <"$work/destroy")" "< 600"
row "preview: parent's process killed to exit (ms)" "$(median <"$work/kill")" "< 1000"
row "watch: F12 to a complete ${png_size:-?} PNG, 60 ticks/s (ms)" "$(median <"$work/capture")" "< 150"
row "watch CPU, framed, defaults, GDI (% of a core)" "$gdi_cpu" "< 2"
row "watch CPU, framed, defaults, Direct3D 11 (% of a core)" "$d3d_cpu" "-"

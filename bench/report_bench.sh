#!/usr/bin/env bash
# The diagnostics report's costs under Wine on a private display: the whole
# /diagnostics /out: process, the scheduler's creation and calibration inside
# it (from the log's mode line to its scheduler line), and the window form
# from the start to "Finished." in its status line.
# Usage: report_bench.sh QUILLMOOR_SCR   (report_driver.exe next to it)
set -u
scr="$1"
bin=$(dirname "$scr")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/../tools/wine-prefix.sh"
runs="${QM_BENCH_RUNS:-5}"

work=$(mktemp -d)
trap 'qm_prefix_down; qm_display_down; rm -rf "$work"' EXIT
trap 'exit 1' INT TERM
qm_display_up 1920x1080 || exit 1
qm_prefix_up || exit 1
logfile="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local/Quillmoor/diagnostic.log"
now_ms() { echo $(($(date +%s%N) / 1000000)); }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : int((v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
# Milliseconds from the first line matching $1 to the first matching $2.
log_span() {
    tr -d '\r' <"$logfile" | awk -v a="$1" -v b="$2" '
        function ms(t) { split(t, p, ":"); return (p[1] * 3600 + p[2] * 60 + p[3]) * 1000 }
        $0 ~ a && !s { s = ms($2) } $0 ~ b && !e { e = ms($2) } END { printf "%d\n", e - s }'
}

out=$(winepath -w "$work/diag.md")
wine "$scr" /diagnostics "/out:$out" >/dev/null 2>&1  # a first, cold start is not counted
for _ in $(seq "$runs"); do
    rm -f "$logfile"
    t0=$(now_ms)
    QUILLMOOR_LOG=1 wine "$scr" /diagnostics "/out:$out" >/dev/null 2>&1
    echo $(($(now_ms) - t0)) >>"$work/process"
    log_span 'main: mode' 'scheduler: ' >>"$work/calibration"
done
for _ in $(seq "$runs"); do
    t0=$(now_ms)
    wine "$scr" /diagnostics >/dev/null 2>&1 &
    pid=$!
    wine "$bin/report_driver.exe" wait-status 'Quillmoor — Diagnostics' 'Finished.' 30 >/dev/null 2>&1 &&
        echo $(($(now_ms) - t0)) >>"$work/window"
    wine "$bin/report_driver.exe" click 'Quillmoor — Diagnostics' 2 >/dev/null 2>&1
    wait "$pid"
done

echo
echo "Diagnostics report under Wine (medians of $runs runs, milliseconds)"
echo
printf '| %-52s | %8s | %7s |\n' case measured target
printf '|:%s|%s:|%s:|\n' "$(printf -- '-%.0s' {1..53})" "$(printf -- '-%.0s' {1..9})" "$(printf -- '-%.0s' {1..8})"
row() { printf '| %-52s | %8s | %7s |\n' "$1" "$2" "$3"; }
row "/diagnostics /out: whole process" "$(median <"$work/process")" "< 1500"
row "scheduler created and calibrated within it" "$(median <"$work/calibration")" "< 300"
row "window: start to \"Finished.\"" "$(median <"$work/window")" "< 2000"

#!/usr/bin/env bash
# How fast the settings dialog opens under Wine, from the log's time stamps:
# "config: WM_INITDIALOG" to "config: controls loaded", and the process's
# "main: args" to the same line, over several starts; minimum, median, maximum.
# Usage: dialog_bench.sh QUILLMOOR_SCR   (dialog_driver.exe next to it)
set -u
scr="$1"
bin=$(dirname "$scr")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/../tools/wine-prefix.sh"
runs="${QM_BENCH_RUNS:-10}"

work=$(mktemp -d)
trap 'qm_prefix_down; qm_display_down; rm -rf "$work"' EXIT
qm_display_up 1280x900 || exit 1
qm_prefix_up || exit 1
logfile="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local/Quillmoor/diagnostic.log"
# stamp TEXT: the milliseconds of the day of the log line holding the text.
stamp() {
    tr -d '\r' <"$logfile" | grep -F -- "$1" | head -1 |
        awk '{ split($2, t, "[:.]"); print ((t[1] * 60 + t[2]) * 60 + t[3]) * 1000 + t[4] }'
}
for _ in $(seq "$runs"); do
    rm -f "$logfile"
    QUILLMOOR_LOG=1 timeout 60 wine "$scr" /c >/dev/null 2>&1 &
    pid=$!
    wine "$bin/dialog_driver.exe" find 30 >/dev/null 2>&1
    for _ in $(seq 100); do grep -q 'controls loaded' "$logfile" 2>/dev/null && break; sleep 0.05; done
    args=$(stamp 'main: args') init=$(stamp 'config: WM_INITDIALOG') loaded=$(stamp 'config: controls loaded')
    echo "$((loaded - init)) $((loaded - args))" >>"$work/times"
    wine "$bin/dialog_driver.exe" click 2 >/dev/null 2>&1
    wait "$pid"
done
summary() {  # COLUMN: "min / median / max"
    awk -v c="$1" '{ print $c }' "$work/times" | sort -n |
        awk '{ v[NR] = $1 } END { printf "%d / %d / %d", v[1], v[int((NR + 1) / 2)], v[NR] }'
}
echo "Settings dialog under Wine, $runs starts (milliseconds, min / median / max)"
echo
printf '| %-40s | %18s | %7s |\n' interval measured target
printf '|------------------------------------------|-------------------:|--------:|\n'
printf '| %-40s | %18s | %7s |\n' "WM_INITDIALOG to controls loaded" "$(summary 1)" "< 100"
printf '| %-40s | %18s | %7s |\n' "main: args to controls loaded" "$(summary 2)" "< 300"

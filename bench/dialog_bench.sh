#!/usr/bin/env bash
# How fast the settings dialog opens under Wine, from the log's time stamps:
# "config: WM_INITDIALOG" to "config: controls loaded", the process's
# "main: args" to the same line and to the dialog's creation (the preview
# pane's window included), and from the creation to the preview's first swarm
# (the posted start, after the dialog has shown); over several starts,
# minimum, median, maximum. Given several programs, their starts take turns,
# so that the machine's load falls alike on each.
# Usage: dialog_bench.sh QUILLMOOR_SCR [OTHER_SCR...]   (dialog_driver.exe next to the first)
set -u
programs=("$@")
bin=$(dirname "$1")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/../tools/wine-prefix.sh"
runs="${QM_BENCH_RUNS:-10}"

work=$(mktemp -d)
trap 'qm_prefix_down; qm_display_down; rm -rf "$work"' EXIT
qm_display_up 1280x900 || exit 1
qm_prefix_up || exit 1
logfile="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local/Quillmoor/diagnostic.log"
# stamp TEXT: the milliseconds of the day of the log line holding the text;
# empty when there is none.
stamp() {
    tr -d '\r' <"$logfile" | grep -F -- "$1" | head -1 |
        awk '{ split($2, t, "[:.]"); print ((t[1] * 60 + t[2]) * 60 + t[3]) * 1000 + t[4] }'
}
# since FROM TO: TO - FROM, or "-" when either is missing.
since() { if [ -n "$1" ] && [ -n "$2" ]; then echo $(($2 - $1)); else echo -; fi; }
for _ in $(seq "$runs"); do
    for p in "${!programs[@]}"; do
        rm -f "$logfile"
        QUILLMOOR_LOG=1 timeout 60 wine "${programs[$p]}" /c >/dev/null 2>&1 &
        pid=$!
        wine "$bin/dialog_driver.exe" find 30 >/dev/null 2>&1
        for _ in $(seq 100); do grep -q 'controls loaded' "$logfile" 2>/dev/null && break; sleep 0.05; done
        # A pane's first swarm, when the program has one, within a few seconds.
        for _ in $(seq 40); do grep -q 'surface 0: threads' "$logfile" 2>/dev/null && break; sleep 0.05; done
        args=$(stamp 'main: args') init=$(stamp 'config: WM_INITDIALOG') loaded=$(stamp 'config: controls loaded')
        created=$(stamp 'config: dialog ') swarm=$(stamp 'surface 0: threads')
        echo "$(since "$init" "$loaded") $(since "$args" "$loaded") $(since "$args" "$created") $(since "$created" "$swarm")" \
            >>"$work/times.$p"
        wine "$bin/dialog_driver.exe" click 2 >/dev/null 2>&1
        wait "$pid"
    done
done
summary() {  # FILE COLUMN: "min / median / max", or "none" without measurements
    awk -v c="$2" '$c != "-" { print $c }' "$1" | sort -n |
        awk '{ v[NR] = $1 } END { if (NR) printf "%d / %d / %d", v[1], v[int((NR + 1) / 2)], v[NR]; else printf "none" }'
}
echo "Settings dialog under Wine, $runs starts of each program in turn (milliseconds, min / median / max)"
for p in "${!programs[@]}"; do
    echo
    [ ${#programs[@]} -gt 1 ] && echo "${programs[$p]}" && echo
    printf '| %-44s | %18s | %7s |\n' interval measured target
    printf '|----------------------------------------------|-------------------:|--------:|\n'
    printf '| %-44s | %18s | %7s |\n' "WM_INITDIALOG to controls loaded" "$(summary "$work/times.$p" 1)" "< 100"
    printf '| %-44s | %18s | %7s |\n' "main: args to controls loaded" "$(summary "$work/times.$p" 2)" "< 300"
    printf '| %-44s | %18s | %7s |\n' "main: args to dialog created" "$(summary "$work/times.$p" 3)" "< 300"
    printf '| %-44s | %18s | %7s |\n' "dialog created to the preview's first swarm" "$(summary "$work/times.$p" 4)" ""
done

#!/usr/bin/env bash
# Many suites starting their virtual displays at once, as parallel CTest jobs
# do: every server starts, each suite talks to its own (told by its size), and
# every one goes away, its number free again.
#   displays.sh [COUNT]
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/../../tools/wine-prefix.sh"
count="${1:-16}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

# suite I: its display up, its size checked, held until all are up, then down.
suite() {
    local width=$((640 + $1)) _
    qm_display_up "${width}x480" || return 1
    echo "${DISPLAY#:} $qm_xvfb_pid $width" >"$work/up.$1"
    xdpyinfo | grep -q "dimensions: *${width}x480 pixels" || { echo "$DISPLAY answers with another size"; return 1; }
    for _ in $(seq 1200); do
        [ "$(find "$work" -name 'up.*' | wc -l)" -ge "$count" ] && break
        sleep 0.05
    done
    xdpyinfo | grep -q "dimensions: *${width}x480 pixels" || { echo "$DISPLAY lost while the others started"; return 1; }
    qm_display_down
}

pids=()
for i in $(seq "$count"); do
    suite "$i" >"$work/out.$i" 2>&1 &
    pids+=($!)
done
started=0
for i in $(seq "$count"); do
    if wait "${pids[i - 1]}"; then started=$((started + 1)); else fail "suite $i: $(tr "\n" " " <"$work/out.$i")"; fi
done
[ "$started" -eq "$count" ] && pass "$count displays started at once, each answered with its own size"

numbers=$(cat "$work"/up.* 2>/dev/null | cut -d' ' -f1 | sort -u | wc -l)
[ "$numbers" -eq "$count" ] && pass "$count different display numbers" || fail "$numbers different display numbers for $count servers"

# Gone: every server's process, and no server of its size on its number. A
# freed number may already serve another suite running beside this one, and a
# freed process id another program.
answers_as() { xdpyinfo -display ":$1" 2>/dev/null | grep -q "dimensions: *${2}x480 pixels"; }
runs_as() { { tr '\0' ' ' <"/proc/$1/cmdline"; } 2>/dev/null | grep -q "^Xvfb .* ${2}x480x24 "; }
left=
for _ in $(seq 200); do
    left=$(while read -r number pid width; do
        if runs_as "$pid" "$width" || answers_as "$number" "$width"; then echo ":$number"; fi
    done < <(cat "$work"/up.* 2>/dev/null))
    [ -z "$left" ] && break
    sleep 0.05
done
[ -z "$left" ] && pass "every server gone" || fail "left: $(tr "\n" " " <<<"$left")"

[ "$failures" -eq 0 ] && echo "all passed" || echo "$failures failed"
exit $((failures > 0))

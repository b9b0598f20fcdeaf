#!/usr/bin/env bash
# One swarm across two and three 1920 x 1080 monitors (MonitorMode 3) against a
# swarm on each (mode 0), under Wine on a private 5760 x 1080 display, GDI.
# Usage: span_bench.sh SPAN_BENCH_EXE
set -u
. "$(dirname "$0")/../tools/wine-prefix.sh"
bench="$1"
out=$(mktemp)
trap 'qm_prefix_down; qm_display_down; rm -f "$out"' EXIT
qm_display_up 5760x1080 || exit 1
qm_prefix_up || exit 1
load=$(uptime | sed 's/.*load average: //')
timeout 900 wine "$bench" </dev/null 2>/dev/null | tr -d '\r' >"$out"
status=${PIPESTATUS[0]}
[ "$status" -eq 0 ] && [ -s "$out" ] || { echo "span benchmark failed (exit $status)" >&2; exit 1; }

echo
echo "One swarm across the monitors (mode 3) against a swarm on each (mode 0): 1920 x 1080 pop-up windows side by"
echo "side under Wine, GDI, the variants interleaved over three rounds (medians). Each case runs on the same surfaces"
echo "at 60 ticks/s from a fresh start, then at TickRateHz 1000 until the swarm has run 400 ticks and closed in,"
echo "then at 60 ticks/s again. Ticks/s: at 1000 without VSync, what the render thread sustains (mode 0: its slowest"
echo "surface). CPU: the process at 60 ticks/s, in % of one logical processor, after 0.5 s at that rate: \"closed in\""
echo "for 9 s after the 400 ticks, as a saver runs for minutes and hours; \"first seconds\" for 3 s from the start"
echo "(ticks 30 to 210), while the bees still close in from their random start over the whole world. Bees as set:"
echo "mode 0 runs that many on each monitor. The process times advance in 10 ms steps under Wine: a CPU figure"
echo "moves by 0.11 in 9 s and by 0.33 in 3 s. Load average while it ran: $load ($(nproc) logical processors)."
echo
echo "(target: closed in, mode 3 at three monitors at most 1.3 x the CPU of one monitor alone at the same bee count,"
echo "and never more than mode 0)"
echo
row() { printf '| %8s | %6s | %4s | %7s | %15s | %10s | %19s | %10s |\n' "$@"; }
row monitors bees mode "ticks/s" "CPU % closed in" "vs one" "CPU % first seconds" "vs one"
echo "|---------:|-------:|-----:|--------:|----------------:|-----------:|--------------------:|-----------:|"
awk -F, '$1 == 1 { closed[$2] = $5; first[$2] = $6 } { rows[NR] = $0 }
    END {
        for (i = 1; i <= NR; ++i) {
            split(rows[i], f, ",")
            r1 = closed[f[2]] > 0 ? sprintf("%.2f x", f[5] / closed[f[2]]) : "-"
            r2 = first[f[2]] > 0 ? sprintf("%.2f x", f[6] / first[f[2]]) : "-"
            printf "%s,%s,%s,%s,%s,%s,%s,%s\n", f[1], f[2], f[3], f[4], f[5], r1, f[6], r2
        }
    }' "$out" | while IFS=, read -r monitors bees mode ticks closed r1 first r2; do
    row "$monitors" "$bees" "$mode" "$ticks" "$closed" "$r1" "$first" "$r2"
done

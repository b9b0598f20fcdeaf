#!/usr/bin/env bash
# The engine on a 5120 x 1440 world: microseconds per tick with the Maximum
# Performance plan and forced to one thread, the threads chosen, the
# calibration before the first frame and the memory of a million-bee engine.
# Usage: engine_bench.sh ENGINE_BENCH
set -u
bench="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# run NAME FILTER: the benchmark's CSV rows without the header.
run() {
    "$bench" --benchmark_filter="$2" --benchmark_format=csv 2>/dev/null | grep '^"' >"$work/$1" &&
        [ -s "$work/$1" ] || { echo "engine benchmark $1 failed" >&2; exit 1; }
}
run ticks 'BM_EngineTick'
run calibration 'BM_Calibration'
run memory 'BM_EngineMemory'  # alone: no memory freed by another benchmark is reused

echo
echo "Engine tick on a 5120 x 1440 world (microseconds per tick after the swarm has closed in;"
echo "plan = the Maximum Performance scheduler's simulation / drawing threads, tuned = the tuners' choice at the end)"
echo
printf '| %9s | %14s | %9s | %9s | %14s | %8s | %10s |\n' bees "all processors" plan tuned "one thread" speed-up target
printf '|----------:|---------------:|----------:|----------:|---------------:|---------:|-----------:|\n'
# Columns: name, iterations, real_time, ..., draw_us, plan_raster, plan_sim, sim_us, tuned_raster, tuned_sim.
awk -F, '{
    split($1, a, "[:/]"); bees = a[3]; one = a[5] + 0
    time[bees, one] = $3
    if (!one) { plan[bees] = $13 "/" $12; tuned[bees] = $16 "/" $15 }
    if (!(bees in seen)) { seen[bees] = 1; order[++n] = bees }
} END {
    target["100"] = "< 10"; target["100000"] = "< 2000"; target["1000000"] = "< 15000"
    for (i = 1; i <= n; ++i) {
        b = order[i]
        printf "| %9s | %14.1f | %9s | %9s | %14.1f | %7.2fx | %10s |\n", b, time[b, 0], plan[b], tuned[b],
            time[b, 1], time[b, 1] / time[b, 0], (b in target) ? target[b] : "-"
    }
}' "$work/ticks"
echo
awk -F, '{ printf "Calibration (pool + scheduler + calibrate, all processors): %.1f ms (target < 300 ms)\n", $3 }' \
    "$work/calibration"
awk -F, '{ printf "Memory of a 1 000 000-bee engine beyond the baseline (resident): %.1f MB (target < 40 MB)\n", $11 }' \
    "$work/memory"

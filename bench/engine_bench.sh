#!/usr/bin/env bash
# The engine on a 5120 x 1440 world: microseconds per tick with the Maximum
# Performance plan on all processors, capped at 8, 4, 2 and one thread, and
# with the Balanced plan; the threads chosen, the calibration before the first
# frame and the memory of a million-bee engine.
# Usage: engine_bench.sh ENGINE_BENCH
set -u
bench="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# run NAME FILTER: the benchmark's CSV rows without the header.
run() {
    "$bench" --benchmark_filter="$2" --benchmark_format=csv "${@:3}" 2>/dev/null | grep '^"' >"$work/$1" &&
        [ -s "$work/$1" ] || { echo "engine benchmark $1 failed" >&2; exit 1; }
}
# The fastest of five runs per row, of twenty short ones for 100 bees (BM_EngineTick computes it), the
# runs of all rows in random order.
run ticks 'BM_EngineTick' --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true
grep '_min"' "$work/ticks" >"$work/fastest" && mv "$work/fastest" "$work/ticks"
run calibration 'BM_Calibration'
run memory 'BM_EngineMemory'  # alone: no memory freed by another benchmark is reused

echo
echo "Engine tick on a 5120 x 1440 world, $(nproc) logical processors (microseconds per tick after the swarm has"
echo "closed in; all = the Maximum Performance scheduler on every logical processor, 8 / 4 / 2 = the same capped,"
echo "Balanced = that profile's scheduler; plan and tuned = all's simulation / drawing threads, planned and at the end;"
echo "each figure the fastest of five runs, of twenty shorter ones for 100 bees)"
echo
printf '| %9s | %9s | %7s | %7s | %9s | %9s | %9s | %9s | %9s | %8s | %8s | %14s |\n' bees all plan tuned 8 4 2 \
    Balanced "one" "all/one" "worst" target
printf '|----------:|----------:|--------:|--------:|----------:|----------:|----------:|----------:|----------:|---------:|---------:|---------------:|\n'
# Columns: name, iterations, real_time, ..., error_occurred (9), ..., draw_us, plan_raster, plan_sim, sim_us, tuned_raster, tuned_sim.
awk -F, '$9 != "true" {
    split($1, a, "[:/]"); bees = a[3]; mode = a[5] + 0
    time[bees, mode] = $3
    if (mode == 0) { plan[bees] = $13 "/" $12; tuned[bees] = $16 "/" $15 }
    if (!(bees in seen)) { seen[bees] = 1; order[++n] = bees }
} END {
    # The runs come in random order: rows by swarm size.
    for (i = 2; i <= n; ++i) for (j = i; j > 1 && order[j - 1] + 0 > order[j] + 0; --j) {
        t = order[j]; order[j] = order[j - 1]; order[j - 1] = t
    }
    target["10000"] = ">= 2.5x"; target["100000"] = ">= 6x"; target["1000000"] = ">= 11x"
    for (i = 1; i <= n; ++i) {
        b = order[i]; one = time[b, 1]; worst = 1e300
        for (m = 0; m <= 5; ++m) if (m != 1 && ((b, m) in time) && one / time[b, m] < worst) worst = one / time[b, m]
        printf "| %9s | %9.1f | %7s | %7s | %9s | %9s | %9s | %9.1f | %9.1f | %7.2fx | %7.2fx | %14s |\n", b, time[b, 0],
            plan[b], tuned[b], cell(b, 4), cell(b, 3), cell(b, 2), time[b, 5], one, one / time[b, 0], worst,
            ((b in target) ? target[b] : "-") ", >= 0.95x"
    }
}
function cell(b, m) { return ((b, m) in time) ? sprintf("%.1f", time[b, m]) : "-" }' "$work/ticks"
echo
awk -F, '{ printf "Calibration (pool + scheduler + calibrate, all processors): %.1f ms (target < 300 ms)\n", $3 }' \
    "$work/calibration"
awk -F, '{ printf "Memory of a 1 000 000-bee engine beyond the baseline (resident): %.1f MB (target < 40 MB)\n", $11 }' \
    "$work/memory"

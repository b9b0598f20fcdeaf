#!/usr/bin/env bash
# The kernels and the rasteriser on a converged swarm of a 5120 x 1440 world,
# beside their references and peers: the bee step per kernel, the expansion
# of three frames (trails of 2000 bees, a swarm of 100 000, random indices)
# beside memset and pixman, and drawTick beside SDL2's software renderer and
# over several threads. Medians of three repetitions; for the expansion the
# fastest of fifteen, the runs of all rows interleaved.
# Usage: peer_bench.sh BEE_STEP_BENCH EXPAND_FRAME_BENCH RASTER_BENCH
set -u
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# run NAME PROGRAM AGGREGATE ARGS...: the AGGREGATE rows of the program's CSV, "_AGGREGATE" dropped.
run() {
    "$2" --benchmark_format=csv --benchmark_report_aggregates_only=true "${@:4}" 2>/dev/null |
        awk -F, -v suffix="_$3\"" 'substr($1, length($1) - length(suffix) + 1) == suffix {
            $1 = substr($1, 1, length($1) - length(suffix)) "\""; print }' OFS=, >"$work/$1" &&
        [ -s "$work/$1" ] || { echo "benchmark $1 failed" >&2; exit 1; }
}
run bees "$1" median --benchmark_repetitions=3
run expand "$2" min --benchmark_repetitions=15 --benchmark_enable_random_interleaving=true
run raster "$3" median --benchmark_repetitions=3

echo
echo "Bee step of a converged swarm, one thread, stepBees over all bees (ns per bee; speed-up over the reference"
echo "kernel in this run; targets: the AVX2 kernels at least 6x the reference at 100 000 bees, optimised scalar above 1x)"
echo
printf '| %9s | %-16s | %10s | %8s | %10s |\n' bees kernel "ns per bee" speed-up "target met"
printf '|----------:|:-----------------|-----------:|---------:|-----------:|\n'
# Columns: name ("BM_BeeStep/bees:N/kernel:K"), iterations, real_time (us), cpu_time, unit, ..., label.
awk -F, '{
    split($1, a, "[:/]"); bees = a[3]; k = a[5] + 0
    ns[bees, k] = $3 * 1000 / bees; label[k] = $8; gsub(/"/, "", label[k])
    if (!(bees in seen)) { seen[bees] = 1; order[++n] = bees }
} END {
    for (i = 1; i <= n; ++i) for (k = 1; k <= 4; ++k) {
        b = order[i]
        if (!((b, k) in ns)) { printf "| %9s | %-16s | %10s | %8s | %10s |\n", b, k, "n/a", "-", "-"; continue }
        up = ns[b, 1] / ns[b, k]
        met = "-"
        if (k == 2) met = (up > 1) ? "yes" : "no"
        if (k >= 3 && b == 100000) met = (up >= 6) ? "yes" : "no"
        printf "| %9s | %-16s | %10.3f | %7.2fx | %10s |\n", b, label[k], ns[b, k], up, met
    }
}' "$work/bees"

echo
echo "Expansion of a 5120 x 1440 frame to 32-bit pixels, row by row as the presenter does it: the trails of"
echo "2000 bees as the CPU benchmark report draws them (nearly all background), a converged swarm of 100 000 bees"
echo "(trail 8) and random indices; memset of the destination is the limit; each figure the fastest of fifteen runs"
echo "(targets: the best kernel over the three frames within 1.5x of memset on trails and no slower than the plain"
echo "loop on random; every kernel but the reference faster than pixman)"
echo
printf '| %-36s | %11s | %9s | %10s | %9s | %11s | %9s | %10s |\n' "" "trails (ms)" "vs memset" "swarm (ms)" \
    "vs memset" "random (ms)" "vs memset" "target met"
printf '|:-------------------------------------|------------:|----------:|-----------:|----------:|------------:|----------:|-----------:|\n'
awk -F, '{
    name = $1; gsub(/"/, "", name); label = $8; gsub(/"/, "", label)
    split(name, a, "/")
    if (a[1] == "BM_Memset") { memset = $3; next }
    if (a[1] == "BM_PixmanIndexed") { pixman[a[2] + 0] = $3; next }
    if (a[1] == "BM_ExpandPlainLoop") { plain[a[2] + 0] = $3; next }
    f = a[2] + 0; k = a[3] + 0; ms[f, k] = $3; names[k] = label
} END {
    best = 1e300
    # The best kernel as the calibration chooses it: over background and dense frames together.
    for (k = 2; k <= 4; ++k) if (((0, k) in ms) && ms[0, k] + ms[2, k] + ms[1, k] < best) {
        best = ms[0, k] + ms[2, k] + ms[1, k]; bestK = k
    }
    row("memset of the destination (limit)", memset, memset, memset, "-")
    row("pixman c8 -> x8r8g8b8 (peer)", pixman[0], pixman[2], pixman[1], "-")
    row("plain loop, 8 lookups a load (ref.)", plain[0], plain[2], plain[1], "-")
    for (k = 1; k <= 4; ++k) {
        if (!((0, k) in ms)) {
            printf "| %-36s | %11s | %9s | %10s | %9s | %11s | %9s | %10s |\n", k, "n/a", "-", "n/a", "-", "n/a", "-", "-"
            continue
        }
        met = (k == 1) ? "-" : ((ms[0, k] < pixman[0] && ms[2, k] < pixman[2] && ms[1, k] < pixman[1]) ? "yes" : "no")
        if (k == bestK) met = met " / " ((ms[0, k] <= 1.5 * memset && ms[1, k] <= plain[1]) ? "yes" : "no")
        row(k " " names[k], ms[0, k], ms[2, k], ms[1, k], met)
    }
    printf "\n(target met: faster than pixman on every frame; for the best kernel over the three frames also / within\n"
    printf "1.5x of memset on trails and no slower than the plain loop on random)\n"
}
function row(title, trails, swarm, random, met) {
    printf "| %-36s | %11.2f | %8.2fx | %10.2f | %8.2fx | %11.2f | %8.2fx | %10s |\n", title, trails, trails / memset,
        swarm, swarm / memset, random, random / memset, met
}' "$work/expand"

echo
echo "Rasterisation of one tick of a converged swarm on 5120 x 1440 (erase and draw of every bee and the wasp),"
echo "drawTick beside SDL2's software renderer on an 8-bit surface (target: at least 5x faster per segment)"
echo
printf '| %9s | %9s | %15s | %15s | %8s | %10s |\n' bees segments "drawTick ns/seg" "SDL2 ns/seg" speed-up "target met"
printf '|----------:|----------:|----------------:|----------------:|---------:|-----------:|\n'
# Each bee and the wasp has an erase and a new segment.
awk -F, '/^"BM_(Sdl)?DrawTick\// {
    name = $1; gsub(/"/, "", name); split(name, a, "/"); bees = a[2]
    perSegment = $3 * 1000 / (2 * bees + 2)
    if (name ~ /Sdl/) sdl[bees] = perSegment; else { ours[bees] = perSegment; order[++n] = bees }
} END {
    for (i = 1; i <= n; ++i) {
        b = order[i]; up = sdl[b] / ours[b]
        printf "| %9s | %9d | %15.2f | %15.2f | %7.2fx | %10s |\n", b, 2 * b + 2, ours[b], sdl[b], up, (up >= 5) ? "yes" : "no"
    }
}' "$work/raster"

echo
echo "drawTickParallel for 1 000 000 bees on 5120 x 1440 (1 thread = plain drawTick; the last row all $(nproc) logical"
echo "processors; no lists are built: every participant draws chunks of bees into its own map of the dirty rectangle,"
echo "erase pass and draw pass apart, and the maps are merged by rows)"
echo
printf '| %7s | %15s | %8s |\n' threads "ms per tick" speed-up
printf '|--------:|----------------:|---------:|\n'
awk -F, '/^"BM_DrawTickThreads\// {
    split($1, a, "[:/]"); t = a[3] + 0; ms[t] = $3 / 1000; order[++n] = t
} END {
    for (i = 1; i <= n; ++i) { t = order[i]; printf "| %7d | %15.2f | %7.2fx |\n", t, ms[t], ms[1] / ms[t] }
}' "$work/raster"

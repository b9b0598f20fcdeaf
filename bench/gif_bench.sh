#!/usr/bin/env bash
# Ten seconds of a swarm recorded as a GIF (natively, one thread): the time
# of the recording against the animation's ten seconds, and the file's size
# against the same animation optimised by gifsicle -O3.
# Usage: gif_bench.sh GIF_RECORD_BENCH
set -u
bench="$1"
command -v gifsicle >/dev/null || { echo "gifsicle is missing" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Rows "bees,width,height,milliseconds" of the fastest run; the files are left in $work.
"$bench" "$work" --benchmark_format=csv 2>/dev/null |
    awk -F, '/_min"/ { split($1, a, "/"); printf "%s,%s,%s,%.1f\n", a[2], a[3], a[4], $3 }' >"$work/rows"
[ -s "$work/rows" ] || { echo "GIF benchmark failed" >&2; exit 1; }

echo
echo "GIF recording of ten seconds at 60 ticks/s (300 frames), natively on one thread; the best of 3 runs"
echo "(targets: at least 20 times faster than real time, at most 1.5 times the size of gifsicle -O3)"
echo
printf '| %-28s | %14s | %15s | %12s | %17s | %10s |\n' case "encoding (ms)" "x real time" "file (KB)" "gifsicle -O3 (KB)" "size ratio"
printf '|:%s|%s:|%s:|%s:|%s:|%s:|\n' "$(printf -- '-%.0s' {1..29})" "$(printf -- '-%.0s' {1..15})" \
    "$(printf -- '-%.0s' {1..16})" "$(printf -- '-%.0s' {1..13})" "$(printf -- '-%.0s' {1..18})" "$(printf -- '-%.0s' {1..11})"
while IFS=, read -r bees width height ms; do
    bytes=$(stat -c %s "$work/gif-$bees.gif")
    gifsicle -O3 "$work/gif-$bees.gif" -o "$work/gif-$bees.O3.gif" || { echo "gifsicle failed" >&2; exit 1; }
    optimised=$(stat -c %s "$work/gif-$bees.O3.gif")
    label="$bees bees, ${width} x ${height}"
    awk -v l="$label" -v ms="$ms" -v b="$bytes" -v o="$optimised" 'BEGIN {
        printf "| %-28s | %14.1f | %15.1f | %12.0f | %17.0f | %10.2f |\n", l, ms, 10000 / ms, b / 1024, o / 1024, b / o }'
done <"$work/rows"

#!/usr/bin/env bash
# Whole-process times of the headless capture under Wine (600 ticks at
# 1152 x 900, with 100 and with 100 000 bees), beside the program's start-up
# alone and the same 600 ticks run natively by the engine.
# Usage: capture_bench.sh QUILLMOOR_SCR ENGINE_CAPTURE_BENCH
set -u
scr="$1"
native="$2"
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/../tools/wine-prefix.sh"
command -v hyperfine >/dev/null || { echo "hyperfine is missing" >&2; exit 1; }

work=$(mktemp -d)
trap 'qm_prefix_down; rm -rf "$work"' EXIT
qm_prefix_up || exit 1
png="Z:$work/bench.png"
key='HKCU\Software\Quillmoor'

# time_wine NAME ARGS...: hyperfine's median and spread of one command, as "NAME,median,min,max" in ms.
# hyperfine splits the command itself, as a shell would: every word is quoted,
# so a blank in a path stays inside its word.
time_wine() {
    local name="$1" command; shift
    printf -v command '%q ' wine "$scr" "$@"
    hyperfine -N --warmup 1 --runs "${QM_BENCH_RUNS:-5}" --export-csv "$work/$name.csv" \
        "$command" >/dev/null 2>&1 || { echo "hyperfine failed on $name" >&2; return 1; }
    awk -F, -v n="$name" 'NR == 2 { printf "%s,%.0f,%.0f,%.0f\n", n, $4 * 1000, $7 * 1000, $8 * 1000 }' "$work/$name.csv"
}

wine reg delete "$key" /f >/dev/null 2>&1
{
    time_wine startup /a &&
        time_wine capture-100 "/capture:$png" &&
        wine reg add "$key" /v Bees /t REG_DWORD /d 100000 /f >/dev/null 2>&1 &&
        time_wine capture-100000 "/capture:$png"
} >"$work/wine" || exit 1

"$native" --benchmark_format=csv 2>/dev/null |
    awk -F, '/_median"/ { split($1, a, "/"); printf "capture-%s,%.1f\n", a[2], $3 }' >"$work/native"
[ -s "$work/native" ] || { echo "native engine benchmark failed" >&2; exit 1; }

echo
echo "Capture of 600 ticks at 1152 x 900 (milliseconds; Wine: whole process, median of ${QM_BENCH_RUNS:-5} runs)"
echo
printf '| %-24s | %12s | %17s | %22s |\n' case "Wine median" "Wine min - max" "native engine (median)"
printf '|:%s|%s:|%s:|%s:|\n' "$(printf -- '-%.0s' {1..25})" "$(printf -- '-%.0s' {1..13})" \
    "$(printf -- '-%.0s' {1..18})" "$(printf -- '-%.0s' {1..23})"
while IFS=, read -r name median low high; do
    engine=$(awk -F, -v n="$name" '$1 == n { print $2 }' "$work/native")
    case "$name" in
        startup) label="start-up only (/a)" ;;
        capture-100) label="100 bees (defaults)" ;;
        *) label="100 000 bees" ;;
    esac
    printf '| %-24s | %12s | %17s | %22s |\n' "$label" "$median" "$low - $high" "${engine:--}"
done <"$work/wine"

#!/usr/bin/env bash
# One surface on a 1920 x 1080 window per back end, under Wine on a private
# display: CPU shares, idle share, present counts, start and stop times.
# Usage: surface_bench.sh SURFACE_BENCH_EXE
set -u
. "$(dirname "$0")/../tools/wine-prefix.sh"
bench="$1"
out=$(mktemp)
trap 'qm_prefix_down; qm_display_down; rm -f "$out"' EXIT
qm_display_up 1920x1080 || exit 1
qm_prefix_up || exit 1
timeout 300 wine "$bench" </dev/null 2>/dev/null | tr -d '\r' >"$out"
status=${PIPESTATUS[0]}
[ "$status" -eq 0 ] && [ -s "$out" ] || { echo "surface benchmark failed (exit $status)" >&2; exit 1; }

echo
echo "One surface on a 1920 x 1080 window under Wine, 10 s per figure. CPU in % of one logical processor, of the"
echo "process and of the render thread: 100 bees at 60 ticks/s with VSync (the defaults), then at 1 tick/s. Presents"
echo "in 10 s at 60 ticks/s on the timer (VSync off); frames/s at 1000 ticks/s without VSync; present = the surface's"
echo "moving average of one present call; start = start to the first present, stop = requestStop to joined."
echo "Direct3D 11 is software-rendered here: its process figures are the renderer's."
echo
row() { printf '| %-12s | %9s | %8s | %10s | %13s | %12s | %8s | %8s | %10s | %8s | %7s |\n' "$@"; }
row "Back end" "process %" "render %" "present ms" "1/s process %" "1/s render %" "presents" "frames/s" "present ms" \
    "start ms" "stop ms"
echo "|:-------------|----------:|---------:|-----------:|--------------:|-------------:|---------:|---------:|-----------:|---------:|--------:|"
while IFS=, read -r name proc render present idle idleRender presents fps fastPresent start stop; do
    row "$name" "$proc" "$render" "$present" "$idle" "$idleRender" "$presents" "$fps" "$fastPresent" "$start" "$stop"
done <"$out"
row "target GDI" "< 2" "< 1" "" "< 0.2" "< 0.2" "600 ± 2" ">= 900" "" "< 100" "< 50"
row "target D3D11" "" "" "" "" "< 0.2" "600 ± 2" "" "" "< 500" "< 150"

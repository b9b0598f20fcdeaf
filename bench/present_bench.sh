#!/usr/bin/env bash
# Cost of one present under Wine on a private 1920 x 1080 display, per back
# end, beside references of the same run: for GDI memset of the bitmap + the
# expansion kernel over the same pixels + a bare BitBlt, for Direct3D 11 a bare
# Clear+Present and a present with nothing to upload.
# Usage: present_bench.sh PRESENT_BENCH_EXE
set -u
bench="$1"
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/../tools/wine-prefix.sh"
work=$(mktemp -d)
trap 'qm_prefix_down; qm_display_down; rm -rf "$work"' EXIT
qm_display_up 1920x1080 || exit 1
qm_prefix_up || exit 1
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
wine "$bench" </dev/null 2>/dev/null | tr -d '\r' | grep -E '^(gdi|d3d11),' >"$work/rows"
[ "$(wc -l <"$work/rows")" -eq 12 ] || { echo "present benchmark failed: $(cat "$work/rows")" >&2; exit 1; }

echo
echo "One present under Wine, 1920 x 1080 client, default swarm closed in (milliseconds per present;"
echo "median of interleaved rounds; ratios = wall and process CPU time over the reference's; Direct3D 11 renders"
echo "in software, on processors that other programs may share: its CPU ratio is the steadier one)"
echo
printf '| %-44s | %8s | %10s | %11s | %-34s | %10s | %9s | %-17s |\n' case wall "thread CPU" "process CPU" reference \
    "wall ratio" "CPU ratio" target
printf '|:%s|%s:|%s:|%s:|:%s|%s:|%s:|:%s|\n' "$(printf -- '-%.0s' {1..45})" "$(printf -- '-%.0s' {1..9})" \
    "$(printf -- '-%.0s' {1..11})" "$(printf -- '-%.0s' {1..12})" "$(printf -- '-%.0s' {1..35})" \
    "$(printf -- '-%.0s' {1..11})" "$(printf -- '-%.0s' {1..10})" "$(printf -- '-%.0s' {1..18})"
awk -F, '
{ wall[$1 "," $2] = $3; thread[$1 "," $2] = $4; process[$1 "," $2] = $5; if ($6 != "") note[$1 "," $2] = $6 }
function ratio(of, key, refKey) {
    return (refKey in of && of[refKey] > 0) ? sprintf("%.2fx", of[key] / of[refKey]) : "-"
}
function row(label, key, refKey, refLabel, target) {
    printf "| %-44s | %8.3f | %10.3f | %11.3f | %-34s | %10s | %9s | %-17s |\n", label, wall[key], thread[key],
        process[key], refLabel, ratio(wall, key, refKey), ratio(process, key, refKey), target
}
END {
    rect = note["gdi,rect"]; sub(/ logical pixels/, "", rect)
    row("GDI reference: memset + kernel + BitBlt", "gdi,full-scale-1-reference", "", "-", "-")
    row("GDI full frame, scale 1", "gdi,full-scale-1", "gdi,full-scale-1-reference", "memset + kernel + BitBlt", "<= 1.3x")
    row("GDI full frame, scale 2", "gdi,full-scale-2", "gdi,full-scale-2-reference",
        sprintf("same, kernel at 960 x 540: %.3f", wall["gdi,full-scale-2-reference"]), "<= 1.5x")
    row("GDI full frame, scale 3", "gdi,full-scale-3", "gdi,full-scale-3-reference",
        sprintf("same, kernel at 640 x 360: %.3f", wall["gdi,full-scale-3-reference"]), "<= 1.5x")
    row("GDI 100-bee rectangle (" rect ")", "gdi,rect", "gdi,rect-reference",
        sprintf("kernel + BitBlt of it: %.3f", wall["gdi,rect-reference"]), "<= 1.3x, < 0.2 ms")
    row("Direct3D 11 bare Clear+Present", "d3d11,clear-present", "", "-", "-")
    row("Direct3D 11 present, nothing to upload", "d3d11,empty", "d3d11,clear-present", "bare Clear+Present", "(reported)")
    row("Direct3D 11 present, full upload", "d3d11,full", "d3d11,empty",
        sprintf("present, nothing to upload: %.3f", wall["d3d11,empty"]), "<= 1.15x")
    row("Direct3D 11 present, 100-bee rectangle", "d3d11,rect", "d3d11,empty", "present, nothing to upload", "<= 1.03x")
}' "$work/rows"

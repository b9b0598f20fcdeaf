#!/usr/bin/env bash
# Real surfaces on a private display: the in-process tests
# (quillmoor_surface_tests, built next to the program), then the picture of
# each back end: a surface's capture equals the screen and a /capture of the
# program with the same settings at some tick count.
. "$(dirname "$0")/lib.sh"
bin=$(dirname "$SCR")
work=$(mktemp -d)
trap 'e2e_cleanup; rm -rf "$work"' EXIT
export MAGICK_TMPDIR="$work"  # ImageMagick's scratch files go with the rest
qm_display_up 1920x1080
qm_prefix_up

output=$(timeout 240 wine "$bin/quillmoor_surface_tests.exe" </dev/null 2>&1)
status=$?
output=$(tr -d '\r' <<<"$output")
if [ "$status" -eq 0 ]; then
    pass "surface tests: $(grep -c '^\[       OK \]' <<<"$output") passed"
else
    fail "surface tests: exit $status"
    grep -E 'Failure|Expected|Which is|actual|FAILED|Value of' <<<"$output" | head -40
fi

# Settings both sides read from the registry: one tick a second, so a frame
# stays on the screen long enough to be photographed.
key='HKCU\Software\Quillmoor'
reg_replace "$key" TickRateHz=1 RandomSeed=0
w=320 h=240
for k in 1 2 3 4 5 6; do
    timeout 60 wine "$SCR" "/capture:$(winpath "$work/ticks-$k.png")" "/ticks:$k" "/size:${w}x$h" </dev/null >/dev/null 2>&1
done

# differing A B: the number of pixels whose colours differ.
differing() {
    convert "$1" -alpha off "$work/a.ppm" && convert "$2" -alpha off "$work/b.ppm" &&
        compare -metric AE "$work/a.ppm" "$work/b.ppm" null: 2>&1
}

for backend in 2 1; do
    name=$([ $backend -eq 2 ] && echo GDI || echo "Direct3D 11")
    reg_set "$key" Backend=$backend
    capture="$work/surface-$backend.png"
    : >"$work/probe-$backend"
    timeout 60 wine "$bin/quillmoor_surface_probe.exe" "$(winpath "$capture")" $w $h </dev/null >"$work/probe-$backend" 2>&1 &
    probe=$!
    for _ in $(seq 300); do grep -q '^ready' "$work/probe-$backend" && break; sleep 0.1; done
    # The captured frame stays until the next tick, under a second: quick grabs
    # while the probe holds its window, until one shows that frame.
    while kill -0 $probe 2>/dev/null; do
        xwd -root -silent >"$work/screen.xwd"
        convert "xwd:$work/screen.xwd" -crop "${w}x$h+0+0" +repage "$work/screen-$backend.png"
        [ -f "$capture" ] && [ "$(differing "$capture" "$work/screen-$backend.png")" = 0 ] && break
    done
    wait $probe
    probe_status=$?
    if ! grep -q "^ready $name" "$work/probe-$backend" || [ $probe_status -ne 0 ]; then
        fail "$name: the probe did not show its frame (exit $probe_status: $(tr -d '\r' <"$work/probe-$backend"))"
        continue
    fi
    d=$(differing "$capture" "$work/screen-$backend.png")
    [ "$d" = 0 ] && pass "$name: the capture equals the screen" || fail "$name: capture and screen differ in $d pixels"
    matched=
    for k in 1 2 3 4 5 6; do
        [ "$(differing "$capture" "$work/ticks-$k.png")" = 0 ] && matched=$k && break
    done
    [ -n "$matched" ] && pass "$name: the capture equals /capture of $matched ticks" ||
        fail "$name: the capture equals no /capture of 1 to 6 ticks"
done

# Without Direct3D 11 a surface asked for it falls back to GDI and says so.
reg_set "$key" Backend=1
log="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local/Quillmoor/diagnostic.log"
rm -f "$log"
QUILLMOOR_LOG=1 WINEDLLOVERRIDES="$WINEDLLOVERRIDES;d3d11=d" timeout 60 wine "$bin/quillmoor_surface_probe.exe" \
    "$(winpath "$work/fallback.png")" $w $h </dev/null >"$work/probe-fallback" 2>&1
if grep -q '^ready GDI' "$work/probe-fallback" &&
    grep -q 'surface 0: Direct3D 11 unavailable, falling back to GDI' "$log" 2>/dev/null; then
    pass "without Direct3D 11: GDI, and the fallback is logged"
else
    fail "without Direct3D 11: $(tr -d '\r' <"$work/probe-fallback")"
fi
finish

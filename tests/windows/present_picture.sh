#!/usr/bin/env bash
# The screen against /capture: for each case the presenter shows an engine's
# frame in a popup at the screen's top-left corner, and the client area must
# equal the capture of the same settings, size and ticks, enlarged by the
# scale and set on black at the layout's offsets, to the last pixel.
# Usage: present_picture.sh QUILLMOOR_SCR PRESENT_PICTURE_EXE BACKEND
. "$(dirname "$0")/../e2e/lib.sh"
picture="$2"
backend="$3"
qm_display_up 1920x1080
qm_prefix_up
out=$(mktemp -d)
trap 'rm -rf "$out"; e2e_cleanup' EXIT
main_key='HKCU\Software\Quillmoor'

# show NAME WIDTH HEIGHT TICKS ARGS...: runs the picture program; leaves its
# layout in $layout ("scale offsetX offsetY logicalWidth logicalHeight") and its pid in $pid.
show() {
    local name="$1" width="$2" height="$3" ticks="$4" i; shift 4
    : >"$out/$name.out"
    timeout 120 wine "$picture" "$backend" "$width" "$height" "$ticks" "$@" >"$out/$name.out" 2>&1 &
    pid=$!
    layout=
    for i in $(seq 600); do
        layout=$(tr -d '\r' <"$out/$name.out" | sed -n 's/^presented //p')
        [ -n "$layout" ] && return 0
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    fail "$name: the program did not present: $(tr -d '\r' <"$out/$name.out")"
    return 1
}

# dismiss: ends the program.
dismiss() {
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
}

# screen FILE WIDTH HEIGHT: the top-left WIDTH x HEIGHT of the screen as RGB.
screen() { import -window root -crop "$2x$3+0+0" +repage "$1" 2>/dev/null; }

# differing A B: the number of pixels that differ.
differing() { compare -metric AE "$1" "$2" null: 2>&1 | cut -d' ' -f1; }

# expected NAME WIDTH HEIGHT TICKS: the capture enlarged and set on black at
# the offsets; with $capture_world set, the capture of a world of the
# layout's logical size, which the window shows part of.
expected() {
    local name="$1" width="$2" height="$3" ticks="$4" scale ox oy lw lh size=("/size:${2}x$3")
    read -r scale ox oy lw lh <<<"$layout"
    [ -n "${capture_world:-}" ] && size=(/span "/size:${lw}x$lh")
    timeout 120 wine "$SCR" "/capture:Z:${out//\//\\}\\$name-capture.png" "${size[@]}" "/ticks:$ticks" \
        >/dev/null 2>&1 || { fail "$name: capture failed"; return 1; }
    [ "$(identify -format '%wx%h' "$out/$name-capture.png")" = "${lw}x$lh" ] ||
        { fail "$name: the capture is not ${lw}x$lh"; return 1; }
    convert -size "${width}x$height" xc:black \( "$out/$name-capture.png" -alpha off -sample "$((lw * scale))x$((lh * scale))!" \) \
        -geometry "$(printf '%+d%+d' "$ox" "$oy")" -composite -alpha off "$out/$name-expected.png"
}

# matches NAME WIDTH HEIGHT REFERENCE: polls the screen until it equals the reference (a few seconds).
matches() {
    local name="$1" width="$2" height="$3" reference="$4" n=unknown i
    for i in $(seq 15); do
        screen "$out/$name-screen.png" "$width" "$height"
        n=$(differing "$out/$name-screen.png" "$reference")
        [ "$n" = 0 ] && return 0
        sleep 0.2
    done
    echo "$name: $n pixels differ" >&2
    return 1
}

# picture_case NAME SETTINGS WIDTH HEIGHT TICKS [PROGRAM ARGS...]: one comparison with the
# capture. SETTINGS is a space-separated list of NAME=VALUE (or -); the capture
# uses $capture_settings instead when that is set.
picture_case() {
    local name="$1" values="$2" width="$3" height="$4" ticks="$5"; shift 5
    # QM_PICTURE_ONLY=NAME runs one case.
    [ -n "${QM_PICTURE_ONLY:-}" ] && [ "$QM_PICTURE_ONLY" != "$name" ] && return
    # shellcheck disable=SC2086
    if [ "$values" = - ]; then reg_replace "$main_key"; else reg_replace "$main_key" $values; fi
    show "$name" "$width" "$height" "$ticks" "$@" || return
    # shellcheck disable=SC2086
    [ -n "${capture_settings:-}" ] && reg_replace "$main_key" $capture_settings
    if expected "$name" "$width" "$height" "$ticks" && matches "$name" "$width" "$height" "$out/$name-expected.png"; then
        pass "$backend $name: the screen equals the capture ($layout)"
    else
        fail "$backend $name: the screen differs from the capture ($layout)"
    fi
    [ -n "${QM_PICTURE_KEEP:-}" ] && cp "$out/$name-screen.png" "$QM_PICTURE_KEEP/$backend-$name.png" &&
        cp "$out/$name-expected.png" "$QM_PICTURE_KEEP/$name-expected.png"
    dismiss
}

if [ "$backend" = resize ]; then
    # After an engine resize and a one-tick rectangle both back ends show the same.
    reg_replace "$main_key" PixelScale=2
    for backend in gdi d3d11; do
        show "resize-$backend" 1000 700 200 batch=5 resize=1200,640 || continue
        for i in $(seq 15); do
            screen "$out/resize-$backend.png" 1200 640
            # The frame is complete once a second grab shows the same.
            sleep 0.2
            screen "$out/resize-$backend-again.png" 1200 640
            [ "$(differing "$out/resize-$backend.png" "$out/resize-$backend-again.png")" = 0 ] && break
        done
        [ -n "${QM_PICTURE_KEEP:-}" ] && cp "$out/resize-$backend.png" "$QM_PICTURE_KEEP/"
        dismiss
    done
    n=$(differing "$out/resize-gdi.png" "$out/resize-d3d11.png")
    [ "$n" = 0 ] && pass "after a resize GDI and Direct3D 11 show the same" ||
        fail "after a resize $n pixels differ between GDI and Direct3D 11"
    finish
fi

if [ "$backend" = d3d11 ]; then
    # Without d3d11.dll the program still starts; init fails as any device failure does.
    WINEDLLOVERRIDES="$WINEDLLOVERRIDES;d3d11=d" timeout 60 wine "$picture" d3d11 64 64 5 quit >"$out/no-dll.out" 2>&1
    rc=$?
    [ $rc -eq 1 ] && grep -q "init failed" "$out/no-dll.out" && pass "without d3d11.dll init fails" ||
        fail "without d3d11.dll: exit $rc, $(tr -d '\r' <"$out/no-dll.out")"
    WINEDLLOVERRIDES="$WINEDLLOVERRIDES;d3d11=d" timeout 60 wine "$picture" gdi 64 64 5 quit >/dev/null 2>&1 &&
        pass "without d3d11.dll GDI presents" || fail "without d3d11.dll GDI does not present"
fi

crossing='Variant=1 Bees=400 Trail=4 XorDraw=1 Border=0 WaspVelocity=40 WaspAcceleration=20 BeeVelocity=30 BeeAcceleration=12'
# name                      settings                   size       ticks  presenting
picture_case scale-1         -                          1280 720   300
picture_case scale-2         PixelScale=2               1000 700   400    batch=2
picture_case scale-3         PixelScale=3               1000 700   400    batch=1
picture_case scale-4         PixelScale=4               1000 700   300    batch=2
picture_case scale-5         PixelScale=5               1003 701   300    batch=2
picture_case historical-1080 DisplayMode=1              1920 1080  300    batch=3
picture_case historical-800  DisplayMode=1              1280 800   300    batch=3
picture_case crossing-3      "PixelScale=3 $crossing"   600 450    600    batch=2
picture_case crossing-1      "$crossing"                640 400    600    batch=1
# The last rectangle reaches past every edge of the framebuffer: it is clipped, not dropped.
picture_case overhang        PixelScale=2               800 600    300    batch=3 overhang
# 144 DPI doubles the pixels as PixelScale 2 does at 96 DPI, the capture's.
capture_settings=PixelScale=2 picture_case dpi-144 - 1000 700 300 batch=2 dpi=144
# A window onto a larger world whose edges cut logical pixels at scale 2 and 3,
# in full and in rectangles.
capture_world=1 picture_case view-cut-2 "$crossing" 300 200 400 view=201,51,2,400,300
capture_world=1 picture_case view-cut-2-rects "$crossing" 300 200 400 view=201,51,2,400,300 batch=2
capture_world=1 picture_case view-cut-3-rects "$crossing" 499 400 400 view=301,4,3,300,200 batch=3
# A few bees still spread from their start: each frame's region is bands far
# apart, every one of which must reach the screen, in a window and in a view.
sparse='Bees=5 Trail=3 BeeVelocity=30 BeeAcceleration=12'
picture_case sparse-bands    "PixelScale=2 $sparse"     1000 700   40     batch=1
capture_world=1 picture_case view-sparse-bands "$sparse" 499 400 40 view=301,4,3,300,200 batch=1
# A palette change with an empty rectangle repaints everything.
custom='PixelScale=2 ColorPreset=3 CustomPalette=#FF8800;#0088FF;#88FF00'
capture_settings="$custom BackgroundColor=0x203040 WaspColor=0xFF0080" \
    picture_case recolour "$custom BackgroundColor=0x102030" 1000 700 300 batch=4 recolour=203040,FF0080
finish

#!/usr/bin/env bash
# One swarm across two monitors of different sizes (MonitorMode 3): 1152 x 900
# at 0,0 and 800 x 600 at 1152,150 make one 1952 x 900 world. Every still
# screenshot shows one tick of it on both monitors, pixel for pixel the
# capture of that world; the gap below the small monitor shows nothing of it.
# Also: MonitorMode 0 on the same monitors, and a display change in mode 3.
. "$(dirname "$0")/lib.sh"
qm_display_up 1952x900
qm_prefix_up
qm_two_monitors 1152x900+0+0 800x600+1152+150 || { fail "two monitors could not be set up"; finish; }
. "$here/saver_lib.sh"
seed=4242
first=1152x900+0+0
second=800x600+1152+150
above=800x150+1152+0  # no monitor above and below the second one
below=800x150+1152+750

# span_capture TICKS: the world capture after TICKS ticks (made once), its path printed.
span_capture() {
    local png="$work/span-$1.png"
    if [ ! -f "$png" ]; then
        timeout 60 wine "$SCR" "/capture:Z:${png//\//\\}" /span "/ticks:$1" >/dev/null 2>&1 || { echo none; return 1; }
    fi
    echo "$png"
}

# -- the capture's world is the bounding box of the monitors
reg_replace "$main_key" RandomSeed=0 Seed=$seed TickRateHz=1 MonitorMode=3
png=$(span_capture 3)
size=$(identify -format '%wx%h' "$png" 2>/dev/null)
[ "$size" = 1952x900 ] && pass "/capture /span renders the 1952x900 world" || fail "/capture /span: '$size'"
sized="$work/sized.png"
timeout 60 wine "$SCR" "/capture:Z:${sized//\//\\}" /span /size:1952x900 /ticks:3 >/dev/null 2>&1
[ "$(png_pixels "$sized")" = "$(png_pixels "$png")" ] && pass "/span with the world's /size is the same picture" ||
    fail "/span /size:1952x900 differs from /span"
gif="$work/span.gif"
timeout 60 wine "$SCR" "/capture:Z:${gif//\//\\}" /span /ticks:3 >/dev/null 2>&1
convert "$gif" -coalesce +adjoin "$work/frame-%03d.png" 2>/dev/null
last=$(ls "$work"/frame-*.png 2>/dev/null | tail -1)
[ -n "$last" ] && [ "$(identify -format '%wx%h' "$last")" = 1952x900 ] && [ "$(png_pixels "$last")" = "$(png_pixels "$png")" ] &&
    pass "/capture /span into a GIF ends on the same world" || fail "/capture /span GIF: last frame '${last:-none}'"

# span_shown WINDOW FROM TO: the tick that window (1 or 2) of the world showed
# between FROM and TO, from the part of the stop line that lists its frames.
span_shown() {
    tr -d '\r' <"$(log_file)" | grep '\] surface 0: stopped after ' | tail -1 |
        awk -v window="$1" '{
            n = split($0, parts, "; window ")
            for (i = 2; i <= n; ++i) if (index(parts[i], window " shown last: ") == 1) print $1, $2, parts[i]
        }' | tick_shown "$2" "$3"
}

# shots_for SECONDS: quick grabs $work/shot-N.xwd, back to back, for that long
# (at one tick a second they fall on every part of a tick); sets shots.
shots_for() {
    local end n=0
    end=$(awk -v now="$(now_seconds)" -v s="$1" 'BEGIN { printf "%.3f", now + s }')
    while awk -v now="$(now_seconds)" -v end="$end" 'BEGIN { exit !(now < end) }'; do
        n=$((n + 1))
        shot_from[n]=$(now_seconds)
        xwd -root -silent >"$work/shot-$n.xwd"
        shot_to[n]=$(now_seconds)
    done
    shots=$n
}

# wait_for_world: until the log shows the world was built; false after 30 s.
wait_for_world() {
    local _
    for _ in $(seq 300); do
        [ "$(log_count '^surface 0: world ')" -ge 1 ] && return 0
        sleep 0.1
    done
    return 1
}

# moving_areas A B AREA...: screenshot A, then B until every AREA differs
# from A (a tick a second; a busy machine may present one late); false after 15 s.
moving_areas() {
    local before="$1" after="$2" area moved _; shift 2
    screen "$before"
    for _ in $(seq 75); do
        screen "$after"
        moved=1
        for area in "$@"; do [ "$(crop_pixels "$before" "$area")" = "$(crop_pixels "$after" "$area")" ] && moved=0; done
        [ $moved -eq 1 ] && return 0
        sleep 0.2
    done
    return 1
}

# windows_shown COUNT: until COUNT saver windows are on screen; false after 10 s.
windows_shown() {
    local _
    for _ in $(seq 100); do
        [ "$(xdotool search --onlyvisible --name '^Quillmoor$' 2>/dev/null | wc -l)" -eq "$1" ] && return 0
        sleep 0.1
    done
    return 1
}

for backend in 2 1; do
    reg_replace "$main_key" RandomSeed=0 Seed=$seed TickRateHz=1 Backend=$backend MonitorMode=3 || continue
    start_saver 2 || continue
    wait_for_world || fail "backend $backend: no world in the log"
    shots_for 6
    xdotool key space
    expect_close "backend $backend, one world" key
    line=$(log_text | grep '^saver: one swarm across ')
    [ "$line" = "saver: one swarm across 2 monitors: world 1952x900 at scale 1 (bounding box 0,0-1952,900)" ] &&
        pass "backend $backend: $line" || fail "backend $backend: world line '$line'"
    [ "$(log_count '^surface 1: ')" -eq 0 ] && [ "$(log_count '^surface 0: window 2: client 800x600 shows 1152,150-1952,750$')" -eq 1 ] &&
        pass "backend $backend: one surface presents on both windows" || fail "backend $backend: $(log_text | grep '^surface ')"
    if [ "$backend" = 1 ]; then
        [ "$(log_count 'falling back to GDI')" -eq 0 ] && [ "$(log_count '^d3d11: adapter ')" -eq 2 ] &&
            pass "backend 1: Direct3D 11 on both windows" || fail "backend 1: $(log_text | grep -E 'd3d11|GDI')"
    else
        [ "$(log_count '^d3d11: ')" -eq 0 ] && pass "backend 2: GDI only" || fail "backend 2: Direct3D 11 was tried"
    fi
    compared=0
    for n in $(seq "$shots"); do
        t1=$(span_shown 1 "${shot_from[n]}" "${shot_to[n]}")
        t2=$(span_shown 2 "${shot_from[n]}" "${shot_to[n]}")
        # A screenshot between two windows' presents of a tick shows two ticks; the stop line tells which those are.
        # A window whose part did not change presents nothing: its older tick still shows tick t1.
        [ -n "$t1" ] && [ -n "$t2" ] && [ "$t2" -le "$t1" ] || continue
        png=$(span_capture "$t1") || { fail "backend $backend: no capture of tick $t1"; break; }
        for area in first second; do
            convert "xwd:$work/shot-$n.xwd" -crop "${!area}" +repage "$work/crop.png"
            convert "$png" -crop "${!area}" +repage "$work/part.png"
            differ=$(compare -metric AE "$work/crop.png" "$work/part.png" null: 2>&1 | cut -d' ' -f1)
            [ "$differ" = 0 ] || fail "backend $backend: screenshot $n, $area monitor: $differ pixels differ from tick $t1 of the world"
        done
        for area in above below; do
            [ "$(only_colour "xwd:$work/shot-$n.xwd" "${!area}")" = "$root_colour" ] ||
                fail "backend $backend: screenshot $n: something is drawn $area the second monitor"
        done
        compared=$((compared + 1))
    done
    [ "$compared" -gt 0 ] && pass "backend $backend: $compared of $shots screenshots compared, both monitors one tick of the world" ||
        fail "backend $backend: the ticks of no screenshot are known: $(log_text | grep 'surface 0: stopped')"
    [ "$(colour_count "xwd:$work/shot-$shots.xwd" "$second")" -gt 1 ] && pass "backend $backend: the second monitor shows the swarm" ||
        fail "backend $backend: the second monitor is empty"
done

# -- MonitorMode 0 on the same monitors: a swarm each, of its own seed
reg_replace "$main_key" RandomSeed=0 Seed=$seed TickRateHz=1 Backend=2 MonitorMode=0
if start_saver 2; then
    shots_for 3
    xdotool key space
    expect_close "mode 0" key
    for surface in 0 1; do
        [ $surface = 0 ] && area=$first || area=$second
        found=
        for n in $(seq "$shots"); do
            tick=$(shown_during "$surface" "${shot_from[n]}" "${shot_to[n]}")
            [ -n "$tick" ] && { found=$n; break; }
        done
        if [ -z "$found" ]; then
            fail "mode 0: the tick of no screenshot of surface $surface is known"
            continue
        fi
        differ=$(capture_difference "xwd:$work/shot-$found.xwd" "$area" $((seed + 7919 * surface)) "$tick")
        [ "$differ" = 0 ] && pass "mode 0: monitor $((surface + 1)) is its own swarm (seed $((seed + 7919 * surface)), tick $tick)" ||
            fail "mode 0: monitor $((surface + 1)): $differ pixels differ from its own swarm at tick $tick"
    done
fi

# -- a display change in mode 3 builds a new world; the old windows go
reg_replace "$main_key" RandomSeed=0 Seed=$seed TickRateHz=1 Backend=2 MonitorMode=3
if start_saver 2; then
    wine "$poke" displaychange
    for _ in $(seq 300); do [ "$(log_count '^surface 0: world ')" -ge 2 ] && break; sleep 0.1; done
    [ "$(log_count '^saver: one swarm across 2 monitors')" -eq 2 ] && [ "$(log_count '^surface 0: world ')" -eq 2 ] &&
        pass "a display change rebuilt the world" || fail "after a display change: $(log_text | grep -E '^saver|world')"
    for _ in $(seq 300); do [ "$(log_count '^surface 0: stopped after ')" -ge 1 ] && break; sleep 0.1; done
    [ "$(log_count '^surface 0: stopped after ')" -eq 1 ] && pass "the old world's render thread ended" ||
        fail "the old world's render thread: $(log_count '^surface 0: stopped after ') stop lines"
    windows_shown 2 && pass "two windows after the rebuild" ||
        fail "after the rebuild: $(xdotool search --onlyvisible --name '^Quillmoor$' 2>/dev/null | wc -l) windows"
    moving_areas "$work/a.png" "$work/b.png" "$first" "$second"
    for area in first second; do
        [ "$(crop_pixels "$work/a.png" "${!area}")" != "$(crop_pixels "$work/b.png" "${!area}")" ] &&
            pass "after the rebuild the $area monitor animates" || fail "after the rebuild the $area monitor is still"
    done
    xdotool key space
    expect_close "after the rebuild" key
fi

# -- the settings dialog in mode 3 at 96 and 144 DPI: the fourth Monitors item,
# no monitor to select, and the world in the Display page's monitor text;
# screenshots of the page in the screenshots folder next to the program
bin=$(dirname "$SCR")
mkdir -p "$bin/screenshots"
. "$here/dialog_lib.sh"
for dpi in 96 144; do
    [ $dpi = 96 ] && want="One swarm across 2 monitors: 1952×900 logical at 1×, 100 bees" ||
        want="One swarm across 2 monitors: 976×450 logical at 2×, 100 bees"
    qm_retry wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
    reg_replace "$main_key" MonitorMode=3 || continue
    open_dialog
    drive tab 3
    check "$dpi DPI: the Monitors list shows one swarm across them" 1403 selection 3
    check "$dpi DPI: no monitor to select" 1404 enabled 0
    text=$(drive text 1408)
    [ "${text%%$'\n'*}" = "$want" ] && pass "$dpi DPI: $want" || fail "$dpi DPI: the monitor text is '$text'"
    # A page paints after it shows: two equal pictures in a row.
    shot="$bin/screenshots/span-display-$dpi.png"
    import -window root "$shot"
    for _ in $(seq 20); do
        import -window root "$work/again.png"
        [ "$(compare -metric AE "$shot" "$work/again.png" null: 2>&1)" = 0 ] && break
        mv "$work/again.png" "$shot"
    done
    cancel "$dpi DPI: Cancel"
done
finish

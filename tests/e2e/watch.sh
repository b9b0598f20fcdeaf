#!/usr/bin/env bash
# /watch: where the window opens and its title, F11/Esc/Q/Alt+F4, F12 pictures
# against the screen and against /capture, the mouse-driven wasp, and the
# monitor choice on two monitors.
. "$(dirname "$0")/lib.sh"
bin=$(dirname "$SCR")
qm_display_up 1920x1080
qm_prefix_up
work=$(mktemp -d)
trap 'rm -rf "$work"; e2e_cleanup' EXIT

main_key='HKCU\Software\Quillmoor'
# settings NAME=VALUE...: exactly these values (with the log on and a fixed seed).
settings() { reg_replace "$main_key" DiagnosticLogging=1 RandomSeed=0 "$@"; }
user_folder() { echo "$WINEPREFIX/drive_c/users/$(id -un)/$1"; }
pictures=$(user_folder Pictures)/Quillmoor
logfile=$(user_folder AppData/Local/Quillmoor)/diagnostic.log
log_text() { { tr -d '\r' <"$logfile"; } 2>/dev/null; }

# watch [/watch:N] ARGS...: starts the watch window and waits for it; sets watch_pid and xwin.
# Wine on a heavily loaded machine has once failed to make the window (exit 1,
# as the program answers that); such a start is tried once more.
watch() {
    local mode=/watch attempt _ rc
    case "${1:-}" in /watch:*) mode="$1"; shift ;; esac
    for attempt in 1 2; do
        rm -f "$logfile"
        rm -rf "$pictures"
        timeout 120 wine "$SCR" "$mode" "$@" >/dev/null 2>&1 &
        watch_pid=$!
        xwin=$(window_of "$watch_pid" '^Quillmoor — ')
        [ -n "$xwin" ] && break
        kill -0 "$watch_pid" 2>/dev/null && break
        wait "$watch_pid"; rc=$?
        echo "note: /watch $* ended with $rc before its window showed (attempt $attempt)"
    done
    [ -n "$xwin" ] || fail "/watch $*: no window"
    wait_log 'surface 0: threads' || fail "/watch $*: no surface lines in: $(log_text)"
}
wait_log() {  # PATTERN [TENTHS [COUNT]]: until COUNT lines match
    local _
    for _ in $(seq "${2:-200}"); do [ "$(log_text | grep -c -- "$1")" -ge "${3:-1}" ] && return 0; sleep 0.1; done
    return 1
}
# wait_title WANT: the window's title becomes WANT within 10 s.
wait_title() {
    local _
    for _ in $(seq 100); do [ "$(xdotool getwindowname "$xwin" 2>/dev/null)" = "$1" ] && return 0; sleep 0.1; done
    return 1
}
# record_titles: the window's titles, sampled in the background into
# $work/titles until stop_titles; a title shown for 2 s is not missed when the
# test itself is held up meanwhile. saw_title WANT: WANT among them within 10 s.
record_titles() {
    : >"$work/titles"
    while :; do xdotool getwindowname "$xwin" >>"$work/titles" 2>/dev/null; sleep 0.05; done &
    titles_pid=$!
}
stop_titles() { kill "$titles_pid" 2>/dev/null; wait "$titles_pid" 2>/dev/null; }
saw_title() {
    local _
    for _ in $(seq 100); do grep -qxF -- "$1" "$work/titles" && return 0; sleep 0.1; done
    return 1
}
# press KEYS...: to the watch window.
press() { send_keys "$xwin" "$@"; }
# window_rect: "L T R B" of the window and client: the probe's words 2-5 and 7-10.
window_rect() { probe rect QuillmoorWatch | awk '{ print $2, $3, $4, $5 }'; }
client_rect() { probe rect QuillmoorWatch | awk '{ print $7, $8, $9, $10 }'; }
expect_rect() {  # WHAT "L T R B"
    local got _
    for _ in $(seq 20); do got=$(window_rect); [ "$got" = "$2" ] && break; sleep 0.1; done
    [ "$got" = "$2" ] && pass "$1: $2" || fail "$1: window $got, expected $2"
}
# expect_exit WHAT: the program ends with 0 within 30 s (its render thread
# alone may take 5 s to stop on a busy machine).
expect_exit() {
    local rc _
    for _ in $(seq 300); do kill -0 "$watch_pid" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$watch_pid" 2>/dev/null; then
        fail "$1: still running"
        kill "$watch_pid"
    fi
    wait "$watch_pid"; rc=$?
    [ "$rc" -eq 0 ] && pass "$1: exit 0" || fail "$1: exit $rc"
}
pngs() { ls "$pictures"/*.png 2>/dev/null | wc -l; }
wait_pngs() {  # COUNT: up to 15 s (a busy machine)
    local _
    for _ in $(seq 150); do [ "$(pngs)" -ge "$1" ] && return 0; sleep 0.1; done
    return 1
}
framed='288 162 1632 918'

# -- framed placement, title, F11 / Esc, Q and Alt+F4
settings TickRateHz=1
watch
expect_rect "framed 7/10 of 1920 x 1080, centred" "$framed"
label=$(probe title QuillmoorWatch)
want='Quillmoor — xlock -mode swarm (national laboratory, 1991)   [F11 full screen · Esc exit]'
[ "$(xdotool getwindowname "$xwin")" = "$want" ] && pass "the title" || fail "title: $(xdotool getwindowname "$xwin")"
[ "$label" = "$want" ] && pass "the title seen by Windows" || fail "GetWindowText: $label"
press F11
expect_rect "F11: full screen" "0 0 1920 1080"
probe rect QuillmoorWatch | grep -q 'popup 1' && pass "F11: borderless" || fail "F11: $(probe rect QuillmoorWatch)"
press Escape
expect_rect "Esc: framed again" "$framed"
press Escape
expect_exit "Esc framed"

# A held Esc acts once: it leaves full screen, and the key's repeats (the
# server's own, hence no --window) do not close the window.
watch
press F11
expect_rect "held Esc: full screen first" "0 0 1920 1080"
xset r rate 200 30
xdotool keydown Escape
sleep 1  # the hold itself: about 24 repeats
xdotool keyup Escape
expect_rect "held Esc: framed" "$framed"
kill -0 "$watch_pid" 2>/dev/null && pass "held Esc: the window stays" || fail "held Esc: the program ended"
press Escape
expect_exit "held Esc, then Esc"

watch /fullscreen
expect_rect "/fullscreen" "0 0 1920 1080"
press F11
expect_rect "/fullscreen, F11: the framed placement" "$framed"
press F11
expect_rect "/fullscreen, F11 F11: full screen" "0 0 1920 1080"
press Escape
expect_exit "/fullscreen, Esc in full screen"
watch /fullscreen
press F11
expect_rect "/fullscreen, F11" "$framed"
press Escape
expect_exit "/fullscreen, Esc framed"

settings TickRateHz=1 MouseWasp=1
watch
want='Quillmoor — xlock -mode swarm (national laboratory, 1991)   [F11 full screen · Esc exit · click: grab wasp (xswarm -p)]'
[ "$(xdotool getwindowname "$xwin")" = "$want" ] && pass "the title with MouseWasp" ||
    fail "title with MouseWasp: $(xdotool getwindowname "$xwin")"
press q
expect_exit "Q"
watch
press alt+F4
expect_exit "Alt+F4"

# -- F12: two in one second, a held key, CaptureKey off, an unwritable folder
# The surface keeps one pending capture, so a second request made before a frame
# took the first replaces it: press again once the first picture is written.
settings TickRateHz=60
watch
plain=$(xdotool getwindowname "$xwin")
record_titles
press F12
wait_pngs 1 || fail "first F12: $(ls "$pictures" 2>/dev/null)"
first=$(ls "$pictures" 2>/dev/null | head -1)
saw_title "$plain — saved $first" && pass "F12: the title ends with ' — saved $first'" ||
    fail "title after F12: $(xdotool getwindowname "$xwin")"
wait_title "$plain" && pass "the title returns to '$plain'" || fail "title later: $(xdotool getwindowname "$xwin")"
stop_titles
press F12
wait_pngs 2 && pass "two F12 in a row: two pictures" || fail "two F12: $(ls "$pictures" 2>/dev/null)"
probe post QuillmoorWatch 0x100 0x7B 0x40000001  # F12 held down: the repeat bit
sleep 1
[ "$(pngs)" -eq 2 ] && pass "a held F12 acts once" || fail "repeat: $(ls "$pictures")"
press Escape
expect_exit "Esc after F12"

settings TickRateHz=60 CaptureKey=0
watch
press F12
sleep 1.5
[ "$(pngs)" -eq 0 ] && pass "CaptureKey 0: no picture" || fail "CaptureKey 0: $(ls "$pictures")"
press Escape
expect_exit "Esc with CaptureKey 0"

settings TickRateHz=60
watch
rm -rf "$pictures"
touch "$pictures"  # a file where the folder should be
record_titles
press F12
wait_log 'capture .*: FAILED' 150 && pass "an unwritable folder: 'capture …: FAILED'" || fail "no FAILED line: $(log_text)"
wait_log '] capture: could not write .*\.png: .* ([0-9]*)$' 150 &&
    pass "the log says why: $(log_text | grep -o 'capture: could not write .*')" ||
    fail "no reason in the log: $(log_text | grep capture)"
saw_title "$plain — picture not saved" && pass "the title ends with ' — picture not saved'" ||
    fail "title after a failed F12: $(xdotool getwindowname "$xwin")"
stop_titles
sleep 0.5
kill -0 "$watch_pid" 2>/dev/null && [ "$(window_rect)" = "$framed" ] && pass "the window stays after a failed capture" ||
    fail "after a failed capture: $(probe rect QuillmoorWatch)"
press Escape
expect_exit "Esc after a failed capture"
rm -f "$pictures"

# -- F12's picture: the client area on screen, and /capture of the same settings at some tick count
log_seconds() {  # PATTERN: the log time of the last line matching it, in seconds of the day
    log_text | grep -- "$1" | tail -1 | awk '{ split($2, t, ":"); printf "%.3f\n", t[1] * 3600 + t[2] * 60 + t[3] }'
}
# picture NAME SETTINGS...: at one tick per second, F12's PNG is /capture of
# the client size at a tick count near the seconds the window ran, and the
# client area on screen is that frame (or, since Wine shows only every other
# frame a GDI window gets from another thread, a neighbouring tick's),
# enlarged by the scale and centred.
picture() {
    local name="$1" png cx cy cw ch ow oh scale est n found=0 shown= m k; shift
    settings TickRateHz=1 "$@"
    watch
    read -r cx cy cw ch <<<"$(client_rect | awk '{ print $1, $2, $3 - $1, $4 - $2 }')"
    if [ -z "$ch" ]; then
        fail "$name: the window probe gave no client rectangle"
        press Escape
        expect_exit "$name: Esc"
        return
    fi
    scale=$(log_text | grep -o 'surface 0: client .* scale [0-9]*' | head -1 | grep -o '[0-9]*$')
    sleep 2
    press F12
    wait_log 'capture .*: ok' 150 || { fail "$name: no picture: $(log_text | grep capture)"; return; }
    for k in 1 2 3; do
        import -window root -crop "${cw}x${ch}+${cx}+${cy}" +repage "$work/screen$k.png"
        sleep 0.3
    done
    png=$(ls "$pictures"/*.png | head -1)
    read -r ow oh <<<"$(identify -format '%w %h' "$png")"
    est=$(awk -v a="$(log_seconds 'surface 0: client')" -v b="$(log_seconds 'capture .*: ok')" \
        'BEGIN { printf "%d\n", b - a + 1 }')
    press Escape
    expect_exit "$name: Esc"

    # frame N: the /capture of N ticks, enlarged and centred as the window shows it
    frame() {
        [ -f "$work/capture$1.png" ] ||
            timeout 60 wine "$SCR" "/capture:$(winpath "$work/capture$1.png")" "/ticks:$1" "/size:${cw}x${ch}" \
                >/dev/null 2>&1
        convert -size "${cw}x${ch}" xc:black \( "$work/capture$1.png" -scale "$((scale * 100))%" \) \
            -geometry "+$(((cw - scale * ow) / 2))+$(((ch - scale * oh) / 2))" -composite -alpha off "$work/frame.png"
    }
    rm -f "$work"/capture*.png
    # Nearest first; further below than above, since a slow start of the
    # presenter delays the first tick after the line est is counted from.
    for n in $est $((est + 1)) $((est - 1)) $((est + 2)) $((est - 2)) $((est + 3)) $((est - 3)) $((est + 4)) \
        $((est - 4)) $((est + 5)) $(seq $((est - 5)) -1 $((est - 12))); do
        [ "$n" -ge 1 ] && frame "$n" && [ "$(compare -metric AE "$png" "$work/capture$n.png" null: 2>&1)" = 0 ] &&
            { found=$n; break; }
    done
    [ "$found" -gt 0 ] && pass "$name: F12's ${ow}x${oh} PNG is /capture of $found ticks" ||
        { fail "$name: no /capture of ${cw}x${ch} near $est ticks gives F12's PNG; $(log_text | grep 'surface 0')"
          return; }
    for m in "$found" $((found - 1)) $((found + 1)); do
        [ "$m" -ge 1 ] || continue
        frame "$m"
        for k in 1 2 3; do
            [ "$(compare -metric AE "$work/screen$k.png" "$work/frame.png" null: 2>&1)" = 0 ] && { shown=$m; break 2; }
        done
    done
    [ -n "$shown" ] && pass "$name: the screen is /capture of $shown ticks at scale $scale, centred (F12: $found)" ||
        fail "$name: the screen is none of the frames $((found - 1)) to $((found + 1)) at scale $scale"
}
picture "Direct3D 11" Backend=1
picture "GDI" Backend=2
picture "pixel scale 2" PixelScale=2
picture "historical" DisplayMode=1

# -- the mouse-driven wasp: white, a colour no bee of the default ramp has
wasp=FFFFFF
pixel_at() { import -window root -crop "1x1+$1+$2" +repage txt:- 2>/dev/null | tail -1 | grep -o '#[0-9A-F]\{6\}' | tr -d '#'; }
# wasp_at X Y TENTHS: the wasp's colour shows at the screen pixel within the time.
wasp_at() {
    local _
    for _ in $(seq "$3"); do [ "$(pixel_at "$1" "$2")" = "$wasp" ] && return 0; sleep 0.1; done
    return 1
}
settings TickRateHz=20 MouseWasp=1
watch
read -r cx cy _ _ <<<"$(client_rect)"
x=$((cx + 300)); y=$((cy + 200))
xdotool mousemove "$x" "$y" click 1 >/dev/null 2>&1
xdotool mousemove $((x + 40)) $((y + 30)) >/dev/null 2>&1
wasp_at $((x + 40)) $((y + 30)) 30 && pass "MouseWasp: after a click the wasp follows the pointer" ||
    fail "MouseWasp: the wasp is not at the pointer ($(pixel_at $((x + 40)) $((y + 30))))"
xdotool click 3 >/dev/null 2>&1
sleep 2
wasp_at $((x + 40)) $((y + 30)) 3 && fail "MouseWasp: a second click did not release the wasp" ||
    pass "MouseWasp: a second click releases the wasp"
press Escape
expect_exit "MouseWasp: Esc"
settings TickRateHz=20
watch
xdotool mousemove "$x" "$y" click 1 >/dev/null 2>&1
xdotool mousemove $((x + 40)) $((y + 30)) >/dev/null 2>&1
sleep 1
wasp_at $((x + 40)) $((y + 30)) 5 && fail "without MouseWasp a click grabbed the wasp" ||
    pass "without MouseWasp a click changes nothing"
press Escape
expect_exit "without MouseWasp: Esc"

# -- Shift+F12: an animation of consecutive ticks, the title saying so meanwhile.
# At 50 ticks/s every frame is one tick: frame i shows the tick after the one
# the log names plus i, which /capture of that many ticks shows too.
settings TickRateHz=50 PixelScale=2
watch
plain=$(xdotool getwindowname "$xwin")
press shift+F12
title=
for _ in $(seq 50); do
    title=$(xdotool getwindowname "$xwin" 2>/dev/null)
    [ "$title" = "$plain — recording" ] && break
    sleep 0.1
done
[ "$title" = "$plain — recording" ] && pass "Shift+F12: the title ends with ' — recording'" ||
    fail "title while recording: $title"
wait_log 'recording .*: from tick' 50 || fail "no recording start: $(log_text)"
sleep 1  # about fifty ticks of animation
import -window root "$work/recording-screen.png" 2>/dev/null
[ -n "${QM_PICTURE_KEEP:-}" ] && cp "$work/recording-screen.png" "$QM_PICTURE_KEEP/watch-recording.png"
press shift+F12
wait_log 'recording .*: ok, [0-9]* frames' 100 || fail "no recording end: $(log_text | grep recording)"
[ "$(xdotool getwindowname "$xwin")" = "$plain" ] && pass "the second Shift+F12 restores the title" ||
    fail "title after the recording: $(xdotool getwindowname "$xwin")"
press Escape
expect_exit "Esc after a recording"
gif=$(ls "$pictures"/Quillmoor\ *.gif 2>/dev/null | head -1)
from=$(log_text | sed -n 's/.*recording .*: from tick \([0-9]*\)$/\1/p' | head -1)
frames=$(identify -format '%s\n' "$gif" 2>/dev/null | wc -l)
if [ -s "$gif" ] && [ -n "$from" ] && [ "$frames" -ge 10 ]; then
    delays=$(identify -format '%T\n' "$gif" 2>/dev/null | sort -u | xargs)
    [ "$delays" = 2 ] && pass "recording: $frames frames of 2 hundredths" || fail "recording delays: $delays"
    screen=$(identify -format '%Wx%H\n' "$gif" 2>/dev/null | head -1)
    convert "$gif" -coalesce "$work/rec-%03d.png" 2>/dev/null
    [ -n "${QM_PICTURE_KEEP:-}" ] && cp "$gif" "$QM_PICTURE_KEEP/watch-recording.gif"
    consecutive=1
    for i in 0 $((frames / 2)) $((frames - 1)); do
        tick=$((from + i + 1))
        f=$(printf '%s/rec-%03d.png' "$work" "$i")
        timeout 120 wine "$SCR" "/capture:$(winpath "$work/tick.png")" /ticks:$tick /size:$((${screen%x*} * 2))x$((${screen#*x} * 2)) >/dev/null 2>&1
        [ "$(convert "$f" -depth 8 rgb:- | sha256sum)" = "$(convert "$work/tick.png" -depth 8 rgb:- | sha256sum)" ] ||
            { consecutive=0; fail "recording frame $i is not /capture of $tick ticks at $screen"; }
    done
    [ $consecutive -eq 1 ] && pass "recording frames 0, $((frames / 2)) and $((frames - 1)) are ticks $((from + 1)) on, one a frame"
else
    fail "recording: file '$gif', from tick '$from', $frames frames"
fi

# -- two monitors: /watch:1 opens on the second, /watch:5 under the pointer
qm_display_down
qm_display_up 3200x1080
if qm_two_monitors; then
    second='2112 154 3008 870'
    settings TickRateHz=1
    watch /watch:1
    expect_rect "/watch:1: framed on the second monitor" "$second"
    press F11
    expect_rect "/watch:1, F11: the second monitor's rectangle" "1920 0 3200 1024"
    press Escape
    press Escape
    expect_exit "/watch:1: Esc Esc"
    xdotool mousemove 2500 500 >/dev/null 2>&1
    watch /watch:5
    expect_rect "/watch:5, pointer on the second monitor" "$second"
    press Escape
    expect_exit "/watch:5: Esc"
    xdotool mousemove 500 500 >/dev/null 2>&1
    watch /watch:5
    expect_rect "/watch:5, pointer on the first monitor" "$framed"
    press Escape
    expect_exit "/watch:5 on the first: Esc"
else
    fail "two monitors could not be set up"
fi

finish

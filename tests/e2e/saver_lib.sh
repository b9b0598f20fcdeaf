# Helpers of the full-screen saver's end-to-end tests; source after lib.sh,
# once the display and the prefix are up.
root_colour=205080
main_key='HKCU\Software\Quillmoor'
pending_key='HKCU\Software\Quillmoor\Pending'
poke="$(dirname "$SCR")/quillmoor_saver_poke.exe"
work=$(mktemp -d)
trap 'rm -rf "$work"; e2e_cleanup' EXIT
xsetroot -solid "#$root_colour"

log_file() { echo "$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local/Quillmoor/diagnostic.log"; }
log_text() { cat "$(log_file)" 2>/dev/null | tr -d "\r" | sed 's/^[0-9-]* [0-9:.]* \[ *[0-9]*\] //'; }
log_count() { log_text | grep -c -- "$1"; }

# start_saver MONITORS ARGS...: starts /s with the log on and waits up to 30 s
# (Direct3D 11 under Wine starts slowly on a busy two-core machine) for its
# MONITORS windows; sets saver_pid.
start_saver() {
    local monitors="$1" _; shift
    rm -f "$(log_file)"
    QUILLMOOR_LOG=1 wine "$SCR" /s "$@" >/dev/null 2>&1 &
    saver_pid=$!
    for _ in $(seq 600); do
        [ "$(log_count '^saver: monitor ')" -ge "$monitors" ] && { saver_focused; return 0; }
        sleep 0.05
    done
    fail "saver: no $monitors monitor lines"
    return 1
}

# Neither gone nor a zombie (an ended process stays one until the shell reaps it).
running() {
    local state
    state=$(ps -o stat= -p "$saver_pid" 2>/dev/null | tr -d ' ')
    [ -n "$state" ] && [ "${state:0:1}" != Z ]
}

# expect_close NAME REASON: the saver ends with 0 within 20 s (the machine may
# be busy) after exactly one closing line, with REASON.
expect_close() {
    local rc lines ended=0 _
    for _ in $(seq 200); do running || { ended=1; break; }; sleep 0.1; done
    if [ "$ended" -eq 0 ]; then
        fail "$1: still running 20 s later; the log ends:"
        log_text | tail -5
        kill "$saver_pid"
    fi
    wait "$saver_pid"; rc=$?
    lines=$(log_text | grep '^saver: closing (')
    if [ "$rc" -eq 0 ] && [ "$lines" = "saver: closing ($2)" ] && [ "$(log_text | tail -1)" = "saver: exit" ]; then
        pass "$1: exit 0, closing ($2)"
    else
        fail "$1: exit $rc, closing lines '${lines//$'\n'/ | }', last '$(log_text | tail -1)'"
    fi
}

# presented_with NAME BACKEND: after a run, the log shows the back end's presenter on every surface.
presented_with() {
    local surfaces fallbacks want=GDI
    surfaces=$(log_count '^surface [0-9]*: client ')
    fallbacks=$(log_count 'falling back to GDI')
    if [ "$2" = 1 ]; then
        want="Direct3D 11"
        [ "$fallbacks" -eq 0 ] && [ "$(log_count '^d3d11: adapter ')" -eq "$surfaces" ] && pass "$1: $want on $surfaces surfaces" ||
            fail "$1: $fallbacks fallbacks to GDI on $surfaces surfaces"
    else
        [ "$(log_count '^d3d11: ')" -eq 0 ] && pass "$1: $want only" || fail "$1: Direct3D 11 was tried"
    fi
}

# stays NAME: the saver still runs half a second later, with no closing line.
stays() {
    sleep 0.5
    if running && [ "$(log_count '^saver: closing')" -eq 0 ]; then pass "$1: the saver stays"; else fail "$1: it closed"; fi
}

screen() { import -window root "$1"; }
# crop_pixels PNG WxH+X+Y: a hash of that part's RGB pixels.
crop_pixels() { convert "$1" -crop "$2" +repage -depth 8 rgb:- | sha256sum | cut -d' ' -f1; }
png_pixels() { convert "$1" -depth 8 rgb:- | sha256sum | cut -d' ' -f1; }
colour_count() { convert "$1" -crop "$2" +repage -unique-colors txt:- | tail -n +2 | wc -l; }
only_colour() { convert "$1" -crop "$2" +repage -unique-colors txt:- | tail -n +2 | grep -o '#[0-9A-F]\{6\}' | tr -d '#'; }

# steady_screen FILE AREA...: a screenshot whose AREAs agree with one taken
# right before it and all show more than black; false after 30 tries. The two
# are quick grabs back to back, converted only afterwards, so that a busy
# machine does not put a tick between every pair.
steady_screen() {
    local file="$1" previous="xwd:$work/previous.xwd" latest="xwd:$work/latest.xwd" a same; shift
    for _ in $(seq 30); do
        xwd -root -silent >"${previous#xwd:}"
        xwd -root -silent >"${latest#xwd:}"
        same=1
        for a in "$@"; do
            [ "$(crop_pixels "$latest" "$a")" = "$(crop_pixels "$previous" "$a")" ] && [ "$(colour_count "$latest" "$a")" -gt 1 ] ||
                same=0
        done
        [ "$same" -eq 1 ] && { convert "$latest" "$file"; return; }
        sleep 0.1
    done
    return 1
}

# matches_capture SCREEN AREA SEED: some /capture of AREA's size with SEED and
# 1 to 20 ticks (at the saver's one tick a second, on which the drift's timing
# depends) equals that part of the screenshot; prints the tick count, or
# on failure the closest tick count and how many pixels differ there.
matches_capture() {
    local shot="$1" area="$2" seed="$3" size="${2%%+*}" want ticks png crop differ best=-1 closest=0
    want=$(crop_pixels "$shot" "$area")
    reg_replace "$main_key" RandomSeed=0 Seed="$seed" TickRateHz=1
    png="$work/capture.png"
    crop="$work/crop.png"
    convert "$shot" -crop "$area" +repage "$crop"
    for ticks in $(seq 1 20); do
        timeout 60 wine "$SCR" "/capture:Z:${png//\//\\}" "/size:${size}" "/ticks:$ticks" >/dev/null 2>&1 || return 1
        [ "$(png_pixels "$png")" = "$want" ] && { echo "$ticks"; return 0; }
        differ=$(compare -metric AE "$crop" "$png" null: 2>&1)
        if [ "$best" -lt 0 ] || [ "${differ%%.*}" -lt "$best" ]; then best=${differ%%.*}; closest=$ticks; fi
    done
    echo "closest: $best pixels differ from $closest ticks"
    return 1
}

# The time of day in seconds, on the log's clock.
now_seconds() { date +%H:%M:%S.%N | awk -F: '{ printf "%.3f\n", $1 * 3600 + $2 * 60 + $3 }'; }

# shots_then_close COUNT: COUNT screenshots $work/shot-N.xwd (ImageMagick reads
# them as xwd:FILE) one after the other, each with the times just before and
# after it in shot_from[N] and shot_to[N]; then a key closes the saver (the
# caller waits for the exit). Their moments fall on every part of a second.
shots_then_close() {
    local n
    for n in $(seq "$1"); do
        [ "$n" -gt 1 ] && sleep 0.15
        shot_from[n]=$(now_seconds)
        xwd -root -silent >"$work/shot-$n.xwd"  # one quick grab of the whole screen
        shot_to[n]=$(now_seconds)
    done
    xdotool key space
}

# tick_shown FROM TO: of the stop line on standard input, which lists the
# latest frames shown and how long before the stop, the tick on screen while a
# screenshot was taken between FROM and TO (seconds of the day); nothing when
# a frame was shown less than 0.3 s before FROM or during the screenshot (the
# screen may not have had it yet), or the line does not reach back so far.
# Nothing for tick 1 either: on a loaded machine Wine's Direct3D 11 has put a
# new swap chain's first frame on the screen more than 0.3 s late.
tick_shown() {
    awk -v from="$1" -v to="$2" '{
        split($2, t, ":"); stop = t[1] * 3600 + t[2] * 60 + t[3]
        line = $0
        while (match(line, /tick [0-9]+ [0-9]+ ms before/)) {
            split(substr(line, RSTART, RLENGTH), f, " ")
            line = substr(line, RSTART + RLENGTH)
            at = stop - f[3] / 1000
            if (at - to > 43200) at -= 86400; else if (from - at > 43200) at += 86400
            if (at > to) continue
            if (at >= from - 0.3 || f[2] == 1) exit
            print f[2]; exit
        }
    }'
}

# shown_during SURFACE FROM TO: the tick that surface showed between FROM and TO.
shown_during() {
    tr -d '\r' <"$(log_file)" | grep "\] surface $1: stopped after " | tail -1 | tick_shown "$2" "$3"
}

# capture_difference SCREEN AREA SEED TICKS: how many pixels of that part of
# the screenshot differ from /capture of AREA's size with SEED after TICKS
# ticks at one tick a second.
capture_difference() {
    local shot="$1" area="$2" seed="$3" ticks="$4" png="$work/capture-$3-$4.png"
    if [ ! -f "$png" ]; then
        reg_replace "$main_key" RandomSeed=0 Seed="$seed" TickRateHz=1 || return 1
        timeout 60 wine "$SCR" "/capture:Z:${png//\//\\}" "/size:${area%%+*}" "/ticks:$ticks" >/dev/null 2>&1 ||
            { echo "no capture"; return 1; }
    fi
    convert "$shot" -crop "$area" +repage "$work/crop.png"
    compare -metric AE "$work/crop.png" "$png" null: 2>&1 | cut -d' ' -f1
}

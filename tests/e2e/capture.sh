#!/usr/bin/env bash
# Headless capture: size, opacity and colours of the PNG, the settings it reads
# (main and pending key), its failures, and golden hashes of the decoded pixels
# that any change to the simulation or the drawing shows.
. "$(dirname "$0")/lib.sh"
qm_display_up
qm_prefix_up

main_key='HKCU\Software\Quillmoor'
pending_key='HKCU\Software\Quillmoor\Pending'
out=$(mktemp -d)
trap 'rm -rf "$out"; e2e_cleanup' EXIT

no_settings() { reg_replace "$main_key"; }

# capture FILE ARGS...: runs the capture into FILE; the exit code is the program's.
capture() { local f="$1"; shift; timeout 120 wine "$SCR" "/capture:$(winpath "$f")" "$@" >/dev/null 2>&1; }

size() { identify -format '%wx%h' "$1" 2>/dev/null; }
pixels() { convert "$1" -depth 8 rgba:- 2>/dev/null | sha256sum | cut -d' ' -f1; }
# The distinct colours as sorted RRGGBBAA words.
colours() { convert "$1" -depth 8 -unique-colors txt:- 2>/dev/null | awk 'NR > 1 { print substr($3, 2) }' | sort | xargs; }
# The most frequent colour, RRGGBBAA.
commonest() {
    convert "$1" -depth 8 -format %c histogram:info:- 2>/dev/null | sort -rn | head -1 | grep -o '#[0-9A-F]\{8\}' | tr -d '#'
}
opaque() { [ "$(convert "$1" -format '%[fx:minima.a]' info: 2>/dev/null)" = 1 ]; }

# expect_capture NAME SIZE ARGS...: exit 0 and a PNG of SIZE.
expect_capture() {
    local name="$1" want="$2" f="$out/$1.png" rc; shift 2
    capture "$f" "$@"; rc=$?
    if [ "$rc" -ne 0 ] || [ ! -s "$f" ]; then fail "$name: exit $rc, file $(ls "$f" 2>/dev/null)"; return 1; fi
    [ "$(size "$f")" = "$want" ] && pass "$name: $want" || fail "$name: $(size "$f"), expected $want"
}

# -- the default capture
no_settings
if expect_capture default 1152x900; then
    f="$out/default.png"
    opaque "$f" && pass "default: every pixel opaque" || fail "default: a pixel with alpha below 255"
    [ "$(commonest "$f")" = 000000FF ] && pass "default: background #000000" ||
        fail "default: commonest colour $(commonest "$f")"
    [[ " $(colours "$f") " == *" FFFFFFFF "* ]] && pass "default: the wasp is white" ||
        fail "default: no white wasp among $(colours "$f")"
    [ "$(colours "$f" | wc -w)" -ge 3 ] && pass "default: bees drawn" || fail "default: colours $(colours "$f")"
    capture "$out/again.png"
    [ "$(pixels "$out/again.png")" = "$(pixels "$f")" ] && pass "default: a second run is identical" ||
        fail "default: a second run differs"
    reg_replace "$main_key" Seed=12345
    capture "$out/seed.png"
    [ -s "$out/seed.png" ] && [ "$(pixels "$out/seed.png")" != "$(pixels "$f")" ] &&
        pass "another Seed gives another frame" || fail "another Seed gives the same frame"
fi

# -- sizes and tick counts
reg_replace "$main_key" PixelScale=2
expect_capture pixel-scale-2 576x450
reg_replace "$main_key" DisplayMode=1
expect_capture historical 1152x900
# One image pixel per logical pixel: the same world at scale 2 gives the same frame.
reg_replace "$main_key" DisplayMode=1 PixelScale=2
expect_capture historical-scale-2 1152x900 /size:2304x1800
[ "$(pixels "$out/historical-scale-2.png")" = "$(pixels "$out/historical.png")" ] &&
    pass "historical at scale 2: the frame of scale 1" || fail "historical at scale 2 differs from scale 1"
no_settings
expect_capture size-640x480 640x480 /size:640x480
expect_capture size-odd 333x97 /size:333x97
expect_capture size-1x1 1x1 /size:1x1
expect_capture ticks-1 1152x900 /ticks:1
expect_capture ticks-10000 1152x900 /ticks:10000
[ "$(pixels "$out/ticks-1.png")" != "$(pixels "$out/ticks-10000.png")" ] &&
    pass "/ticks changes the frame" || fail "/ticks:1 and /ticks:10000 give the same frame"

# -- a custom palette shows its own colours and nothing else
reg_replace "$main_key" ColorPreset=3 'CustomPalette=#123456;#654321' BackgroundColor=0x0A0B0C WaspColor=0xF0E0D0 Trail=4
if expect_capture custom 1152x900; then
    f="$out/custom.png"
    [ "$(colours "$f")" = "0A0B0CFF 123456FF 654321FF F0E0D0FF" ] && pass "custom: exactly its four colours" ||
        fail "custom: colours $(colours "$f")"
    [ "$(commonest "$f")" = 0A0B0CFF ] && pass "custom: background #0A0B0C" ||
        fail "custom: commonest colour $(commonest "$f")"
fi

# -- /pending: the pending key when present, else the main key
reg_replace "$main_key" PixelScale=4
reg_replace "$pending_key" PixelScale=2
expect_capture pending 576x450 /pending
expect_capture main-without-pending-switch 288x225
reg_replace "$pending_key"
expect_capture pending-missing 288x225 /pending
no_settings

# -- files
mkdir -p "$out/sub"
scr=$(readlink -f "$SCR")
( cd "$out/sub" && timeout 120 wine "$scr" /capture:relative.png /ticks:5 >/dev/null 2>&1 ); rc=$?
[ "$rc" -eq 0 ] && [ "$(size "$out/sub/relative.png")" = 1152x900 ] &&
    pass "a relative path is written in the current folder" || fail "relative path: exit $rc"
head -c 1000000 /dev/urandom >"$out/old.png"
capture "$out/old.png" /ticks:5; rc=$?
[ "$rc" -eq 0 ] && cmp -s "$out/old.png" "$out/sub/relative.png" &&
    pass "an existing file is replaced whole" || fail "overwrite: exit $rc, $(stat -c %s "$out/old.png") bytes"
capture "$out/missing/x.png"; rc=$?
[ "$rc" -eq 2 ] && [ ! -e "$out/missing" ] && pass "a missing folder: exit 2, no file" ||
    fail "missing folder: exit $rc, $(ls -R "$out/missing" 2>/dev/null)"
capture "$out/sub"; rc=$?
[ "$rc" -eq 2 ] && [ -d "$out/sub" ] && [ -f "$out/sub/relative.png" ] && pass "a folder as the file: exit 2, folder kept" ||
    fail "a folder as the file: exit $rc"

# /capture without a name: the usage box, dismissed with Return, and exit 2.
for arg in /capture /capture:; do
    timeout 60 wine "$SCR" "$arg" >/dev/null 2>&1 &
    pid=$!
    if dismiss_box "$pid"; then
        wait "$pid"; rc=$?
        [ "$rc" -eq 2 ] && pass "$arg: usage box, exit 2" || fail "$arg: exit $rc"
    else
        fail "$arg: no usage box"; kill "$pid" 2>/dev/null; wait "$pid"
    fi
done

# -- golden frames: the hash of the decoded RGBA pixels of fixed settings.
# golden NAME SIZE HASH ARGS -- SETTINGS...
golden() {
    local name="$1" want_size="$2" want="$3" args=() f got; shift 3
    while [ $# -gt 0 ] && [ "$1" != -- ]; do args+=("$1"); shift; done
    shift
    reg_replace "$main_key" "$@"
    f="$out/golden-$name.png"
    expect_capture "golden-$name" "$want_size" "${args[@]}" || return
    got=$(pixels "$f")
    [ "$got" = "$want" ] && pass "golden $name" || fail "golden $name: pixels hash to $got"
}
golden defaults 1152x900 a80628628328b3f9c69358043fc683fe48a50ae30249ffece26ce282c4d0715f --
golden xswarm1990-trail4-xor 1152x900 ed943803ec10431555be5461e732ac407b4563e7d8c0021c6e86d05607a3c6a8 -- \
    Variant=1 Trail=4 XorDraw=1
golden xswarm23-drift 1152x900 cb3de0668d846155bc2e5c16483324bd3ab2c1114efd38c18ff3ef27b112973e -- \
    Variant=2 Drift=1 DriftEverySeconds=2 DriftPercent=50 DriftSeconds=1
golden custom-reverse-steps 1152x900 29b07bec60c9f3c7708dbccf84156de98323ed332a519f82b6a9bbfc3a7ead42 -- \
    ColorPreset=3 'CustomPalette=#FF8800;#0088FF;#88FF00' PaletteReverse=1 TicksPerColorStep=3 Trail=8 \
    BackgroundColor=0x101820 WaspColor=0xFFFF00
golden historical-640x480-scale2 640x480 fc9789de2f2d510949d5cc781b3dd4b214ac5bf30caa001bc0e9705ff08b71c9 \
    /size:1600x1000 -- DisplayMode=1 PixelScale=2 HistoricalWidth=640 HistoricalHeight=480
golden proportional-5000 800x600 d670311662273f52200e81724991d9e04bd6f47d21c891711c563d6167a860d2 \
    /size:800x600 -- Bees=5000 Density=1
finish

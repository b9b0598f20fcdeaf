#!/usr/bin/env bash
# Headless GIF capture: frame count, delays and looping as ImageMagick reads
# them, the last frame against the PNG capture of the same ticks, and the
# failures that must leave no file behind.
. "$(dirname "$0")/lib.sh"
qm_display_up
qm_prefix_up

main_key='HKCU\Software\Quillmoor'
out=$(mktemp -d)
trap 'rm -rf "$out"; e2e_cleanup' EXIT

# capture FILE ARGS...: runs the capture into FILE; the exit code is the program's.
capture() { local f="$1"; shift; timeout 120 wine "$SCR" "/capture:$(winpath "$f")" "$@" >/dev/null 2>&1; }
pixels() { convert "$1" -depth 8 rgb:- 2>/dev/null | sha256sum | cut -d' ' -f1; }

reg_replace "$main_key" TickRateHz=60
capture "$out/x.gif" /ticks:120 /size:320x200; rc=$?
if [ "$rc" -eq 0 ] && [ -s "$out/x.gif" ]; then
    frames=$(identify -format '%s\n' "$out/x.gif" 2>/dev/null | wc -l)
    delays=$(identify -format '%T\n' "$out/x.gif" 2>/dev/null | awk '{ s += $1 } END { print s }')
    screen=$(identify -format '%W x %H\n' "$out/x.gif" 2>/dev/null | sort -u | xargs)
    # ImageMagick names the looping extension's count only when the file has one.
    loops=$(identify -verbose "$out/x.gif" 2>/dev/null | awk '$1 == "Iterations:" { print $2; exit }')
    [ "$frames" = 60 ] && pass "120 ticks at 60 ticks/s: 60 frames" || fail "frames: $frames"
    [ "$delays" = 200 ] && pass "delays sum to 200 hundredths" || fail "delays sum to $delays"
    [ "$screen" = "320 x 200" ] && pass "screen 320 x 200" || fail "screen: $screen"
    [ "$loops" = 0 ] && pass "loops for ever" || fail "loop count: '$loops'"
    first=$(identify -format '%T ' "$out/x.gif" 2>/dev/null | cut -d' ' -f1-6)
    [ "$first" = "3 4 3 3 4 3" ] && pass "delays 3 4 3 3 4 3 ..." || fail "first delays: $first"
    capture "$out/x.png" /ticks:120 /size:320x200
    convert "$out/x.gif" -coalesce "$out/frame-%02d.png" 2>/dev/null
    [ -s "$out/x.png" ] && [ "$(pixels "$out/frame-59.png")" = "$(pixels "$out/x.png")" ] &&
        pass "the last frame is the PNG capture of the same ticks" ||
        fail "the last frame differs from the PNG capture"
    [ "$(pixels "$out/frame-00.png")" != "$(pixels "$out/frame-59.png")" ] &&
        pass "the frames move" || fail "the first and last frames are the same"
else
    fail "capture x.gif: exit $rc"
fi

# Any case of the extension; a tick count that ends in the middle of a frame.
capture "$out/upper.GIF" /ticks:7 /size:64x48; rc=$?
frames=$(identify -format '%s\n' "$out/upper.GIF" 2>/dev/null | wc -l)
[ "$rc" -eq 0 ] && [ "$frames" = 4 ] && pass ".GIF, 7 ticks: 4 frames" || fail ".GIF: exit $rc, $frames frames"

capture "$out/missing/x.gif"; rc=$?
[ "$rc" -eq 2 ] && [ ! -e "$out/missing" ] && pass "a missing folder: exit 2, no file" ||
    fail "missing folder: exit $rc"
# A folder where no file can be created, not even by root.
timeout 120 wine "$SCR" '/capture:Z:\proc\quillmoor.gif' /ticks:10 >/dev/null 2>&1; rc=$?
[ "$rc" -eq 2 ] && [ ! -e /proc/quillmoor.gif ] && [ ! -e /proc/quillmoor.gif.part ] &&
    pass "an unwritable folder: exit 2, nothing left" || fail "unwritable folder: exit $rc"
mkdir "$out/x-folder.gif"
capture "$out/x-folder.gif" /ticks:10; rc=$?
[ "$rc" -eq 2 ] && [ -d "$out/x-folder.gif" ] && [ ! -e "$out/x-folder.gif.part" ] &&
    pass "a folder as the file: exit 2, nothing left" || fail "a folder as the file: exit $rc, $(ls "$out")"
finish

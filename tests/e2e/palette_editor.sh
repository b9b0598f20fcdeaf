#!/usr/bin/env bash
# The Colours page's palette editor driven from another process, with Wine's
# colour chooser: the list operations, the conversion of presets, what Apply
# writes and what /capture then draws, registry palettes out of range, and the
# swatches on the screen at 96 and 144 DPI.
. "$(dirname "$0")/lib.sh"
bin=$(dirname "$SCR")
qm_display_up 1280x900
qm_prefix_up
work=$(mktemp -d)
shots="$bin/screenshots"
mkdir -p "$shots"
trap 'rm -rf "$work"; e2e_cleanup' EXIT
. "$here/dialog_lib.sh"

items() { drive items 1303 | tr '\n' ' ' | sed 's/ $//'; }
check_items() {  # WHAT "ITEMS"
    local got _
    for _ in $(seq 50); do got=$(items); [ "$got" = "$2" ] && break; sleep 0.1; done
    [ "$got" = "$2" ] && pass "$1" || fail "$1: list [$got], expected [$2]"
}
colours_page() { open_dialog; drive tab 2; }
no_chooser() { ! drive chooser 2 >/dev/null; }

# The historical ramp has 64 entries, as many as a palette holds: Add is
# disabled, and a click on it changes nothing.
reg_replace "$main_key"
colours_page
check "64 entries" 1303 count 64
check "Add is disabled on 64 entries" 1304 enabled 0
drive pick 1303 0
drive click 1304
no_chooser && pass "Add on 64 entries opens no chooser" || { fail "a chooser opened"; drive choose cancel; }
check "the historical ramp stays" 1300 selection 0
check "64 entries still" 1303 count 64
cancel "Cancel"

# Add fills a palette of 63: Add disables itself and the focus moves on.
reg_replace "$main_key" ColorPreset=3 "CustomPalette=$(for i in $(seq 63); do printf '#%06X;' "$i"; done)"
colours_page
check "63 entries" 1303 count 63
check "Add is enabled on 63 entries" 1304 enabled 1
drive pick 1303 62
drive click 1304
drive choose 9 9 9 || fail "no chooser for the 64th colour"
check "the 64th entry" 1303 count 64
check "Add disables itself on 64 entries" 1304 enabled 0
# A driver that printed nothing did not get to look: it is asked again.
for _ in 1 2 3; do focus=$(drive focus); [ -n "$focus" ] && break; done
[ -n "$focus" ] && [ "$focus" != none ] && [ "$focus" != 1304 ] && pass "the focus moved on from Add to $focus" ||
    fail "the focus after the 64th Add: '$focus'"
drive pick 1303 0
drive click 1306
check "Remove makes room for Add again" 1304 enabled 1
cancel "Cancel"

# Add after entry 2 of Remembered RGB; Edit in place; Remove down to one.
reg_replace "$main_key" ColorPreset=1
colours_page
drive pick 1303 1
drive click 1304
[ "$(drive chooser)" = "0 255 0" ] && pass "the chooser opens at the selected green" || fail "chooser at $(drive chooser)"
[ "$(drive enabled)" = "enabled 0" ] && pass "the dialog is disabled while the chooser is open" || fail "dialog $(drive enabled)"
drive choose 255 0 128
check_items "Add inserts after the selection" "#FF0000 #00FF00 #FF0080 #0000FF"
check "the new entry is selected" 1303 item 2
check "Remembered RGB became Custom" 1300 selection 3
drive pick 1303 0
drive click 1305
[ "$(drive chooser)" = "255 0 0" ] && pass "Edit opens at the entry" || fail "Edit chooser at $(drive chooser)"
drive choose 1 2 3
check_items "Edit in place" "#010203 #00FF00 #FF0080 #0000FF"
check "Edit keeps the selection" 1303 item 0
for _ in 1 2 3 4; do drive click 1306; done
check_items "Remove down to one entry, then nothing" "#0000FF"
check "the last entry selected" 1303 item 0
cancel "Cancel"

# Moves at the ends do nothing, but convert.
reg_replace "$main_key" ColorPreset=1
colours_page
drive pick 1303 0
drive click 1307
drive pick 1303 2
drive click 1308
check_items "Move up on the first and down on the last: nothing" "#FF0000 #00FF00 #0000FF"
check "a move converted to Custom" 1300 selection 3
cancel "Cancel"

# The background button on Monochrome, cancelled: Custom with the white entry.
reg_replace "$main_key" ColorPreset=2
colours_page
drive click 1309
drive choose cancel || fail "no chooser for the background"
check "a cancelled chooser still converts" 1300 selection 3
check_items "one white entry" "#FFFFFF"
cancel "Cancel"

# Unticking the cycle on Remembered RGB, then Apply.
reg_replace "$main_key" ColorPreset=1 RgbHoldTicks=21
colours_page
drive click 1311
check "the ticks edit shows the hold" 1312 text 21
check "the cycle box is unticked" 1311 checked 0
check_items "three entries" "#FF0000 #00FF00 #0000FF"
drive click 1309
drive choose 10 20 30
drive click 1310
drive choose 200 100 50
drive click 1001
check "Apply" 1001 enabled 0
check_value "the custom palette is saved" "$main_key" CustomPalette "#FF0000;#00FF00;#0000FF"
# Each read polled: a single `wine reg` has failed now and then on a loaded machine.
check_value "the preset is saved as Custom" "$main_key" ColorPreset 0x3
check_value "the cycle is saved off" "$main_key" PaletteCycle 0x0
check_value "the ticks per step are saved" "$main_key" TicksPerColorStep 0x15
check_value "the background colour is saved" "$main_key" BackgroundColor 0xa141e
check_value "the wasp colour is saved" "$main_key" WaspColor 0xc86432
cancel "Cancel after Apply"
# The edited colours are what the swarm is drawn with.
timeout 60 wine "$SCR" "/capture:$(winpath "$work/edited.png")" /ticks:30 /size:320x200 >/dev/null 2>&1
histogram=$(convert "$work/edited.png" -format %c histogram:info: 2>/dev/null)
grep -q '#0A141E' <<<"$histogram" && grep -q '#C86432' <<<"$histogram" &&
    [ "$(convert "$work/edited.png" -format '%[hex:p{0,0}]' info: | cut -c 1-6)" = 0A141E ] &&
    pass "/capture draws the chosen background and wasp" || fail "capture colours: $histogram"

# Registry palettes out of range: validated colours shown, the chooser masked.
many=$(for i in $(seq 70); do printf '#%06X;' "$i"; done)
reg_replace "$main_key" ColorPreset=3 "CustomPalette=${many%;}" BackgroundColor=0xFF102030
colours_page
check "70 stored entries show 64" 1303 count 64
drive click 1309
[ "$(drive chooser)" = "16 32 48" ] && pass "the chooser opens at the masked background" || fail "chooser at $(drive chooser)"
drive choose cancel
cancel "Cancel"
reg_replace "$main_key" ColorPreset=3 "CustomPalette=junk;#00FF00;#12;;#0000FF"
colours_page
check_items "junk pieces are skipped" "#00FF00 #0000FF"
cancel "Cancel"

# The swatches on the screen: each centre exactly its entry, the item pitch
# 11 dialog units.
for dpi in 96 144; do
    qm_retry wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
    reg_replace "$main_key" ColorPreset=3 "CustomPalette=#FF0000;#00FF00;#0000FF;#FFFF00;#123456"
    colours_page
    check "$dpi DPI: the Colours page shown" 1300 visible 1
    drive pick 1303 -1
    swatches=$(drive swatches 1303)
    import -window root "$shots/colours-$dpi.png"
    wrong=0
    while read -r x y colour; do
        got=$(convert "$shots/colours-$dpi.png" -format "#%[hex:p{$x,$y}]" info:)
        [ "$got" = "$colour" ] || { wrong=1; echo "swatch at $x,$y: $got, expected $colour"; }
    done <<<"$swatches"
    [ "$(wc -l <<<"$swatches")" -eq 5 ] && [ $wrong -eq 0 ] && pass "$dpi DPI: five swatches in their colours" ||
        fail "$dpi DPI swatches: $swatches"
    pitch=$(awk 'NR == 1 { y = $2 } NR == 2 { print $2 - y }' <<<"$swatches")
    want=$([ "$dpi" = 96 ] && echo 19 || echo 29)
    [ "$pitch" = "$want" ] && pass "$dpi DPI: item pitch $pitch px" || fail "$dpi DPI: item pitch $pitch, expected $want"
    cancel "$dpi DPI: Cancel"
    # Entries from 10 on: their codes line up with those above.
    reg_replace "$main_key" ColorPreset=3 "CustomPalette=$(for i in $(seq 12); do printf '#%02X%02X%02X;' $((i * 20)) $((250 - i * 20)) 128; done)"
    colours_page
    drive pick 1303 11
    check "$dpi DPI: entry 12 selected" 1303 item 11
    import -window root "$shots/colours-numbers-$dpi.png"
    cancel "$dpi DPI: Cancel with twelve entries"
done
finish

#!/usr/bin/env bash
# /c: the settings dialog driven from another process: what each button writes
# to the main and the pending key, the boxes, the keyboard after Apply and
# page changes by key, a second start, an owner window, registry failures and
# bad input.
. "$(dirname "$0")/lib.sh"
bin=$(dirname "$SCR")
qm_display_up 1280x900
# A key that closes a window stays down in the X server for a moment, and its
# repeats would reach the next dialog.
xset r off
qm_prefix_up
work=$(mktemp -d)
trap 'rm -rf "$work"; e2e_cleanup' EXIT

. "$here/dialog_lib.sh"

# --- Cancel, Apply, OK, Esc and Enter -------------------------------------
reg_replace "$main_key" Bees=150
reg_replace "$pending_key" Bees=5
open_dialog
key_exists "$pending_key" && fail "the pending key outlived the dialog's start" || pass "the dialog's start deletes the pending key"
check "planted bees shown" 1200 text 150
check "Apply disabled after loading" 1001 enabled 0
drive settext 1200 300
check "an edit enables Apply" 1001 enabled 1
cancel "Cancel"
[ "$(wine reg query "$main_key" | tr -d '\r' | grep -c REG_)" -eq 1 ] && [ "$(value "$main_key" Bees)" = 0x96 ] &&
    pass "Cancel wrote nothing" || fail "Cancel changed the key: $(wine reg query "$main_key" | tr -d '\r')"

open_dialog
drive settext 1200 321
drive click 1001
check_value "Apply writes the bees" "$main_key" Bees 0x141
check "Apply disables itself" 1001 enabled 0
values=$(wine reg query "$main_key" | tr -d '\r' | grep -c REG_)
[ "$values" -eq 42 ] && pass "Apply wrote every value" || fail "Apply wrote $values values"
drive tab 2
check "page 2 shown" 1300 visible 1
check "a tab change leaves Apply disabled" 1001 enabled 0
drive settext 1202 7
drive click 1
closed_with "OK"
check_value "OK wrote the edit" "$main_key" BeeAcceleration 0x7

open_dialog
drive settext 1204 9
press Escape
closed_with "Esc"
[ "$(value "$main_key" BeeVelocity)" != 0x9 ] && pass "Esc wrote nothing" || fail "Esc saved the edit"
open_dialog
drive settext 1204 9
press Return
closed_with "Enter"
check_value "Enter saves as OK does" "$main_key" BeeVelocity 0x9

# --- The keyboard after Apply ------------------------------------------------
# Apply disables itself; the focus it had must go on to OK, or the keyboard is dead.
# focus_is WHAT ID: the control with the keyboard focus within 5 s.
focus_is() {
    local got _
    for _ in $(seq 25); do got=$(drive focus); [ "$got" = "$2" ] && break; sleep 0.2; done
    [ "$got" = "$2" ] && pass "$1" || fail "$1: the focus is on '$got', expected '$2'"
}
open_dialog
drive settext 1200 301
# BM_CLICK focuses the button as a mouse click does.
drive click 1001
check_value "a clicked Apply saves" "$main_key" Bees 0x12d
focus_is "a clicked Apply hands the focus to OK" 1
press Tab
focus_is "Tab after Apply goes from OK to Cancel" 2
press ctrl+Tab
check "Ctrl+Tab after Apply goes to page 1" 1200 visible 1
press Escape
closed_with "Esc after Apply"
open_dialog
drive settext 1200 302
press alt+a
check_value "Alt+A saves" "$main_key" Bees 0x12e
check "Alt+A disables Apply" 1001 enabled 0
[ "$(drive focus)" != none ] && pass "Alt+A leaves the focus on a control" || fail "Alt+A: no control has the focus"
press ctrl+Tab
check "Ctrl+Tab after Alt+A goes to page 1" 1200 visible 1
press Escape
closed_with "Esc after Alt+A"

# --- Keyboard page changes, a second start, the mutex, owners ---------------
open_dialog
press ctrl+shift+Tab
check "Ctrl+Shift+Tab on page 0 goes to page 5" 1600 visible 1
press ctrl+Next
check "Ctrl+Page Down on page 5 goes to page 0" 1100 visible 1
press ctrl+Tab
check "Ctrl+Tab goes to page 1" 1200 visible 1
press ctrl+Prior
check "Ctrl+Page Up on page 1 goes to page 0" 1100 visible 1
press ctrl+Tab
check "page changes are no edit" 1001 enabled 0
timeout 60 wine "$SCR" /c >/dev/null 2>&1; rc=$?
[ "$rc" -eq 0 ] && pass "a second /c exits 0" || fail "a second /c: exit $rc"
[ "$(probe count '#32770')" = 1 ] && pass "still one dialog" || fail "dialogs after a second /c: $(probe count '#32770')"
cancel "Cancel after a second start"

wine "$bin/dialog_driver.exe" hold 120 >"$work/hold" 2>/dev/null &
hold_pid=$!
for _ in $(seq 600); do grep -q held "$work/hold" 2>/dev/null && break; sleep 0.1; done
if grep -q held "$work/hold" 2>/dev/null; then
    timeout 60 wine "$SCR" /c >/dev/null 2>&1; rc=$?
    [ "$rc" -eq 0 ] && ! drive find && pass "mutex held, no dialog: exit 0, nothing shown" || fail "mutex held: exit $rc"
else
    fail "the driver did not take the dialog's mutex within 60 s"
fi
kill "$hold_pid" 2>/dev/null; wait "$hold_pid" 2>/dev/null

wine "$bin/dialog_driver.exe" host 300 >"$work/host" 2>/dev/null &
host_pid=$!
for _ in $(seq 600); do [ -s "$work/host" ] && break; sleep 0.1; done
host=$(head -1 "$work/host" | tr -d '\r')
open_dialog "/c:$host"
# owner_is STATE: the host window reaches the state within 10 s.
owner_is() {
    local _
    for _ in $(seq 50); do [ "$(drive owner "$host")" = "$1" ] && return 0; sleep 0.2; done
    return 1
}
owner_is "enabled 0" && pass "/c:<host> disables the host" || fail "/c:$host: host $(drive owner "$host")"
cancel "Cancel of an owned dialog"
owner_is "enabled 1" && pass "the host is enabled again" || fail "host after Cancel: $(drive owner "$host")"
kill "$host_pid" 2>/dev/null; wait "$host_pid" 2>/dev/null
open_dialog /c:12345
cancel "/c:12345 shows the dialog without owner"

# --- Restore Defaults, Reset ------------------------------------------------
reg_replace "$main_key" Bees=150 Border=70
open_dialog
drive click 1002
check "Restore Defaults shows the defaults" 1200 text 100
check "Restore Defaults enables Apply" 1001 enabled 1
[ "$(value "$main_key" Bees)" = 0x96 ] && pass "Restore Defaults writes nothing" || fail "Restore Defaults wrote"
cancel "Cancel after Restore Defaults"

open_dialog
drive tab 5
drive click 1604
question=$(answer_box 7)
[ "$question" = "Delete every saved Quillmoor setting and return to the historical defaults?" ] &&
    pass "the reset question" || fail "reset question: $question"
key_exists "$main_key" && pass "Reset answered No keeps the key" || fail "Reset answered No deleted the key"
check "Reset answered No keeps the controls" 1200 text 150
check "Reset answered No is no edit" 1001 enabled 0
# No is the default: Enter on the question keeps everything.
drive click 1604
drive box 10 >/dev/null || fail "no reset question for Enter"
# The keys go to the box once its default button has the focus.
focus_is "No, the default, has the focus on the question" 7
xdotool key Return >/dev/null 2>&1
for _ in $(seq 50); do drive box 0 >/dev/null || break; sleep 0.2; done
drive box 0 >/dev/null && fail "Enter left the reset question open" ||
    { key_exists "$main_key" && pass "Enter answers the reset question with No" || fail "Enter reset the settings"; }
check "Enter on the question keeps the controls" 1200 text 150
drive click 1604
answer_box 6 >/dev/null
check "Reset answered Yes shows the defaults" 1200 text 100
check "Reset leaves Apply disabled" 1001 enabled 0
key_exists "$main_key" && fail "Reset answered Yes kept the key" || pass "Reset answered Yes deletes the key"
cancel "Cancel after Reset"

# --- Preview Now, Watch Now, Benchmark, Diagnostics ------------------------------
reg_replace "$main_key" Bees=150 RandomSeed=0
open_dialog
drive settext 1200 0
drive click 1003
box=$(answer_box 1)
case "$box" in
    "Some values were adjusted to stay within safe limits:"$'\n\n'"• "*) pass "Preview Now with 0 bees: the adjustment box" ;;
    *) fail "adjustment box: $box" ;;
esac
check "the bees edit is corrected to 1" 1200 text 1
check_value "the pending key holds the corrected value" "$pending_key" Bees 0x1
[ "$(value "$main_key" Bees)" = 0x96 ] && pass "Preview Now leaves the main key" || fail "Preview Now wrote the main key"
wait_log "main: args '/s /pending'" && pass "Preview Now starts /s /pending" || fail "no /s /pending child"
probe post QuillmoorSaver 0x10 0 0
# Saved first, so that an action that counted as an edit would light Apply up.
drive click 1001
check "Apply before the children" 1001 enabled 0
state_before=$(drive state 1001)
drive click 1004
wait_log "main: args '/watch /pending'" && pass "Watch Now starts /watch /pending" || fail "no /watch /pending child"
drive click 1005
wait_log "main: args '/benchmark'" && pass "Benchmark… starts /benchmark" || fail "no /benchmark child"
# The report children would run on for a minute beside the dialog, over it
# and with every processor: they end once their windows show.
wine "$bin/report_driver.exe" end 'Quillmoor — Benchmark' 60 >/dev/null 2>&1 || fail "the benchmark child did not end"
drive tab 4
drive click 1504
for _ in $(seq 100); do [ "$(log_text | grep -cF "main: args '/benchmark'")" -ge 2 ] && break; sleep 0.2; done
[ "$(log_text | grep -cF "main: args '/benchmark'")" -ge 2 ] && pass "Run benchmark… starts /benchmark" ||
    fail "no /benchmark child from Run benchmark…"
wine "$bin/report_driver.exe" end 'Quillmoor — Benchmark' 60 >/dev/null 2>&1 || fail "the second benchmark child did not end"
drive tab 5
drive click 1606
wait_log "main: args '/diagnostics'" && pass "Diagnostics… starts /diagnostics" || fail "no /diagnostics child"
wine "$bin/report_driver.exe" end 'Quillmoor — Diagnostics' 60 >/dev/null 2>&1 || fail "the diagnostics child did not end"
[ "$(drive state 1001)" = "$state_before" ] && pass "Benchmark…, Run benchmark… and Diagnostics… are no edit" ||
    fail "Benchmark…, Run benchmark… or Diagnostics… changed Apply: $state_before, then $(drive state 1001)"
for class in QuillmoorSaver QuillmoorWatch; do
    for _ in $(seq 50); do
        probe post "$class" 0x10 0 0
        [ "$(probe count "$class")" = 0 ] && break
        sleep 0.2
    done
done
cancel "Cancel after the children"

# --- Bad input --------------------------------------------------------------
reg_replace "$main_key" Bees=150
open_dialog
drive settext 1200 1234567890123456789012345678901234567890
drive settext 1210 -5
drive settext 1301 150
drive settext 1214 4294967296
drive settext 1202 12abc
drive click 1001
box=$(answer_box 1)
[ "$(printf '%s\n' "$box" | grep -c '^• ')" -eq 3 ] && pass "three adjustments reported" || fail "adjustments: $box"
check "the bees are corrected" 1200 text 1000000
check "the border is corrected" 1210 text 0
check "the saturation is corrected" 1301 text 100
check_value "the corrected bees are saved" "$main_key" Bees 0xf4240
[ "$(value "$main_key" Border)" = 0x0 ] && [ "$(value "$main_key" Seed)" = 0xffffffff ] &&
    [ "$(value "$main_key" BeeAcceleration)" = 0xc ] && pass "seed 4294967296 saturates, 12abc reads 12" ||
    fail "border $(value "$main_key" Border), seed $(value "$main_key" Seed), acceleration $(value "$main_key" BeeAcceleration)"
drive settext 1200 2000000
drive keydown 1200 0x26
check "text beyond the range, then an arrow key: clamped" 1200 text 1000000
drive settext 1200 ""
drive click 1001
check "Apply with an empty bees edit" 1001 enabled 0
[ "$(value "$main_key" Bees)" = 0xf4240 ] && pass "an empty bees edit keeps the bees" || fail "empty edit saved $(value "$main_key" Bees)"
cancel "Cancel after bad input"

# --- Registry failures, a child that cannot start ----------------------------
saving_failed="The settings could not be saved to the registry."
reg_replace "$main_key" Bees=150
drive readonly 'Software\Quillmoor' || fail "could not make the main key read-only"
open_dialog
drive settext 1200 222
drive click 1
[ "$(answer_box 1)" = "$saving_failed" ] && pass "read-only key: the error box on OK" || fail "read-only key: no error box"
check "the dialog and Apply stay after a failed OK" 1001 enabled 1
drive click 1001
[ "$(answer_box 1)" = "$saving_failed" ] && pass "read-only key: the error box on Apply" || fail "read-only key: no box on Apply"
check "Apply stays enabled" 1001 enabled 1
[ "$(value "$main_key" Bees)" = 0x96 ] && pass "the read-only key is unchanged" || fail "the read-only key changed"
cancel "Cancel with a read-only key"
drive delete 'Software\Quillmoor' || fail "could not delete the read-only key"

drive volatile 'Software\Quillmoor' || fail "could not make a volatile main key"
open_dialog
drive click 1003
[ "$(answer_box 1)" = "$saving_failed" ] && pass "unwritable pending key: the error box" || fail "unwritable pending key: no box"
cancel "Cancel with a volatile key"
log_has "main: args '/s /pending'" && fail "a child started without its pending key" || pass "no child without a pending key"
key_exists "$pending_key" && fail "a half-written pending key was left" || pass "no pending key left"
drive delete 'Software\Quillmoor' || fail "could not delete the volatile key"

reg_replace "$main_key" Bees=150
drive lockchild 'Software\Quillmoor' || fail "could not lock a subkey"
open_dialog
drive tab 5
drive click 1604
answer_box 6 >/dev/null
[ "$(answer_box 1)" = "The saved settings could not be deleted from the registry." ] &&
    pass "undeletable key: the error box" || fail "undeletable key: no error box"
check "a failed reset keeps the settings shown" 1200 text 150
cancel "Cancel with an undeletable key"

# The copy a child would start from has moved away.
cp "$SCR" "$work/Moved.scr"
rm -f "$logfile"
QUILLMOOR_LOG=1 timeout 120 wine "$work/Moved.scr" /c >/dev/null 2>&1 &
dialog_pid=$!
drive find 30 || fail "moved copy: no dialog"
mv "$work/Moved.scr" "$work/Gone.scr"
drive click 1005
wait_log "launchSelf(/benchmark) failed" && pass "a child that cannot start is logged" ||
    fail "no log line for the failed child"
check "the dialog goes on" 1001 enabled 0
cancel "Cancel after a failed child"
finish

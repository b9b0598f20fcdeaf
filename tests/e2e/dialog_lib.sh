# The settings dialog's end-to-end helpers: the driver, checks of controls and
# registry values, starting and closing the dialog. Source after lib.sh, with
# $bin the folder of the program and its test helpers.
main_key='HKCU\Software\Quillmoor'
pending_key='HKCU\Software\Quillmoor\Pending'
logfile="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local/Quillmoor/diagnostic.log"
log_text() { { tr -d '\r' <"$logfile"; } 2>/dev/null; }
# drive ARGS...: the driver's output without carriage returns, and its exit code.
# A driver that has not ended within a minute is ended and started once more:
# one that hung once on a loaded machine took its whole suite to the time-out,
# with no word of what it was doing.
drive() {
    local out rc
    out=$(timeout 60 wine "$bin/dialog_driver.exe" "$@" 2>/dev/null); rc=$?
    [ $rc -eq 124 ] && { out=$(timeout 60 wine "$bin/dialog_driver.exe" "$@" 2>/dev/null); rc=$?; }
    out=${out//$'\r'/}
    [ -n "$out" ] && printf '%s\n' "$out"
    return $rc
}
# check WHAT ID FIELD VALUE: the control's field reaches the value within 10 s.
# A driver that printed nothing did not get to look (Wine has failed to start a
# program on a loaded machine): it is asked again.
check() {
    local what="$1" got rc _
    shift
    for _ in 1 2 3; do
        got=$(drive expect "$@"); rc=$?
        [ $rc -eq 0 ] || [ -n "$got" ] && break
    done
    [ $rc -eq 0 ] && pass "$what" || fail "$what: $2 of $1 is '$got', expected '$3'"
}
# value KEY NAME: the value as reg prints it (0x96 for a number), empty when missing.
# reg prints a message for a missing key or value; nothing at all means it did
# not run (Wine on a loaded machine), and it is asked again.
value() {
    local out _
    for _ in 1 2 3 4 5; do
        out=$(wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r')
        [ -n "$out" ] && break
        sleep 0.2
    done
    awk -v n="$2" '$1 == n { print $3 }' <<<"$out"
}
key_exists() { wine reg query "$1" >/dev/null 2>&1; }
# check_value WHAT KEY NAME VALUE: polled, as a save follows a posted click.
check_value() {
    local got _
    for _ in $(seq 50); do got=$(value "$2" "$3"); [ "$got" = "$4" ] && break; sleep 0.2; done
    [ "$got" = "$4" ] && pass "$1" || fail "$1: $3 is '$got', expected '$4'"
}
log_has() { log_text | grep -qF -- "$1"; }
wait_log() {  # TEXT: up to 20 s
    local _
    for _ in $(seq 100); do log_has "$1" && return 0; sleep 0.2; done
    return 1
}

# open_dialog [ARGS...]: starts /c (or the given switches) with the log on and
# waits for the dialog; sets dialog_pid.
open_dialog() {
    rm -f "$logfile"
    QUILLMOOR_LOG=1 timeout 120 wine "$SCR" "${@:-/c}" >/dev/null 2>&1 &
    dialog_pid=$!
    drive find 60 || fail "${*:-/c}: no dialog"
    # The X window can get its name a moment after the dialog shows.
    local _
    for _ in $(seq 300); do
        xwin=$(xdotool search --name '^Quillmoor Settings$' 2>/dev/null | head -1)
        [ -n "$xwin" ] && return 0
        sleep 0.1
    done
    fail "${*:-/c}: no X window named \"Quillmoor Settings\""
}
# closed_with WHAT: the dialog process ends with exit code 0 within 30 s (its
# preview's render thread alone may take 5 s to stop on a busy machine).
closed_with() {
    local rc _
    for _ in $(seq 300); do kill -0 "$dialog_pid" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$dialog_pid" 2>/dev/null; then
        fail "$1: still running"
        kill "$dialog_pid" 2>/dev/null
    fi
    wait "$dialog_pid"; rc=$?
    [ "$rc" -eq 0 ] && pass "$1: exit 0" || fail "$1: exit $rc"
}
cancel() { drive click 2; closed_with "$1"; }
# answer_box BUTTON: prints the text of the box once it shows, then presses the button.
answer_box() { drive box 30 && drive answer "$1"; }
# press KEYS...: to the dialog.
press() { send_keys "$xwin" "$@"; }

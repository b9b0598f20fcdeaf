#!/usr/bin/env bash
# The environment switch turns the log on before any settings are read; the
# entry point's first two lines carry the command line and the mode.
. "$(dirname "$0")/lib.sh"
qm_display_up
qm_prefix_up

folders() { compgen -G "$WINEPREFIX/drive_c/users/*/AppData/Local/Quillmoor" || true; }
# %5lu: the thread id right-aligned in at least five places.
thread='( {4}[0-9]| {3}[0-9]{2}| {2}[0-9]{3}| [0-9]{4}|[0-9]{5,})'
prefix="[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3} \[${thread}\] "

for value in 0 12345678 2; do
    QUILLMOOR_LOG=$value timeout 60 wine "$SCR" /a >/dev/null 2>&1; rc=$?
    [ "$rc" -eq 0 ] || fail "QUILLMOOR_LOG=$value /a: exit $rc"
    [ -z "$(folders)" ] && pass "QUILLMOOR_LOG=$value: no log and no folder" ||
        fail "QUILLMOOR_LOG=$value: created $(folders)"
done

QUILLMOOR_LOG=1 timeout 60 wine "$SCR" /a >/dev/null 2>&1; rc=$?
[ "$rc" -eq 0 ] && pass "QUILLMOOR_LOG=1 /a: exit 0" || fail "QUILLMOOR_LOG=1 /a: exit $rc"
log="$(folders)/diagnostic.log"
if [ -f "$log" ]; then
    pass "log written to %LOCALAPPDATA%\\Quillmoor\\diagnostic.log"
    [ "$(head -c 3 "$log" | od -An -tx1 | tr -d ' ')" != efbbbf ] && pass "no byte-order mark" || fail "byte-order mark"
    first=$(sed -n 1p "$log")
    second=$(sed -n 2p "$log")
    [[ "$first" =~ ^${prefix}"main: args '/a'"$'\r'$ ]] && pass "first line: $first" || fail "first line: $first"
    [[ "$second" =~ ^${prefix}"main: mode 7"$'\r'$ ]] && pass "second line: $second" || fail "second line: $second"
else
    fail "no log file in $WINEPREFIX/drive_c/users/*/AppData/Local/Quillmoor"
fi
finish

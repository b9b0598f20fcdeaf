#!/usr/bin/env bash
# Files that cannot be written name their path and the system's reason: one
# line on standard error and, with logging on, the same line in the log. The
# exit code stays 2, and with no standard error at all nothing breaks.
. "$(dirname "$0")/lib.sh"
qm_display_up
qm_prefix_up

work=$(mktemp -d)
trap 'rm -rf "$work"; e2e_cleanup' EXIT
cd "$work" || exit 1
mkdir folder.png folder.gif
log="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local/Quillmoor/diagnostic.log"

# expect_reason NAME CODE LINE-START ARGS...: exit 2, standard error holds one
# line: LINE-START, a non-empty system text and "(CODE)"; the log ends with it.
expect_reason() {
    local name="$1" code="$2" start="$3" rc lines logged; shift 3
    rm -f "$log" err.txt
    QUILLMOOR_LOG=1 timeout 120 wine "$SCR" "$@" >/dev/null 2>err.txt; rc=$?
    lines=$(tr -d '\r' <err.txt)
    logged=$(tr -d '\r' 2>/dev/null <"$log" | sed 's/^[0-9-]* [0-9:.]* \[ *[0-9]*\] //' | tail -1)
    if [ "$rc" -eq 2 ] && [ "$(wc -l <err.txt)" -eq 1 ] && [[ $lines == "$start"?*" ($code)" ]]; then
        pass "$name: exit 2, '$lines'"
    else
        fail "$name: exit $rc, standard error '$lines'"
    fi
    [ "$logged" = "$lines" ] && pass "$name: the same line in the log" || fail "$name: the log ends '$logged'"
}

expect_reason "PNG in a missing folder" 3 "capture: could not write nodir/x.png: " /capture:nodir/x.png /ticks:5
expect_reason "GIF in a missing folder" 3 "capture: could not write nodir/x.gif: " /capture:nodir/x.gif /ticks:5
expect_reason "PNG over a folder" 5 "capture: could not write folder.png: " /capture:folder.png /ticks:5
expect_reason "GIF over a folder" 5 "capture: could not write folder.gif: " /capture:folder.gif /ticks:5
expect_reason "diagnostics in a missing folder" 3 "report: could not write nodir/d.md: " /diagnostics /out:nodir/d.md
[ ! -e nodir ] && pass "nothing was created" || fail "nodir exists"

# No standard error and no console to attach to, as when started from Explorer.
timeout 120 wine "$SCR" /capture:nodir/x.png /ticks:5 >/dev/null 2>&-; rc=$?
[ "$rc" -eq 2 ] && pass "without standard error: exit 2" || fail "without standard error: exit $rc"
finish

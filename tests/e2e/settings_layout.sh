#!/usr/bin/env bash
# The settings dialog's six pages at 96 and 144 DPI: every control inside its
# page, none overlapping another, no label cut off, and a screenshot of each
# page (in the screenshots folder next to the program) to look at.
. "$(dirname "$0")/lib.sh"
bin=$(dirname "$SCR")
qm_display_up 1280x900
qm_prefix_up
work=$(mktemp -d)
shots="$bin/screenshots"
mkdir -p "$shots"
trap 'rm -rf "$work"; e2e_cleanup' EXIT
. "$here/dialog_lib.sh"

# steady_screenshot FILE: a page paints after it shows; two equal pictures in a row.
steady_screenshot() {
    local _
    import -window root "$1"
    for _ in $(seq 20); do
        import -window root "$work/again.png"
        [ "$(compare -metric AE "$1" "$work/again.png" null: 2>&1)" = 0 ] && return 0
        mv "$work/again.png" "$1"
    done
}

for dpi in 96 144; do
    qm_retry wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
    open_dialog
    faults=$(drive layout)
    [ -z "$faults" ] && pass "$dpi DPI: every control inside its page, none overlapping, no label cut off" ||
        fail "$dpi DPI layout: $faults"
    for page in 0 1 2 3 4 5; do
        drive tab "$page"
        check "$dpi DPI: page $page shown" $((1100 + page * 100)) visible 1
        steady_screenshot "$shots/settings-$dpi-page$page.png"
    done
    cancel "$dpi DPI: Cancel"
done
finish

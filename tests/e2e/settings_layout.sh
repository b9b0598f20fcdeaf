#!/usr/bin/env bash
# The settings dialog's six pages and its own controls at 96 and 144 DPI: every
# control inside its page or the dialog, none overlapping another, no label cut
# off, the dialog on the screen, the preview picture 4:3, and a screenshot of each
# page (in the screenshots folder next to the program) to look at.
. "$(dirname "$0")/lib.sh"
bin=$(dirname "$SCR")
# With the preview pane the dialog is 1384 pixels wide at 144 DPI: the screen of
# a common 150 % laptop.
qm_display_up 1920x1080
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

# The preview pane ticks once a second, so that a page can hold still for a screenshot.
reg_replace "$main_key" TickRateHz=1
for dpi in 96 144; do
    qm_retry wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
    open_dialog
    faults=$(drive layout)
    [ -z "$faults" ] && pass "$dpi DPI: every control inside its page or the dialog, none overlapping, no label cut off" ||
        fail "$dpi DPI layout: $faults"
    read -r _ _ pane_w pane_h <<<"$(drive rect 1008)"
    [ -n "${pane_h:-}" ] && [ $((pane_w * 3 / 4)) -eq "$pane_h" ] && pass "$dpi DPI: the preview picture is ${pane_w}x$pane_h, 4:3" ||
        fail "$dpi DPI: the preview picture is '${pane_w:-?}x${pane_h:-?}'"
    for page in 0 1 2 3 4 5; do
        drive tab "$page"
        check "$dpi DPI: page $page shown" $((1100 + page * 100)) visible 1
        steady_screenshot "$shots/settings-$dpi-page$page.png"
    done
    cancel "$dpi DPI: Cancel"
done
finish

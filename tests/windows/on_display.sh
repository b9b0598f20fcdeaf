#!/usr/bin/env bash
# Runs a Windows program under Wine in its own prefix on its own virtual
# display, where Wine manages no windows (hiding a screen-sized window then
# takes milliseconds instead of 2 s). Usage: on_display.sh PROGRAM ARGS...
. "$(dirname "$0")/../../tools/wine-prefix.sh"
trap 'qm_prefix_down; qm_display_down' EXIT
qm_display_up 1920x1080 || exit 1
qm_prefix_up || exit 1
wine "$@"

#!/usr/bin/env bash
# The picture of the installer's Welcome and Finish pages, 164 x 314 pixels:
# a /capture of the swarm by the built saver, run under Wine in a throwaway
# prefix. A capture depends only on the settings (the defaults, in a fresh
# prefix), the seed and the ticks, so one program gives the same bytes.
#   make_picture.sh SCR OUT.bmp
set -u
[ $# -eq 2 ] || { echo "usage: make_picture.sh SCR OUT.bmp" >&2; exit 2; }
command -v convert >/dev/null || { echo "convert is missing: install the Debian package imagemagick" >&2; exit 1; }
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../tools/wine-prefix.sh"
scr=$(realpath "$1")
out=$(realpath -m "$2")

# Headless: nothing of it may show on the display of whoever builds.
unset DISPLAY
trap qm_prefix_down EXIT
qm_prefix_up || { echo "make_picture.sh: no Wine prefix (wineboot failed)" >&2; exit 1; }
wine "$scr" '/capture:C:\picture.png' /ticks:150 /size:164x314 </dev/null >/dev/null 2>&1 ||
    { echo "make_picture.sh: the capture failed (exit code $?)" >&2; exit 1; }
mkdir -p "$(dirname "$out")"
# BMP3 is the plain Windows bitmap that NSIS reads: 24 bits, no colour-space block.
convert "$WINEPREFIX/drive_c/picture.png" -alpha off -type TrueColor "BMP3:$out"

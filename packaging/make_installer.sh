#!/usr/bin/env bash
# Builds the installer with makensis: make_installer.sh VERSION SCR PICTURE.bmp OUT.exe
# (the picture of the Welcome and Finish pages comes from make_picture.sh).
# The installer holds no time stamp: the same inputs give the same bytes.
set -eu
[ $# -eq 4 ] || { echo "usage: make_installer.sh VERSION SCR PICTURE.bmp OUT.exe" >&2; exit 2; }
command -v makensis >/dev/null || { echo "makensis is missing: install the Debian package nsis" >&2; exit 1; }
here=$(cd "$(dirname "$0")" && pwd)
scr=$(realpath "$2")
picture=$(realpath "$3")
out=$(realpath -m "$4")
mkdir -p "$(dirname "$out")"
# makensis reads the script's relative paths from the script's folder.
makensis -V2 -WX -INPUTCHARSET UTF8 "-DVERSION=$1" "-DSCR=$scr" "-DPICTURE=$picture" "-DOUTFILE=$out" \
    "$here/quillmoor.nsi" </dev/null

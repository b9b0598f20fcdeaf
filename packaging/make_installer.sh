#!/usr/bin/env bash
# Builds the installer with makensis: make_installer.sh VERSION SCR OUT.exe
# The installer holds no time stamp: the same inputs give the same bytes.
set -eu
[ $# -eq 3 ] || { echo "usage: make_installer.sh VERSION SCR OUT.exe" >&2; exit 2; }
command -v makensis >/dev/null || { echo "makensis is missing: install the Debian package nsis" >&2; exit 1; }
here=$(cd "$(dirname "$0")" && pwd)
scr=$(realpath "$2")
out=$(realpath -m "$3")
mkdir -p "$(dirname "$out")"
# makensis reads the script's relative paths from the script's folder.
makensis -V2 -WX -INPUTCHARSET UTF8 "-DVERSION=$1" "-DSCR=$scr" "-DOUTFILE=$out" "$here/quillmoor.nsi" </dev/null

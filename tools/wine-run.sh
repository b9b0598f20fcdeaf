#!/bin/sh
# Runs a Windows program under Wine in the prefix the caller chose.
: "${WINEPREFIX:?export WINEPREFIX (an absolute path) before running Windows programs}"
export WINEPREFIX WINEARCH=win64 WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d;winemenubuilder.exe=d"
exec wine "$@"

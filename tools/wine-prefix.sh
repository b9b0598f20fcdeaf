# Shell functions for throwaway Wine prefixes and virtual displays; source it.
# A template prefix is made once per test run; every suite or test copies it.

export WINEARCH=win64 WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d;winemenubuilder.exe=d"

qm_wine_root="${TMPDIR:-/tmp}/quillmoor-wine"

# qm_retry COMMAND...: up to five tries; a single `wine reg` call has been
# seen to fail now and then on a loaded machine.
qm_retry() {
    local _
    for _ in 1 2 3 4 5; do "$@" && return 0; sleep 0.3; done
    return 1
}

# qm_make_template DIR: a fresh prefix whose user folders stay inside it.
qm_make_template() {
    local t="$1" u d l
    mkdir -p "$(dirname "$t")"
    rm -rf "$t"
    ( unset DISPLAY; WINEPREFIX="$t" wineboot -i ) >/dev/null 2>&1 || return 1
    WINEPREFIX="$t" wineserver -w
    u=$(id -un)
    for d in Desktop Documents Downloads Music Pictures Videos; do
        l="$t/drive_c/users/$u/$d"
        if [ -L "$l" ]; then rm "$l" && mkdir "$l"; fi
    done
    # Unmanaged windows: with no window manager, hiding or destroying a
    # screen-sized managed window blocks for about 2 s.
    WINEPREFIX="$t" qm_retry wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1 &&
        # The dialogs' font and the reports' fixed-pitch font are not part of
        # Wine: one known stand-in each, so that every run lays text out alike.
        WINEPREFIX="$t" qm_retry wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'Segoe UI' /t REG_SZ \
            /d 'DejaVu Sans' /f >/dev/null 2>&1 &&
        WINEPREFIX="$t" qm_retry wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v Consolas /t REG_SZ \
            /d 'DejaVu Sans Mono' /f >/dev/null 2>&1 &&
        WINEPREFIX="$t" wineserver -w
}

# qm_prefix_up: exports WINEPREFIX as a copy of QM_WINE_TEMPLATE (made when
# missing) with its own running server.
qm_prefix_up() {
    mkdir -p "$qm_wine_root"
    if [ -z "${QM_WINE_TEMPLATE:-}" ] || [ ! -d "$QM_WINE_TEMPLATE/drive_c" ]; then
        export QM_WINE_TEMPLATE="$qm_wine_root/template.$$"
        qm_make_template "$QM_WINE_TEMPLATE" || { echo "wineboot failed" >&2; return 1; }
        qm_own_template=1
    fi
    WINEPREFIX=$(mktemp -d "$qm_wine_root/prefix.XXXXXX")
    export WINEPREFIX
    cp -a "$QM_WINE_TEMPLATE/." "$WINEPREFIX/"
    # A persistent server and the services first: otherwise the first program
    # keeps a pipe open and every start is slow.
    wineserver -p </dev/null >/dev/null 2>&1
    wineboot </dev/null >/dev/null 2>&1
}

qm_prefix_down() {
    [ -n "${WINEPREFIX:-}" ] || return 0
    wineserver -k >/dev/null 2>&1
    wineserver -w >/dev/null 2>&1
    rm -rf "$WINEPREFIX"
    if [ -n "${qm_own_template:-}" ]; then rm -rf "$QM_WINE_TEMPLATE"; fi
}

# qm_display_up [WxH]: starts a private Xvfb and exports DISPLAY.
qm_display_up() {
    local size="${1:-1920x1080}" fdfile
    fdfile=$(mktemp)
    Xvfb -displayfd 3 -screen 0 "${size}x24" -noreset -nolisten tcp 3>"$fdfile" >/dev/null 2>&1 &
    qm_xvfb_pid=$!
    for _ in $(seq 100); do [ -s "$fdfile" ] && break; sleep 0.05; done
    export DISPLAY=":$(head -1 "$fdfile")"
    rm -f "$fdfile"
    for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && return 0; sleep 0.05; done
    echo "Xvfb did not start" >&2
    return 1
}

# qm_two_monitors [PRIMARY SECOND]: after qm_display_up and qm_prefix_up,
# splits the screen into two monitors given as WxH+X+Y, by default a
# 1920x1080 primary and a 1280x1024 one to its right (qm_display_up 3200x1080).
# Wine reads monitors when its server starts, so the prefix is restarted.
qm_two_monitors() {
    local primary="${1:-1920x1080+0+0}" second="${2:-1280x1024+1920+0}"
    xrandr --setmonitor Q1 "$(qm_xrandr_geometry "$primary")" screen >/dev/null &&
        xrandr --setmonitor Q2 "$(qm_xrandr_geometry "$second")" none >/dev/null || return 1
    qm_retry wine reg add 'HKCU\Software\Wine\X11 Driver' /v UseXRandR /t REG_SZ /d N /f >/dev/null 2>&1 || return 1
    wineserver -k >/dev/null 2>&1
    wineserver -w >/dev/null 2>&1
    wineserver -p </dev/null >/dev/null 2>&1
    wineboot </dev/null >/dev/null 2>&1
}

# WxH+X+Y as xrandr's monitor geometry, with the millimetres of 96 DPI.
qm_xrandr_geometry() {
    local w h rest
    w=${1%%x*} rest=${1#*x}
    h=${rest%%+*} rest=${rest#*+}
    echo "$w/$(((w * 254 + 480) / 960))x$h/$(((h * 254 + 480) / 960))+$rest"
}

qm_display_down() {
    if [ -n "${qm_xvfb_pid:-}" ]; then
        kill "$qm_xvfb_pid" 2>/dev/null
        wait "$qm_xvfb_pid" 2>/dev/null
        # The number is free again: another program's new server may take it,
        # and what runs here next must not draw on that one.
        unset DISPLAY
    fi
    qm_xvfb_pid=
}

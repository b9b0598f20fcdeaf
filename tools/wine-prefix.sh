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

# qm_display_up [WxH]: starts a private Xvfb and exports DISPLAY. The server
# chooses a free display number itself (-displayfd), so servers started at the
# same time never race for one. On a loaded machine a start can take seconds:
# it is waited for up to a minute, and not at all once the server has exited.
qm_display_up() {
    local size="${1:-1920x1080}" dir number _
    dir=$(mktemp -d -t quillmoor-xvfb.XXXXXX)
    Xvfb -displayfd 3 -screen 0 "${size}x24" -noreset -nolisten tcp 3>"$dir/number" >/dev/null 2>"$dir/log" &
    qm_xvfb_pid=$!
    # The number, with its newline, is written once the server takes connections.
    for _ in $(seq 1200); do
        grep -qx '[0-9][0-9]*' "$dir/number" 2>/dev/null && break
        kill -0 "$qm_xvfb_pid" 2>/dev/null || break
        sleep 0.05
    done
    number=$(head -1 "$dir/number")
    if ! [[ $number =~ ^[0-9]+$ ]]; then
        if kill -0 "$qm_xvfb_pid" 2>/dev/null; then
            echo "Xvfb did not start: no display number after a minute" >&2
        else
            echo "Xvfb did not start: it exited ($(tail -2 "$dir/log" | xargs))" >&2
        fi
        rm -rf "$dir"
        qm_display_down
        return 1
    fi
    rm -rf "$dir"
    export DISPLAY=":$number"
    for _ in $(seq 200); do xdpyinfo >/dev/null 2>&1 && return 0; sleep 0.05; done
    echo "Xvfb on $DISPLAY does not answer" >&2
    qm_display_down
    return 1
}

# qm_two_monitors [PRIMARY SECOND]: after qm_display_up and qm_prefix_up,
# splits the screen into two monitors given as WxH+X+Y, by default a
# 1920x1080 primary and a 1280x1024 one to its right (qm_display_up 3200x1080).
# Wine reads monitors when its server starts, so the prefix is restarted.
qm_two_monitors() {
    local primary="${1:-1920x1080+0+0}" second="${2:-1280x1024+1920+0}"
    qm_retry xrandr --setmonitor Q1 "$(qm_xrandr_geometry "$primary")" screen >/dev/null ||
        { echo "qm_two_monitors: xrandr could not make monitor $primary" >&2; return 1; }
    qm_retry xrandr --setmonitor Q2 "$(qm_xrandr_geometry "$second")" none >/dev/null ||
        { echo "qm_two_monitors: xrandr could not make monitor $second" >&2; return 1; }
    qm_retry wine reg add 'HKCU\Software\Wine\X11 Driver' /v UseXRandR /t REG_SZ /d N /f >/dev/null 2>&1 ||
        { echo "qm_two_monitors: wine reg could not turn XRandR off" >&2; return 1; }
    wineserver -k >/dev/null 2>&1
    wineserver -w >/dev/null 2>&1
    wineserver -p </dev/null >/dev/null 2>&1
    qm_retry wineboot </dev/null >/dev/null 2>&1 ||
        { echo "qm_two_monitors: wineboot failed after the server's restart" >&2; return 1; }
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

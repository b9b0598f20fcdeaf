# Common set-up of the end-to-end tests: a private prefix and display, torn
# down on exit, and small assertion helpers. Source it with the program path as $1.
set -u
SCR="$1"
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/../../tools/wine-prefix.sh"

# Without a display or a prefix nothing below can pass: the script stops with
# the reason instead of failing every check in a confusing way.
eval "qm_display_up_once() $(declare -f qm_display_up | tail -n +2)"
eval "qm_prefix_up_once() $(declare -f qm_prefix_up | tail -n +2)"
qm_display_up() { qm_display_up_once "$@" || { echo "FAIL: Xvfb did not start; nothing was tested"; exit 1; }; }
qm_prefix_up() { qm_prefix_up_once "$@" || { echo "FAIL: no Wine prefix (wineboot failed); nothing was tested"; exit 1; }; }

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }
# winpath PATH: the Windows name of a Unix path on Wine's Z: drive. Worked out
# here rather than by winepath, which under load once printed start.exe's
# error text in place of the path.
winpath() { local p; p=$(realpath -ms -- "$1"); echo "Z:${p//\//\\}"; }
finish() { [ "$failures" -eq 0 ] && echo "all passed" || echo "$failures failed"; exit $((failures > 0)); }

e2e_cleanup() { qm_prefix_down; qm_display_down; }
trap e2e_cleanup EXIT

# send_keys WINDOW KEYS...: the keys as sent events to the X window once the X
# focus is on it (within 20 s). Sent events leave the server's key map alone:
# when the focus arrives after a Ctrl or Shift press, Wine takes the modifier
# as released by the key map that comes with the focus, and the next key
# comes without it. When a key closes the window, xdotool can fail before its
# key-up and leave the key down for the next program; the key-ups follow in any case.
send_keys() {
    local window="$1" focus _; shift
    for _ in $(seq 200); do
        focus=$(xdotool getwindowfocus 2>/dev/null)
        [ -n "$window" ] && [ "$focus" = "$window" ] && break
        sleep 0.1
    done
    [ "$focus" = "$window" ] || fail "keys $*: the X focus is on window '$focus', not on '$window'"
    xdotool key --window "$window" "$@" >/dev/null 2>&1
    xdotool keyup ${*//+/ } >/dev/null 2>&1
}

# window_of PID TITLE: the first X window whose title matches the pattern
# TITLE, once it shows while program PID runs (up to 60 s); nothing if none.
# Polled rather than --sync: a search fails outright when a window it lists
# goes away meanwhile, as a previous program's windows may.
window_of() {
    local window _
    for _ in $(seq 300); do
        window=$(xdotool search --name "$2" 2>/dev/null | head -1)
        [ -n "$window" ] && { echo "$window"; return; }
        kill -0 "$1" 2>/dev/null || return
        sleep 0.2
    done
}

# dismiss_box PID: the message box of program PID (titled "Quillmoor") closed
# with Return; false when no box shows. Nothing gives the box the focus
# without a window manager, and on a busy machine focusing can take longer
# than one try: tried again until the program ends (up to 40 s).
dismiss_box() {
    local pid="$1" box _ _t
    box=$(window_of "$pid" '^Quillmoor$')
    [ -n "$box" ] || return 1
    for _ in $(seq 20); do
        kill -0 "$pid" 2>/dev/null || break
        timeout 10 xdotool windowfocus --sync "$box" key Return >/dev/null 2>&1
        for _t in $(seq 20); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    done
}

# saver_focused: waits up to 30 s for a saver window to hold the X focus, where
# the keys a test sends go; one sent before would be lost.
saver_focused() {
    local _
    for _ in $(seq 300); do
        [ "$(xdotool getwindowfocus getwindowname 2>/dev/null)" = Quillmoor ] && return 0
        sleep 0.1
    done
    echo "note: no saver window took the focus"
}

# probe ARGS...: the answer of the window probe built next to the program
# (rect, title, count; post answers with its exit code). One that printed
# nothing did not get to look (Wine has failed to start a program on a loaded
# machine): it is asked again.
probe_exe="$(dirname "$SCR")/window_probe.exe"
probe() {
    local out _
    [ "$1" = post ] && { wine "$probe_exe" "$@" >/dev/null 2>&1; return; }
    for _ in 1 2 3; do
        out=$(wine "$probe_exe" "$@" 2>/dev/null | tr -d '\r')
        [ -n "$out" ] && { printf '%s\n' "$out"; return 0; }
        sleep 0.2
    done
    return 1
}

# reg_replace KEY [NAME=VALUE...]: KEY (with its subkeys) holds exactly these
# values afterwards; no values: no key. reg_set KEY NAME=VALUE...: these values
# set, the others kept. Numbers are written as REG_DWORD, other text (and a
# value written sz:TEXT, such as sz:0) as REG_SZ.
# One import, read back: single `wine reg` calls have failed now and then on a
# loaded machine, so a mismatch is retried before it fails the test.
reg_replace() { reg_write replace "$@"; }
reg_set() { reg_write set "$@"; }
reg_write() {
    local mode="$1" key="$2" file want="" got pair name value _; shift 2
    local full="HKEY_CURRENT_USER${key#HKCU}"
    file=$(mktemp "${TMPDIR:-/tmp}/quillmoor-XXXXXX.reg")
    {
        printf 'Windows Registry Editor Version 5.00\r\n'
        [ "$mode" = replace ] && printf '\r\n[-%s]\r\n' "$full"
        [ $# -gt 0 ] && printf '\r\n[%s]\r\n' "$full"
        for pair in "$@"; do
            name=${pair%%=*} value=${pair#*=}
            if [[ $value =~ ^(0x[0-9A-Fa-f]+|[0-9]+)$ ]]; then
                printf '"%s"=dword:%08x\r\n' "$name" $((value))
                want+="$name REG_DWORD $(printf '0x%x' $((value)))"$'\n'
            else
                value=${value#sz:}
                printf '"%s"="%s"\r\n' "$name" "${value//\\/\\\\}"
                want+="$name REG_SZ $value"$'\n'
            fi
        done
    } >"$file"
    want=$(sort <<<"$want" | sed '/^$/d')
    for _ in 1 2 3 4 5; do
        wine regedit /s "Z:${file//\//\\}" >/dev/null 2>&1
        got=$(wine reg query "$key" 2>/dev/null | tr -d '\r' | awk '$2 ~ /^REG_/ { $1 = $1; print }' | sort)
        [ "$mode" = set ] && got=$(grep -Fx -f <(echo "$want") <<<"$got")
        [ "$got" = "$want" ] && { rm -f "$file"; return 0; }
        sleep 0.3
    done
    rm -f "$file"
    fail "$key: wanted [${want//$'\n'/, }], holds [${got//$'\n'/, }]"
    return 1
}

#!/usr/bin/env bash
# /diagnostics: the report file and its rows against what the prefix holds,
# output paths that cannot be written, and the report window with Copy,
# Save… and Esc at 96 and 144 DPI, on two monitors.
. "$(dirname "$0")/lib.sh"
bin=$(dirname "$SCR")
qm_display_up 3200x1080
qm_prefix_up
qm_two_monitors || fail "the two monitors could not be set up"
work=$(mktemp -d)
# Screenshots go here when asked for, to be looked at.
shots="${QM_SCREENSHOTS:-$work}"
mkdir -p "$shots"
trap 'rm -rf "$work"; e2e_cleanup' EXIT

caption='Quillmoor — Diagnostics'
main_key='HKCU\Software\Quillmoor'
desktop='HKCU\Control Panel\Desktop'
driver() { wine "$bin/report_driver.exe" "$@" 2>/dev/null; }
desktop_value() {  # NAME TYPE DATA
    qm_retry wine reg add "$desktop" /v "$1" /t "$2" /d "$3" /f >/dev/null 2>&1 || fail "could not set $1"
}

# diagnose FILE: /diagnostics /out:FILE; sets rc, and seen to 1 when a
# window of the program appeared meanwhile. On a heavily loaded machine the
# first run after the monitors were set up was once killed from outside
# (137) after it had written its file; such a run is tried once more.
diagnose() {
    local pid attempt
    for attempt in 1 2; do
        timeout 60 wine "$SCR" /diagnostics "/out:$1" >/dev/null 2>&1 &
        pid=$!
        seen=0
        while kill -0 "$pid" 2>/dev/null; do
            [ -n "$(xdotool search --name '^Quillmoor' 2>/dev/null)" ] && seen=1
            sleep 0.05
        done
        wait "$pid"
        rc=$?
        [ "$rc" -ne 137 ] && return
        echo "note: /diagnostics /out: was killed (attempt $attempt)"
    done
}
# section FILE HEADING: the rows between the heading's blank line and the next blank line.
section() { awk -v h="$2" 'found == 1 && $0 == "" { exit } found == 1 { print } $0 == h { getline; found = 1 }' "$1"; }
# The bee counts the monitor rows should show for BEES at proportional
# density: the logical area against the historical 1152 x 900.
proportional_bees() {
    sed -n 's/.* logical \([0-9]*\)×\([0-9]*\) at .*/\1 \2/p' "$1" |
        awk -v b="$2" '{ n = $1 * $2 * b / (1152 * 900); r = int(n + 0.5); print (r < 1 ? 1 : r) " bees" }'
}

# --- the file, on a fresh prefix with settings planted in both keys
reg_replace "$main_key" Bees=250 Density=1 RandomSeed=0 Seed=7
reg_replace "$main_key\\Pending" Bees=777 Density=0
out="$work/diag.md"
start=$(date +%s%N)
diagnose "$(winpath "$out")"
echo "note: /diagnostics /out: took $((($(date +%s%N) - start) / 1000000)) ms"
[ "$rc" -eq 0 ] && pass "/out: exits 0" || fail "/out: exit $rc"
[ "$seen" -eq 0 ] && pass "/out: shows no window" || fail "/out: a window appeared"
[ "$(head -c 3 "$out" | od -An -tx1 | tr -d ' ')" != efbbbf ] && head -1 "$out" | grep -qx '# Quillmoor 1.1.0 — diagnostics' &&
    pass "UTF-8 without a byte-order mark" || fail "first line: $(head -c 60 "$out" | od -c | head -2)"
[ "$(tr -cd '\r' <"$out" | wc -c)" -eq 0 ] && [ "$(tail -c 1 "$out" | od -An -c | tr -d ' ')" = '\n' ] &&
    pass "line feeds only, the last line ended" || fail "carriage returns or an open last line"
headings=$(grep '^#' "$out" | tr '\n' '|')
[ "$headings" = '# Quillmoor 1.1.0 — diagnostics|## CPU|## Settings (HKCU\Software\Quillmoor)|## Scheduler|## Monitors|## Graphics adapters (DXGI)|## Windows screen saver integration|' ] &&
    pass "headings in order" || fail "headings: $headings"
settings_row=$(section "$out" '## Settings (HKCU\Software\Quillmoor)')
expected=$(driver settings)
[ "$settings_row" = "$expected" ] && [[ $settings_row == *" bees=250 "* ]] && pass "settings row from the main key" ||
    fail "settings row [$settings_row], main key [$expected]"
section "$out" '## Monitors' >"$work/monitors"
[ "$(grep -c '^\* [12]: ' "$work/monitors")" -eq 2 ] && [ "$(wc -l <"$work/monitors")" -eq 2 ] &&
    pass "two monitor rows" || fail "monitor rows: $(cat "$work/monitors")"
grep -q '^\* 2: .*rect (1920,0)-(3200,1024), ' "$work/monitors" && pass "second monitor's rectangle" ||
    fail "second monitor: $(cat "$work/monitors")"
[ "$(sed 's/.*, \([0-9]* bees\)$/\1/' "$work/monitors")" = "$(proportional_bees "$work/monitors" 250)" ] &&
    [ "$(sort -u <(sed 's/.*, //' "$work/monitors") | wc -l)" -eq 2 ] &&
    pass "bee counts in proportion to each monitor's area" || fail "proportional bee counts: $(cat "$work/monitors")"
section "$out" '## Scheduler' >"$work/scheduler"
# What Wine says of the power depends on the machine under it; each answer has its one form.
[ "$(wc -l <"$work/scheduler")" -eq 3 ] &&
    tail -1 "$work/scheduler" | grep -Eqx 'Power: (mains|battery(, [0-9]{1,3} %)?|unknown)(, battery saver on)?' &&
    pass "the power source closes the scheduler rows" || fail "scheduler rows: $(cat "$work/scheduler")"
section "$out" '## Graphics adapters (DXGI)' >"$work/adapters"
grep -q '^\* .*, [0-9]* MB dedicated$' "$work/adapters" && [ "$(grep -c '^  \* output \\\\\.\\DISPLAY[12] (' "$work/adapters")" -eq 2 ] &&
    pass "an adapter with both outputs" || fail "adapters: $(cat "$work/adapters")"
section "$out" '## Windows screen saver integration' >"$work/integration"
running="Running executable: $(winpath "$SCR")"
printf '%s\n' 'Current screen saver (SCRNSAVE.EXE): (not set)' "$running" 'ScreenSaveActive: (not set)' \
    'ScreenSaveTimeOut (s): (not set)' 'ScreenSaverIsSecure: (not set)' >"$work/expected"
diff "$work/expected" "$work/integration" >/dev/null && pass "fresh prefix: no installer's folder, four values not set" ||
    fail "integration: $(diff "$work/expected" "$work/integration")"

# --- values of every kind, and the program copied into the system folder
reg_replace "$main_key" Bees=250 Density=0
desktop_value SCRNSAVE.EXE REG_SZ 'C:\windows\system32\Quillmoor.scr'
desktop_value ScreenSaveActive REG_SZ 1
desktop_value ScreenSaveTimeOut REG_DWORD 600
desktop_value ScreenSaverIsSecure REG_SZ "$(printf '0\nsecond line')"
cp "$SCR" "$WINEPREFIX/drive_c/windows/system32/Quillmoor.scr"
diagnose "$(winpath "$out")"
section "$out" '## Windows screen saver integration' >"$work/integration"
printf '%s\n' 'Current screen saver (SCRNSAVE.EXE): C:\windows\system32\Quillmoor.scr — another program' "$running" \
    'ScreenSaveActive: 1' 'ScreenSaveTimeOut (s): (not set)' 'ScreenSaverIsSecure: 0 second line' >"$work/expected"
diff "$work/expected" "$work/integration" >/dev/null &&
    pass "planted values, a copy as another program, a number as not set, a line feed kept in one row" ||
    fail "integration: $(diff "$work/expected" "$work/integration")"
# The file Windows runs is told by what it is, not by how its path is spelt;
# the installer's entry names its folder.
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillmoor'
qm_retry wine reg add "$uninstall_key" /v InstallLocation /t REG_SZ /d 'C:\Somewhere\Quillmoor' /f >/dev/null 2>&1 ||
    fail "could not plant the uninstall entry"
for case in "$(winpath "$SCR")|this program" "$(winpath "$SCR" | sed 's/^\(.:\)\\/\1\\.\\/')|this program" \
    'C:\windows\system32\missing.scr|no such file'; do
    desktop_value SCRNSAVE.EXE REG_SZ "${case%%|*}"
    diagnose "$(winpath "$out")"
    rows=$(section "$out" '## Windows screen saver integration' | head -3)
    [ "$rows" = "$(printf '%s\n' "Current screen saver (SCRNSAVE.EXE): ${case%%|*} — ${case#*|}" \
        "Installer's location (InstallLocation): C:\Somewhere\Quillmoor" "$running")" ] &&
        pass "SCRNSAVE.EXE ${case%%|*}: ${case#*|}, the installer's folder" || fail "integration: $rows"
done
qm_retry wine reg delete "$uninstall_key" /f >/dev/null 2>&1
[ "$(section "$out" '## Monitors' | sed 's/.*, //' | sort -u)" = "250 bees" ] && pass "fixed density: Bees on every monitor" ||
    fail "fixed density: $(section "$out" '## Monitors')"
desktop_value SCRNSAVE.EXE REG_SZ "$(printf 'C:\\%0600d.scr' 0)"
diagnose "$(winpath "$out")"
grep -qx 'Current screen saver (SCRNSAVE.EXE): (not set)' "$out" && pass "a value over 1024 bytes is not set" ||
    fail "long value: $(grep SCRNSAVE "$out" | head -c 100)"

# --- files that cannot be written: exit 2 without a window or a hang
diagnose "$(winpath "$work")\\missing\\d.md"
[ "$rc" -eq 2 ] && [ "$seen" -eq 0 ] && pass "missing folder: exit 2" || fail "missing folder: exit $rc, window $seen"
diagnose "$(winpath "$work")"
[ "$rc" -eq 2 ] && [ "$seen" -eq 0 ] && pass "onto a folder: exit 2" || fail "onto a folder: exit $rc, window $seen"
held="$work/held.md"
hold_file() {  # starts the driver holding $held open without sharing until $work/release exists
    rm -f "$work/release"
    driver hold "$(winpath "$held")" "$(winpath "$work/release")" 120 >"$work/hold.out" &
    hold_pid=$!
    for _ in $(seq 1200); do grep -q held "$work/hold.out" 2>/dev/null && return 0; sleep 0.05; done
    return 1
}
release_file() { touch "$work/release"; wait "$hold_pid"; }
hold_file || fail "the driver could not hold a file"
diagnose "$(winpath "$held")"
release_file
[ "$rc" -eq 2 ] && [ "$seen" -eq 0 ] && pass "onto a held file: exit 2" || fail "onto a held file: exit $rc, window $seen"

# --- the window, at both DPIs
# open_window ARGS...: the window form; sets pid once it reads "Finished.".
open_window() {
    local begin=$(date +%s%N)
    timeout 120 wine "$SCR" /diagnostics "$@" >/dev/null 2>&1 &
    pid=$!
    driver wait-status "$caption" 'Finished.' 60 || { fail "no \"Finished.\" in the window ($*)"; return 1; }
    echo "note: \"Finished.\" $((($(date +%s%N) - begin) / 1000000)) ms after the start ($*)"
}
# Esc through the X server's own input, as a user presses it: an event sent
# to the X window was dropped after a save dialog had been open. The window
# may take a while to be active again after that dialog (up to 20 s); a key
# lost on a busy machine is pressed again every 10 s while the program runs.
press_escape() {
    local focus _ i
    for _ in $(seq 40); do
        focus=$(driver focus "$caption")
        [ "$focus" = "active 1 focus 2" ] && break
        sleep 0.5
    done
    [ "$focus" = "active 1 focus 2" ] || fail "before Esc the window should be active with Close focused: $focus"
    for i in $(seq 600); do
        [ $((i % 100)) -eq 1 ] && xdotool key Escape >/dev/null 2>&1
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    wait "$pid"
}
# The screen under the window once the text box shows text (several colours
# where the report's first lines are).
screenshot() {  # NAME
    local r x y w h _
    r=($(probe rect '#32770'))
    x=${r[1]} y=${r[2]} w=$((r[3] - r[1])) h=$((r[4] - r[2]))
    for _ in $(seq 100); do
        import -window root -crop "${w}x$h+$x+$y" +repage "$shots/$1"
        [ "$(convert "$shots/$1" -crop "$((w / 3))x$((h / 6))+$((w / 20))+$((h / 8))" -format '%k' info:)" -gt 2 ] && return 0
        sleep 0.1
    done
    fail "$1: the text box stayed empty"
}

for dpi in 96 144; do
    rm -f "$work/saved.md"
    qm_retry wine reg add "$desktop" /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
    diagnose "$(winpath "$out")"  # the monitor rows follow the DPI
    open_window || continue
    [ "$(probe title '#32770')" = "$caption" ] && pass "$dpi DPI: caption" || fail "$dpi DPI: caption $(probe title '#32770')"
    screenshot "diagnostics-$dpi.png"

    # The save dialog of a heavily loaded machine has taken long to come up: generous bounds.
    driver click "$caption" 2203
    if ! driver save-as "$(winpath "$work/saved.md")" 60; then
        fail "$dpi DPI: no save dialog took the file name"
    elif ! driver wait-status "$caption" 'Saved.' 60; then
        fail "$dpi DPI: Save… did not save: status $(driver status "$caption")"
    fi
    [ "$(sed '21,22d' "$work/saved.md")" = "$(sed '21,22d' "$out")" ] && pass "$dpi DPI: saved file equals the /out: file" ||
        fail "$dpi DPI: saved file: $(diff <(sed '21,22d' "$out") <(sed '21,22d' "$work/saved.md") | head -5)"
    driver click "$caption" 2202
    driver wait-status "$caption" 'Copied to the clipboard.' 60 || fail "$dpi DPI: no \"Copied to the clipboard.\""
    driver clipboard >"$work/clipboard"
    cmp -s "$work/clipboard" <(sed 's/$/\r/' "$work/saved.md") && pass "$dpi DPI: clipboard holds the report with CR LF" ||
        fail "$dpi DPI: clipboard: $(head -c 80 "$work/clipboard" | od -c | head -3)"

    # Cancelled, and overwriting refused: nothing written, the status kept.
    echo marker >"$work/saved.md"
    driver click "$caption" 2203
    driver cancel-save 60 || fail "$dpi DPI: no save dialog to cancel"
    driver click "$caption" 2203
    # Refusing to overwrite goes back to the save dialog, which is then cancelled.
    driver save-as "$(winpath "$work/saved.md")" 60 && driver answer no 60 && driver cancel-save 60 ||
        fail "$dpi DPI: no question to refuse"
    [ "$(cat "$work/saved.md")" = marker ] && [ "$(driver status "$caption")" = 'Copied to the clipboard.' ] &&
        pass "$dpi DPI: cancelled and refused saves write nothing" || fail "$dpi DPI: saved.md: $(head -c 40 "$work/saved.md")"
    hold_file || fail "the driver could not hold a file"
    driver click "$caption" 2203
    driver save-as "$(winpath "$held")" 60 && driver answer yes 60 &&
        driver wait-status "$caption" 'Could not save the file.' 60 && pass "$dpi DPI: a held file cannot be saved" ||
        fail "$dpi DPI: held file: status $(driver status "$caption")"
    release_file
    driver click "$caption" 2202
    driver wait-status "$caption" 'Copied to the clipboard.' 60 && pass "$dpi DPI: the window stays usable" ||
        fail "$dpi DPI: no copy after the failed save"
    press_escape
    [ $? -eq 0 ] && pass "$dpi DPI: Esc ends with exit 0" || fail "$dpi DPI: exit after Esc"
done

# An empty /out: is the window form.
open_window /out: && press_escape && pass "/out: without a name shows the window" || fail "/out: without a name"
finish

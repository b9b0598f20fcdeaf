#!/usr/bin/env bash
# The installer and its uninstaller: what a silent install writes and an
# uninstall gives back (with another saver, none, a later choice of the user),
# not selecting (by switch or because a policy chooses), upgrades and a
# downgrade, a running saver, reproducible builds, and the pages at 96 and 144 DPI.
#   installer.sh SCR SETUP VERSION PICTURE.bmp SCREENSHOT_FOLDER
. "$(dirname "$0")/lib.sh"
built="$1" setup="$2" version="$3" picture="$4" shots="$5"
bin=$(dirname "$built")
make_installer="$here/../../packaging/make_installer.sh"
make_picture="$here/../../packaging/make_picture.sh"
qm_display_up 1280x1024
qm_prefix_up
. "$here/saver_lib.sh"
mkdir -p "$shots"

user=$(id -un)
desktop='HKCU\Control Panel\Desktop'
entry='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillmoor'
policy='HKCU\Software\Policies\Microsoft\Windows\Control Panel\Desktop'
win_dir="C:\\users\\$user\\AppData\\Local\\Programs\\Quillmoor"
dir="$WINEPREFIX/drive_c/users/$user/AppData/Local/Programs/Quillmoor"
installed="$win_dir\\Quillmoor.scr"
other='C:\windows\system32\Other.scr'
SCR="$dir/Quillmoor.scr"  # the saver that start_saver runs is the installed one

# values KEY [NAME...]: "name type data" lines of KEY's values (those named), sorted.
# reg prints the key or a message that it is missing; nothing at all means it
# did not run (Wine on a loaded machine), and it is asked again.
values() {
    local key="$1" out _; shift
    for _ in 1 2 3 4 5; do
        out=$(wine reg query "$key" 2>&1 | tr -d '\r')
        [ -n "$out" ] && break
        sleep 0.3
    done
    awk -v names="$*" 'BEGIN { n = split(names, a, " "); for (i = 1; i <= n; ++i) keep[a[i]] = 1 }
            $2 ~ /^REG_/ && (n == 0 || $1 in keep) { $1 = $1; print }' <<<"$out" | sort
}
# expect_values LABEL KEY WANT [NAME...]: KEY's values are WANT (lines), read again on a mismatch.
expect_values() {
    local label="$1" key="$2" want="$3" got _; shift 3
    want=$(sort <<<"$want" | sed '/^$/d')
    for _ in 1 2 3; do
        got=$(values "$key" "$@")
        [ "$got" = "$want" ] && { pass "$label"; return 0; }
        sleep 0.3
    done
    fail "$label: wanted [${want//$'\n'/, }], got [${got//$'\n'/, }]"
}
reg_unset() {  # KEY NAME...: these values deleted, tried again while one is left
    local key="$1" name _; shift
    for _ in 1 2 3; do
        for name in "$@"; do wine reg delete "$key" /v "$name" /f >/dev/null 2>&1; done
        [ -z "$(values "$key" "$@")" ] && return 0
    done
    fail "$key: could not delete $*"
}
# desktop_unchanged LABEL BEFORE: Control Panel\Desktop holds the values BEFORE, read again on a mismatch.
desktop_unchanged() {
    local now _
    for _ in 1 2 3; do
        now=$(values "$desktop")
        [ "$now" = "$2" ] && { pass "$1"; return 0; }
        sleep 0.3
    done
    fail "$1: $(diff <(echo "$2") <(echo "$now") | grep '^[<>]' | xargs)"
}
saver_values() { values "$desktop" SCRNSAVE.EXE ScreenSaveActive ScreenSaveTimeOut; }
backup_values() { values "$entry" PreviousScreenSaver PreviousScreenSaveActive PreviousValuesSaved; }
no_key() { ! wine reg query "$1" >/dev/null 2>&1; }

# expect_rc LABEL WANT COMMAND...
expect_rc() {
    local label="$1" want="$2" rc; shift 2
    "$@" >"$work/output" 2>&1; rc=$?
    [ "$rc" -eq "$want" ] && pass "$label: exit $rc" ||
        fail "$label: exit $rc, wanted $want; $(tail -3 "$work/output" | xargs); folder: $(ls "$dir" 2>&1 | xargs)"
}
# install SETUP [ARGS...]: silent; a /D=folder argument stays last, as NSIS wants it.
install() { wine "$1" /S "${@:2}"; }
# unix_path WINDOWS_PATH: where a C: or Z: path of this prefix lies. Worked out
# here rather than by winepath, which under load has printed an error text in
# place of a path.
unix_path() {
    local rest="${1:3}"
    rest=${rest//\\//}
    case "${1:0:3}" in
        [Cc]:\\) echo "$WINEPREFIX/drive_c/$rest" ;;
        [Zz]:\\) echo "/$rest" ;;
        *) echo "unix_path: no drive C: or Z: in '$1'" >&2; return 1 ;;
    esac
}
# uninstall_in FOLDER [ARGS...]: the uninstaller of FOLDER (a Windows path) run
# in place, so that it is done when it returns; NSIS then leaves itself and the folder.
uninstall_in() {
    local folder="$1" unix rc; shift
    unix=$(unix_path "$folder")
    wine "$folder\\Uninstall.exe" /S "$@" "_?=$folder"; rc=$?
    rm -f "$unix/Uninstall.exe"
    rmdir "$unix" 2>/dev/null
    return $rc
}
uninstall() { uninstall_in "$win_dir" "$@"; }
# short_path WINDOWS_PATH: the path's 8.3 form, as cmd gives it.
short_path() {
    printf '@for %%%%I in ("%s") do @echo %%%%~sI\r\n' "$1" >"$WINEPREFIX/drive_c/short.bat"
    wine cmd /c 'C:\short.bat' 2>/dev/null | tr -d '\r'
}
# active_agrees LABEL: the session's state (SPI_GETSCREENSAVEACTIVE) is the
# registry's ScreenSaveActive, an absent value meaning inactive.
active_agrees() {
    local want=0 got _
    [ "$(values "$desktop" ScreenSaveActive)" = "ScreenSaveActive REG_SZ 1" ] && want=1
    for _ in 1 2 3; do
        got=$(wine "$bin/screen_saver_active.exe" 2>/dev/null | tr -d '\r')
        [ "$got" = "$want" ] && { pass "$1: SPI_GETSCREENSAVEACTIVE gives $want, as ScreenSaveActive says"; return 0; }
        sleep 0.3
    done
    fail "$1: SPI_GETSCREENSAVEACTIVE gives ${got:-nothing}, ScreenSaveActive says $want"
}
part() { echo "-- $* (at ${SECONDS} s)"; }
same_file() {  # LABEL WANT
    cmp -s "$2" "$dir/Quillmoor.scr" && pass "$1" || fail "$1: the installed file differs"
}

part "another saver selected before"
reg_set "$desktop" "SCRNSAVE.EXE=$other" ScreenSaveActive=sz:0 ScreenSaveTimeOut=sz:600
reg_replace "$main_key" Bees=77
before=$(saver_values)
expect_rc "install" 0 install "$setup"
same_file "the installed file is the built one" "$built"
expect_values "selected, active, the time-out left alone" "$desktop" \
    "SCRNSAVE.EXE REG_SZ $installed
ScreenSaveActive REG_SZ 1
ScreenSaveTimeOut REG_SZ 600" SCRNSAVE.EXE ScreenSaveActive ScreenSaveTimeOut
size=$(( ($(stat -c %s "$dir/Quillmoor.scr") + $(stat -c %s "$dir/Uninstall.exe")) / 1024 ))
expect_values "the uninstall entry and the backup" "$entry" \
    "DisplayIcon REG_SZ $installed
DisplayName REG_SZ Quillmoor
DisplayVersion REG_SZ $version
EstimatedSize REG_DWORD $(printf '0x%x' "$size")
InstallLocation REG_SZ $win_dir
NoModify REG_DWORD 0x1
NoRepair REG_DWORD 0x1
PreviousScreenSaveActive REG_SZ 0
PreviousScreenSaver REG_SZ $other
PreviousValuesSaved REG_DWORD 0x1
Publisher REG_SZ Quillmoor
QuietUninstallString REG_SZ \"$win_dir\\Uninstall.exe\" /S
UninstallString REG_SZ \"$win_dir\\Uninstall.exe\""
start_saver 1 && { xdotool key space; expect_close "the installed saver" key; }
# From its temporary copy, as a user runs it: done once the folder is gone.
# The copy works on after the first program has ended; on a busy machine that took over 30 s.
wine "$dir/Uninstall.exe" /S >/dev/null 2>&1
for _ in $(seq 1200); do [ -e "$dir" ] || break; sleep 0.1; done
[ ! -e "$dir" ] && pass "uninstall: files and folder gone" || fail "uninstall: $(ls "$dir" | xargs) left after 120 s"
no_key "$entry" && pass "uninstall: entry and backup gone" || fail "uninstall: the entry is left"
[ "$(saver_values)" = "$before" ] && pass "uninstall: the other saver's values are back" ||
    fail "uninstall: [$(saver_values | xargs)], wanted [$(xargs <<<"$before")]"
active_agrees "uninstall"
expect_values "uninstall: the settings stay" "$main_key" "Bees REG_DWORD 0x4d"

part "no saver before; the settings removed too"
reg_unset "$desktop" SCRNSAVE.EXE ScreenSaveActive
expect_rc "install without a saver before" 0 install "$setup"
expect_values "the backup knows both values were absent" "$entry" "PreviousValuesSaved REG_DWORD 0x1" \
    PreviousScreenSaver PreviousScreenSaveActive PreviousValuesSaved
expect_rc "uninstall /PURGE" 0 uninstall /PURGE
[ ! -e "$dir" ] && [ -z "$(values "$desktop" SCRNSAVE.EXE ScreenSaveActive)" ] &&
    pass "uninstall: both values absent again" || fail "uninstall: [$(saver_values | xargs)] left"
active_agrees "uninstall /PURGE"
no_key "$main_key" && [ ! -e "$WINEPREFIX/drive_c/users/$user/AppData/Local/Quillmoor" ] &&
    pass "/PURGE: the settings and the log folder gone" || fail "/PURGE: the settings are left"

part "not selecting: by switch, or because a policy chooses the saver"
reg_set "$desktop" "SCRNSAVE.EXE=$other" ScreenSaveActive=sz:0
for case in /NOSELECT policy; do
    args=()
    if [ "$case" = policy ]; then reg_replace "$policy" 'SCRNSAVE.EXE=C:\windows\system32\Policy.scr'; else args=("$case"); fi
    before=$(values "$desktop")
    expect_rc "$case: install" 0 install "$setup" "${args[@]}"
    [ -f "$dir/Quillmoor.scr" ] && [ -z "$(backup_values)" ] && pass "$case: installed, no backup" ||
        fail "$case: backup [$(backup_values | xargs)]"
    desktop_unchanged "$case: nothing under Control Panel\\Desktop changed" "$before"
    expect_rc "$case: uninstall" 0 uninstall
    desktop_unchanged "$case: uninstall changed nothing either" "$before"
done
reg_replace "$policy"

part "the user chooses another saver after installing"
expect_rc "install" 0 install "$setup"
reg_set "$desktop" 'SCRNSAVE.EXE=C:\windows\system32\Mine.scr'
expect_rc "uninstall after another choice" 0 uninstall
expect_values "uninstall: the later choice stays" "$desktop" 'SCRNSAVE.EXE REG_SZ C:\windows\system32\Mine.scr
ScreenSaveActive REG_SZ 1' SCRNSAVE.EXE ScreenSaveActive

part "the same version twice, a running saver, a newer version, then an older one"
reg_set "$desktop" "SCRNSAVE.EXE=$other" ScreenSaveActive=sz:0
first_backup="PreviousScreenSaveActive REG_SZ 0
PreviousScreenSaver REG_SZ $other
PreviousValuesSaved REG_DWORD 0x1"
cp "$built" "$work/newer.scr"
printf 'newer' >>"$work/newer.scr"
bash "$make_installer" 99.0.0 "$work/newer.scr" "$picture" "$work/newer.exe" >/dev/null || fail "the newer installer was not built"
expect_rc "install" 0 install "$setup"
expect_rc "install over itself" 0 install "$setup"
expect_values "over itself: the first backup" "$entry" "$first_backup" \
    PreviousScreenSaver PreviousScreenSaveActive PreviousValuesSaved
if start_saver 1; then
    expect_rc "a newer version while the saver runs" 2 install "$work/newer.exe"
    same_file "the running saver's file is intact" "$built"
    expect_values "the entry still names $version" "$entry" "DisplayVersion REG_SZ $version" DisplayVersion
    expect_rc "uninstall while the saver runs" 2 wine "$dir/Uninstall.exe" /S "_?=$win_dir"
    same_file "the running saver's file is still there" "$built"
    expect_values "the entry and the selection stay" "$entry" "DisplayVersion REG_SZ $version" DisplayVersion
    expect_values "the selection stays" "$desktop" "SCRNSAVE.EXE REG_SZ $installed" SCRNSAVE.EXE
    xdotool key space
    expect_close "the running saver" key
fi
expect_rc "a newer version" 0 install "$work/newer.exe"
same_file "the newer file" "$work/newer.scr"
for _ in 1 2 3; do  # read again on a mismatch, as expect_values does
    entries=$(wine reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s 2>/dev/null | tr -d '\r' |
        grep -c 'DisplayName *REG_SZ *Quillmoor$')
    [ "$entries" -eq 1 ] && break
    sleep 0.3
done
[ "$entries" -eq 1 ] && pass "one uninstall entry" || fail "$entries uninstall entries"
expect_values "the newer version keeps the first backup" "$entry" "DisplayVersion REG_SZ 99.0.0
$first_backup" DisplayVersion PreviousScreenSaver PreviousScreenSaveActive PreviousValuesSaved
before=$(values "$desktop")
expect_rc "an older version over a newer one" 2 install "$setup"
same_file "the newer file stays" "$work/newer.scr"
expect_values "the entry still names 99.0.0" "$entry" "DisplayVersion REG_SZ 99.0.0" DisplayVersion
desktop_unchanged "the older version changed nothing" "$before"
expect_rc "uninstall" 0 uninstall
expect_values "uninstall after the upgrades: the first values are back" "$desktop" "SCRNSAVE.EXE REG_SZ $other
ScreenSaveActive REG_SZ 0" SCRNSAVE.EXE ScreenSaveActive

part "the installed copy named by another path: its short form, or the uninstaller's Z: path"
reg_set "$desktop" "SCRNSAVE.EXE=$other" ScreenSaveActive=sz:0
expect_rc "install" 0 install "$setup"
short=$(short_path "$installed")
[ -n "$short" ] && [ "$short" != "$installed" ] && pass "short form: $short" || fail "no short form of $installed: [$short]"
reg_set "$desktop" "SCRNSAVE.EXE=$short"
expect_rc "uninstall with the short form selected" 0 uninstall
expect_values "short form: the other saver's values are back" "$desktop" "SCRNSAVE.EXE REG_SZ $other
ScreenSaveActive REG_SZ 0" SCRNSAVE.EXE ScreenSaveActive
active_agrees "short form"
reg_unset "$desktop" SCRNSAVE.EXE ScreenSaveActive
expect_rc "install without a saver before" 0 install "$setup"
expect_rc "uninstall through Z:" 0 uninstall_in "Z:${dir//\//\\}"
[ ! -e "$dir" ] && no_key "$entry" && pass "Z: uninstall: files, folder and entry gone" ||
    fail "Z: uninstall: [$(ls "$dir" 2>&1 | xargs)] left"
expect_values "Z: uninstall: both values absent again" "$desktop" "" SCRNSAVE.EXE ScreenSaveActive
active_agrees "Z: uninstall"

part "the installed copy missing at uninstall"
# Named by the user, a missing other file stays; the missing copy itself goes back to the backup.
gone='C:\windows\system32\Gone.scr'
for named in "$gone" "$installed"; do
    reg_set "$desktop" "SCRNSAVE.EXE=$other" ScreenSaveActive=sz:0
    expect_rc "install" 0 install "$setup"
    reg_set "$desktop" "SCRNSAVE.EXE=$named"
    rm -f "$dir/Quillmoor.scr"
    expect_rc "uninstall without the copy, $named selected" 0 uninstall
    if [ "$named" = "$gone" ]; then
        expect_values "the user's missing choice stays" "$desktop" "SCRNSAVE.EXE REG_SZ $gone
ScreenSaveActive REG_SZ 1" SCRNSAVE.EXE ScreenSaveActive
    else
        expect_values "the missing copy: the other saver's values are back" "$desktop" "SCRNSAVE.EXE REG_SZ $other
ScreenSaveActive REG_SZ 0" SCRNSAVE.EXE ScreenSaveActive
    fi
    no_key "$entry" && pass "the entry is gone" || fail "the entry is left"
    active_agrees "without the copy, $named selected"
done

part "a reinstall after the user chose another saver takes a new backup"
reg_set "$desktop" "SCRNSAVE.EXE=$other" ScreenSaveActive=sz:0
expect_rc "install" 0 install "$setup"
reg_set "$desktop" 'SCRNSAVE.EXE=C:\windows\system32\Mine.scr' ScreenSaveActive=sz:1
expect_rc "install again" 0 install "$setup"
expect_values "the backup holds the later choice" "$entry" 'PreviousScreenSaveActive REG_SZ 1
PreviousScreenSaver REG_SZ C:\windows\system32\Mine.scr
PreviousValuesSaved REG_DWORD 0x1' PreviousScreenSaver PreviousScreenSaveActive PreviousValuesSaved
expect_rc "uninstall" 0 uninstall
expect_values "uninstall: the later choice is back" "$desktop" 'SCRNSAVE.EXE REG_SZ C:\windows\system32\Mine.scr
ScreenSaveActive REG_SZ 1' SCRNSAVE.EXE ScreenSaveActive
active_agrees "the later choice"

part "a reinstall into another folder removes the first copy"
# Without a space: Wine quotes such an argument, and NSIS takes /D= only unquoted.
new_win="C:\\users\\$user\\Savers\\Quillmoor"
new_dir=$(unix_path "$new_win")
reg_set "$desktop" "SCRNSAVE.EXE=$other" ScreenSaveActive=sz:0
expect_rc "install" 0 install "$setup"
if start_saver 1; then
    expect_rc "into another folder while the first copy runs" 2 install "$setup" "/D=$new_win"
    same_file "the running copy is intact" "$built"
    [ ! -e "$new_dir" ] && pass "nothing in the new folder" || fail "the new folder holds [$(ls "$new_dir" | xargs)]"
    expect_values "the entry still names the first folder" "$entry" "InstallLocation REG_SZ $win_dir" InstallLocation
    xdotool key space
    expect_close "the running saver" key
fi
expect_rc "uninstall" 0 uninstall
for args in "" /NOSELECT; do
    reg_set "$desktop" "SCRNSAVE.EXE=$other" ScreenSaveActive=sz:0
    expect_rc "install" 0 install "$setup"
    expect_rc "${args:-selecting}: install into another folder" 0 install "$setup" $args "/D=$new_win"
    [ ! -e "$dir" ] && pass "${args:-selecting}: the first copy and its folder gone" ||
        fail "${args:-selecting}: [$(ls "$dir" | xargs)] left in the first folder"
    cmp -s "$built" "$new_dir/Quillmoor.scr" && [ -f "$new_dir/Uninstall.exe" ] &&
        pass "${args:-selecting}: installed in the new folder" || fail "${args:-selecting}: the new folder holds [$(ls "$new_dir" | xargs)]"
    expect_values "${args:-selecting}: the entry names the new folder, the first backup kept" "$entry" "InstallLocation REG_SZ $new_win
$first_backup" InstallLocation PreviousScreenSaver PreviousScreenSaveActive PreviousValuesSaved
    expect_values "${args:-selecting}: the new copy is selected" "$desktop" "SCRNSAVE.EXE REG_SZ $new_win\\Quillmoor.scr" SCRNSAVE.EXE
    if [ -n "$args" ]; then
        # A copy that the entry does not name (copied there by hand) takes only itself.
        mkdir -p "$dir" && cp "$new_dir/Quillmoor.scr" "$new_dir/Uninstall.exe" "$dir/"
        expect_rc "a copy the entry does not name: uninstall" 0 uninstall
        [ ! -e "$dir" ] && pass "that copy gone" || fail "that copy left [$(ls "$dir" | xargs)]"
        expect_values "the entry stays" "$entry" "InstallLocation REG_SZ $new_win" InstallLocation
        expect_values "the selection stays" "$desktop" "SCRNSAVE.EXE REG_SZ $new_win\\Quillmoor.scr" SCRNSAVE.EXE
    fi
    expect_rc "${args:-selecting}: uninstall" 0 uninstall_in "$new_win"
    [ ! -e "$new_dir" ] && pass "${args:-selecting}: the new folder gone" || fail "${args:-selecting}: [$(ls "$new_dir" | xargs)] left"
    expect_values "${args:-selecting}: the first values are back" "$desktop" "SCRNSAVE.EXE REG_SZ $other
ScreenSaveActive REG_SZ 0" SCRNSAVE.EXE ScreenSaveActive
done

part "two builds are the same bytes, the picture among them"
bash "$make_picture" "$built" "$work/picture.bmp" && cmp -s "$picture" "$work/picture.bmp" &&
    pass "a second capture of the picture is byte-identical" || fail "a second capture of the picture differs"
[ "$(identify -format '%w %h' "$picture" 2>/dev/null) $(od -An -tu2 -j28 -N2 "$picture" | xargs)" = "164 314 24" ] &&
    pass "the picture is 164 x 314, 24 bits" || fail "the picture is [$(identify "$picture" 2>&1)]"
bash "$make_installer" "$version" "$built" "$work/picture.bmp" "$work/again.exe" >/dev/null &&
    cmp -s "$setup" "$work/again.exe" && pass "a second build is byte-identical" || fail "a second build differs"

part "the pages, clicked through with the keyboard"
# A key held past its time on a busy display would repeat into the next page.
xset r off
# setup_window TITLE: sets window once a window whose title starts with TITLE
# shows (up to 60 s); the uninstaller's ends in a space.
setup_window() {
    window=
    for _ in $(seq 300); do
        window=$(xdotool search --name "^$1" 2>/dev/null | head -1)
        [ -n "$window" ] && return 0
        sleep 0.2
    done
    fail "no window \"$1...\""
    return 1
}
# page FILE [PREVIOUS [X Y COLOUR]]: the window's picture once it differs from
# PREVIOUS (another page), has pixel X,Y of COLOUR and holds still between two
# pictures; false after about 30 s.
page() {
    local file="$1" previous="${2:-}" x="${3:-}" y="${4:-}" colour="${5:-}" last="$work/last.png" now _
    rm -f "$last"
    for _ in $(seq 150); do
        if import -window "$window" "$file" 2>/dev/null; then
            now=$(png_pixels "$file")
            if [ -f "$last" ] && [ "$now" = "$(png_pixels "$last")" ] &&
                { [ -z "$previous" ] || [ "$now" != "$(png_pixels "$previous")" ]; } &&
                { [ -z "$colour" ] || [ "$(convert "$file" -format "%[hex:p{$x,$y}]" info:)" = "$colour" ]; }; then
                return 0
            fi
            cp "$file" "$last"
        fi
        sleep 0.2
    done
    fail "$(basename "$file"): the page did not show"
    return 1
}
# ends PID LABEL WANT: the process ends with WANT within 30 s, Return pressed now and then.
ends() {
    local rc
    for i in $(seq 150); do
        [ -d "/proc/$1" ] && [ "$(ps -o stat= -p "$1" | cut -c1)" != Z ] || break
        [ $((i % 10)) -eq 0 ] && xdotool key Return
        sleep 0.2
    done
    wait "$1"; rc=$?
    [ "$rc" -eq "$3" ] && pass "$2: exit $rc" || fail "$2: exit $rc, wanted $3"
}

reg_unset "$desktop" SCRNSAVE.EXE ScreenSaveActive
for dpi in 96 144; do
    reg_set "$desktop" LogPixels=$dpi
    WINEDEBUG=-all,+process wine "$setup" >/dev/null 2>"$work/trace.log" &
    pid=$!
    setup_window "Quillmoor $version Setup" || { kill "$pid"; continue; }
    # The pages' picture starts at the client area's corner.
    r=($(probe rect '#32770'))
    picture_x=$((${r[6]:-0} - ${r[1]:-0})) picture_y=$((${r[7]:-0} - ${r[2]:-0}))
    page "$shots/welcome-$dpi.png" &&
        xdotool key Return && page "$shots/notice-$dpi.png" "$shots/welcome-$dpi.png" &&
        xdotool key Return && page "$shots/components-$dpi.png" "$shots/notice-$dpi.png" &&
        xdotool key Return && page "$shots/folder-$dpi.png" "$shots/components-$dpi.png" &&
        xdotool key Return &&
        # The finish page has the welcome page's picture on the left.
        page "$shots/finish-$dpi.png" "$shots/folder-$dpi.png" 40 150 "$(convert "$shots/welcome-$dpi.png" -format '%[hex:p{40,150}]' info:)" &&
        xdotool key Return
    ends $pid "$dpi DPI: the pages clicked through" 0
    [ "$dpi" = 96 ] && for shot in welcome finish; do
        convert "$shots/$shot-96.png" -crop "164x314+$picture_x+$picture_y" +repage "$work/shown.png"
        differing=$(compare -metric AE "$work/shown.png" "$picture" null: 2>&1)
        [ "$differing" = 0 ] && pass "96 DPI: the $shot page shows the captured swarm pixel for pixel" ||
            fail "96 DPI: the $shot page's picture: $differing pixels differ from $(basename "$picture")"
    done
    grep -q 'cmdline L"\\"C:\\\\windows\\\\system32\\\\control.exe\\" desk.cpl,,@screensaver"' "$work/trace.log" &&
        pass "$dpi DPI: Finish opened the screen-saver settings" || fail "$dpi DPI: control.exe was not started"
    same_file "$dpi DPI: installed" "$built"
    width[$dpi]=$(identify -format %w "$shots/welcome-$dpi.png" 2>/dev/null || echo 0)
    if [ "$dpi" = 96 ]; then
        # The uninstaller's pages, its settings box among them.
        wine "$dir/Uninstall.exe" "_?=$win_dir" >/dev/null 2>&1 &
        pid=$!
        setup_window "Quillmoor $version Uninstall" &&
            page "$shots/uninstall-confirm-96.png" && xdotool key Return &&
            page "$shots/uninstall-components-96.png" "$shots/uninstall-confirm-96.png" && xdotool key Return
        ends $pid "the uninstaller's pages clicked through" 0
        # Below the list's label, where a "Space required: 0.0 KB" line would stand: the page's background alone.
        [ "$(convert "$shots/uninstall-components-96.png" -crop 180x110+20+200 -format %k info: 2>/dev/null)" = 1 ] &&
            pass "the uninstaller's components page shows no space line" ||
            fail "the uninstaller's components page has something below the list's label"
        [ ! -e "$dir/Quillmoor.scr" ] && pass "uninstalled by its pages" || fail "the uninstaller's pages left the saver"
        rm -f "$dir/Uninstall.exe"
        rmdir "$dir" 2>/dev/null
    else
        expect_rc "uninstall" 0 uninstall
    fi
done
ratio=$(( ${width[144]:-0} * 100 / (${width[96]:-0} + 1) ))
[ "$ratio" -ge 130 ] && [ "$ratio" -le 170 ] && pass "144 DPI: the window is ${ratio}% as wide" ||
    fail "144 DPI: ${width[144]:-?} px wide beside ${width[96]:-?} at 96 DPI"

# Cancelled on the components page, which names the policy.
reg_set "$desktop" LogPixels=96
reg_replace "$policy" 'SCRNSAVE.EXE=C:\windows\system32\Policy.scr'
wine "$setup" >/dev/null 2>&1 &
pid=$!
setup_window "Quillmoor $version Setup" &&
    page "$work/welcome.png" && xdotool key Return &&
    page "$work/notice.png" "$work/welcome.png" && xdotool key Return &&
    page "$shots/components-policy-96.png" "$work/notice.png" && xdotool key Escape &&
    for _ in $(seq 300); do
        xdotool search --name '^Quillmoor [0-9.]* Setup$' 2>/dev/null | grep -qvx "$window" && break
        sleep 0.2
    done && xdotool key Return
ends $pid "cancelled" 1
[ ! -e "$dir" ] && no_key "$entry" && pass "cancelled: nothing installed" || fail "cancelled: something was installed"
reg_replace "$policy"
finish

#!/usr/bin/env bash
# DLLs planted beside the program (a Downloads folder where a user chose
# Install) under the names of the system DLLs it loads at run time: the saver
# with Direct3D 11 runs none of them and still presents with the system's.
# Usage: planted_dll.sh Quillmoor.scr planted_library.dll
. "$(dirname "$0")/lib.sh"
planted="$2"
qm_display_up 1920x1080
qm_prefix_up
. "$here/saver_lib.sh"

folder="$work/Downloads"
mkdir -p "$folder"
cp "$SCR" "$folder/Quillmoor.scr"
names=(d3dcompiler_47.dll d3d11.dll dxgi.dll uxtheme.dll wtsapi32.dll)
for name in "${names[@]}"; do cp "$planted" "$folder/$name"; done
SCR="$folder/Quillmoor.scr"

reg_replace "$main_key" RandomSeed=0 TickRateHz=1 Backend=1
if start_saver 1; then
    steady_screen "$work/screen.png" 1920x1080+0+0 || fail "no steady swarm on the screen"
    xdotool key space
    expect_close "planted DLLs" key
    presented_with "planted DLLs" 1
fi
for name in "${names[@]}"; do
    [ ! -e "$folder/$name.loaded" ] && pass "$name beside the program was not loaded" ||
        fail "$name beside the program was loaded: its code ran"
done
finish

#!/usr/bin/env bash
# /benchmark /quick written to a file: the processor sections with their rows
# and numbers, the presentation section on the display, and /cpu without it;
# /out: paths that cannot be written; the progress texts of a windowed run.
. "$(dirname "$0")/lib.sh"
bin=$(dirname "$SCR")
qm_display_up 1920x1080
qm_prefix_up
work=$(mktemp -d)
trap 'rm -rf "$work"; e2e_cleanup' EXIT

# start FILE ARGS...: /benchmark /quick ARGS /out:FILE in the background.
# await: waits for the runs started; rcs holds their exit codes in that order,
# seen the program's windows ("id name|") that appeared meanwhile.
pids=()
start() {
    local out="$1"; shift
    timeout 600 wine "$SCR" /benchmark /quick "$@" "/out:$(winpath "$out")" >/dev/null 2>&1 &
    pids+=($!)
}
await() {
    local pid w
    seen= rcs=()
    for pid in "${pids[@]}"; do
        while kill -0 "$pid" 2>/dev/null; do
            for w in $(xdotool search --name '^Quillmoor' 2>/dev/null); do
                seen+="$w $(xdotool getwindowname "$w" 2>/dev/null)|"
            done
            sleep 0.2
        done
        wait "$pid"
        rcs+=($?)
    done
    pids=()
}
bench() { start "$@"; await; rc=${rcs[0]}; }
# rows FILE HEADING: the table rows of the section under the heading.
rows() { awk -v h="$2" '$0 == h { on = 1; next } on && /^## / { exit } on && /^\| / { print }' "$1"; }
data_rows() { rows "$@" | grep -v '^| Bees |\|^| Backend |\|^| Kernel |\|^| Participants |'; }
# aligned FILE: in every table the bars stand in the same columns on every row.
aligned() {
    perl -CSD -ne 'chomp; if (/^\|.*\|$/) { my @at; push @at, pos() while /\|/g; my $k = join ",", @at;
        if (defined $t && $k ne $t) { print "$_\n"; $bad = 1 } $t //= $k } else { undef $t } END { exit($bad // 0) }' "$1"
}
# unpadded: the tables with one blank around each cell, as the checks below read them.
unpadded() { sed -E '/^\|.*\|$/ { s/\| +/| /g; s/ +\|/ |/g; s/-{3,}/---/g }'; }
numbers_parse() {  # every cell after the first of these rows is a number, n/a, a ratio or a thread choice
    awk -F'|' '{ for (i = 3; i < NF; ++i) { c = $i; gsub(/^ +| +$/, "", c)
        if (c !~ /^(n\/a|-?[0-9]+(\.[0-9]+)?(×)?( \([0-9]+\.[0-9]+×\))?|[0-9]+ \/ [0-9]+( \(tuned\))?|[A-Za-z ]+|)$/) { print "cell [" c "]"; bad = 1 } } }
        END { exit bad }'
}

out="$work/bench.md"
bench "$work/padded.md"
bad=$(aligned "$work/padded.md") && [ "$(grep -c '^|' "$work/padded.md")" -gt 40 ] && pass "tables aligned in the file" ||
    fail "rows out of line: $bad"
unpadded <"$work/padded.md" >"$out"
[ "$rc" -eq 0 ] && pass "/benchmark /quick /out: exits 0" || fail "/benchmark /quick /out: exit $rc"
[[ $seen != *"Quillmoor — Benchmark"* ]] && pass "no report window" || fail "windows seen: $seen"
[[ $seen == *"Quillmoor benchmark|"* ]] && pass "the presentation window showed" || fail "windows seen: $seen"
headings=$(grep '^#' "$out" | tr '\n' '|')
want='# Quillmoor — CPU benchmark|## 1. Bee-step kernels, single thread|## 2. Indexed → BGRX palette expansion (GDI path), 5120 × 1440 frame, single thread|## 3. Bee simulation scaling across threads|## 4. Rasterisation scaling across threads (horizontal bands)|## 5. Performance profiles, full engine tick (simulation + rasterisation), 5120 × 1440|## 6. Fork/join (scheduling) overhead of the persistent pool|## 7. Memory|## 8. Presentation on the real display|'
[ "$headings" = "$want" ] && pass "headings in order" || fail "headings: $headings"
grep -q '^All numbers below were \*\*measured\*\* on this machine by `Quillmoor.scr /benchmark` (quick mode) at [0-9-]* [0-9:]*\. Nothing is estimated\.$' "$out" &&
    pass "quick-mode header" || fail "header: $(sed -n 3p "$out")"
[ "$(tr -cd '\r' <"$out" | wc -c)" -eq 0 ] && pass "line feeds only" || fail "carriage returns in the file"

processors=$(sed -n 's/^\* Topology: \([0-9]*\) logical processors.*/\1/p' "$out")
threads="| Bees |"
for t in 1 2 4 8 16 "$processors"; do echo "$t"; done | sort -nu | awk -v p="$processors" '$1 <= p' >"$work/threads"
while read -r t; do [ "$t" -eq 1 ] && threads+=" 1 thread |" || threads+=" $t threads |"; done <"$work/threads"
for h in '## 1. Bee-step kernels, single thread' '## 3. Bee simulation scaling across threads' \
    '## 4. Rasterisation scaling across threads (horizontal bands)'; do
    [ "$(data_rows "$out" "$h" | grep -c '^| [0-9]* |')" -eq 6 ] && pass "six rows in ${h%%,*}" ||
        fail "rows of $h: $(data_rows "$out" "$h")"
done
[ "$(rows "$out" '## 3. Bee simulation scaling across threads' | head -1)" = "$threads" ] &&
    pass "thread columns for $processors processors" || fail "thread columns: $(rows "$out" '## 3. Bee simulation scaling across threads' | head -1)"
if grep -q '^\* Features: .*AVX2' "$out"; then
    ! data_rows "$out" '## 1. Bee-step kernels, single thread' | grep -q 'n/a' && pass "AVX2 columns measured" ||
        fail "n/a with AVX2: $(data_rows "$out" '## 1. Bee-step kernels, single thread')"
fi
profiles=$(data_rows "$out" '## 5. Performance profiles, full engine tick (simulation + rasterisation), 5120 × 1440')
[ "$(grep -c . <<<"$profiles")" -eq 12 ] && [ "$(grep -c '^| [0-9]* | Low Power | 1 / 1 | ' <<<"$profiles")" -eq 3 ] &&
    pass "twelve profile rows, Low Power on one thread untuned" || fail "profile rows: $profiles"
for h in '## 1. Bee-step kernels, single thread' '## 3. Bee simulation scaling across threads' \
    '## 5. Performance profiles, full engine tick (simulation + rasterisation), 5120 × 1440' \
    '## 6. Fork/join (scheduling) overhead of the persistent pool'; do
    bad=$(data_rows "$out" "$h" | numbers_parse) && pass "numbers of ${h%%,*} parse" || fail "${h%%,*}: $bad"
done

presentation=$(data_rows "$out" '## 8. Presentation on the real display')
[ "$(grep -c . <<<"$presentation")" -eq 6 ] && pass "six presentation rows" || fail "presentation rows: $presentation"
[ "$(awk -F' \\| ' '{ print $1 }' <<<"$presentation" | sort -u | tr '\n' ',')" = "| Direct3D 11,| GDI," ] &&
    pass "both back ends named" || fail "back ends: $presentation"
# A Direct3D row of a loaded machine may show so few frames that no timestamp
# came back within its second; one of the three has a GPU time in any case.
grep '^| GDI |' <<<"$presentation" | awk -F' \\| ' '$6 != "n/a" { bad = 1 } END { exit bad }' &&
    grep '^| Direct3D 11 |' <<<"$presentation" | awk -F' \\| ' '$6 !~ /^([0-9]+\.[0-9]+|n\/a)$/ { bad = 1 }
        $6 != "n/a" { timed = 1 } END { exit bad || !timed }' &&
    pass "GPU times for Direct3D 11, n/a for GDI" || fail "GPU column: $presentation"
grep -q '^Direct3D presents through a flip-model swap chain' "$out" && pass "closing paragraph" || fail "no closing paragraph"
# The engine's framebuffer alone is 7.0 MB; a figure below it means the
# memory counters read nothing (as private usage does under Wine).
memory=$(sed -n 's/^One 5120 × 1440 surface with 100 000 bees adds \(-\?[0-9.]*\) MB of private memory .*/\1/p' "$out")
awk -v m="$memory" 'BEGIN { exit !(m != "" && m >= 7.0 && m <= 64.0) }' &&
    pass "memory figure $memory MB within 7 to 64 MB" || fail "memory figure: [$memory] $(grep -A2 '^## 7' "$out" | tail -1)"
! grep -qiw 'inf\|nan' "$out" && pass "no inf or nan" || fail "inf or nan: $(grep -iw 'inf\|nan' "$out")"

# The /cpu runs go at once, beside a windowed /quick one, which also shows
# that benchmarks started together all finish. The windowed run's status is
# polled meanwhile; a fast step may come and go between two polls, but those
# seen must come in the order of the run and end with "Finished.". A click on
# the presentation window once its first row is done ends that section early.
driver() { timeout 60 wine "$bin/report_driver.exe" "$@" 2>/dev/null; }
caption='Quillmoor — Benchmark'
timeout 600 wine "$SCR" /benchmark /quick >/dev/null 2>&1 &
windowed=$!
(
    last=
    for _ in $(seq 3000); do
        status=$(driver status "$caption") || { kill -0 "$windowed" 2>/dev/null && continue || break; }
        [ "$status" != "$last" ] && echo "$status" && last=$status
        [[ $status == "Step 7 of 7: "* && ! -s $work/sofar.txt ]] && driver text "$caption" | tr -d '\r' >"$work/sofar.txt"
        [ "$status" = Finished. ] && break
    done
) >"$work/statuses" &
poller=$!
(
    timeout 620 wine "$bin/report_driver.exe" wait-status "$caption" 'Step 7 of 7: Presentation: Direct3D 11 100 bees done' 600 \
        >/dev/null 2>&1 && xdotool mousemove 960 540 click 1
) &
clicker=$!
cpu="$work/cpu.md"
mkdir "$work/folder"
start "$cpu" /cpu
start "$work/missing/bench.md" /cpu
start "$work/folder" /cpu
await
[ "${rcs[0]}" -eq 0 ] && ! grep -q '^## 8' "$cpu" && grep -q '^## 7. Memory' "$cpu" && pass "/cpu: the processor sections only" ||
    fail "/cpu: exit ${rcs[0]}, $(grep '^## ' "$cpu" | tail -2)"
[ "${rcs[1]}" -eq 2 ] && [ ! -e "$work/missing" ] && pass "/out: into a missing folder: exit 2, nothing written" ||
    fail "/out: into a missing folder: exit ${rcs[1]}, $(ls -R "$work/missing" 2>&1)"
[ "${rcs[2]}" -eq 2 ] && [ -d "$work/folder" ] && [ -z "$(ls -A "$work/folder")" ] &&
    pass "/out: onto a folder: exit 2, the folder untouched" || fail "/out: onto a folder: exit ${rcs[2]}"
# Only the windowed run's two windows may have shown, one of each.
# A window being destroyed can show for a moment with no name.
names=$(tr '|' '\n' <<<"$seen" | sed '/^[0-9]* *$/d' | sort -u)
[ -z "$(grep -vx "[0-9]* \($caption\|Quillmoor benchmark\)" <<<"$names")" ] &&
    [ -z "$(sed 's/^[0-9]* //' <<<"$names" | sort | uniq -d)" ] && pass "/out: runs: no window" || fail "windows seen: $seen"

wait "$poller"
# Each status but the first and the last two is numbered with its step, and
# the step follows from the text.
ranks=$(awk -v bees='25 100 500 1000 10000 100000' '
    BEGIN { n = split(bees, b, " "); for (i = 1; i <= n; ++i) at[b[i]] = i
        split("Running…|Bee-step kernels…|Palette expansion kernels…|Bee-step scaling…", t, "|")
        for (i in t) rank[t[i]] = i + 0
        rank["Raster scaling…"] = 11; rank["Profiles…"] = 18; rank["Scheduling overhead…"] = 19; rank["Done."] = 20
        rank["Presentation (the screen shows the swarm for a few seconds)…"] = 21; rank["Finished."] = 23 }
    function step(r) { return r == 1 || r == 20 || r == 23 ? 0 : r <= 3 ? r - 1 : r <= 10 ? 3 : r <= 17 ? 4 : r <= 19 ? r - 13 : 7 }
    { numbered = 0 }
    match($0, /^Step [0-9]+ of 7: /) { split($0, w, " "); numbered = w[2]; $0 = substr($0, RLENGTH + 1) }
    $0 in rank { r = rank[$0] }
    match($0, /^3\. Bee simulation scaling across threads: [0-9]+ bees done$/) { split($0, w, ": "); r = 4 + at[w[2] + 0] }
    match($0, /^4\. Rasterisation scaling across threads \(horizontal bands\): [0-9]+ bees done$/) {
        split($0, w, ": "); r = 11 + at[w[2] + 0] }
    # A row whose surface had not made its presenter yet (a slow machine) names none.
    /^Presentation: (Direct3D 11|GDI|\(starting\)) [0-9]+ bees done$/ { r = 22 }
    { print (r && numbered == step(r) ? r : "unknown"); r = 0 }' "$work/statuses" | tr '\n' ' ')
[[ $ranks != *unknown* ]] && sort -cn <(tr ' ' '\n' <<<"${ranks% }") 2>/dev/null && [[ " $ranks" == *" 18 "* ]] &&
    [[ $ranks == *" 23 " ]] && [ "$(tr ' ' '\n' <<<"$ranks" | grep -vx 22 | sort | uniq -d)" = "" ] &&
    pass "windowed: numbered progress texts in order, then Finished." || fail "windowed: statuses $(tr '\n' '|' <"$work/statuses") ranks $ranks"
# When the presentation began, the processor sections were in the box already.
[ "$(grep '^#' "$work/sofar.txt" | head -1)" = '# Quillmoor — CPU benchmark' ] && grep -q '^## 7. Memory' "$work/sofar.txt" &&
    ! grep -q '^## 8' "$work/sofar.txt" && pass "windowed: the sections done show while it runs" ||
    fail "windowed: the text box at the last step: $(grep '^#' "$work/sofar.txt" 2>/dev/null | tr '\n' '|')"

wait "$clicker" && pass "clicked after the first presentation row" || fail "no click: the first row's status did not show"
report=$(driver text "$caption" | tr -d '\r')
bad=$(aligned <(printf '%s\n' "$report")) && pass "the click: tables aligned in the window" || fail "rows out of line: $bad"
# The window with its aligned tables, to be looked at.
shots="${QM_SCREENSHOTS:-$work}"
mkdir -p "$shots"
import -window root "$shots/benchmark-report.png" 2>/dev/null
report=$(unpadded <<<"$report")
presentation=$(awk '/^## 8\. / { on = 1; next } on && /^\| / && !/^\| (Backend|---)/' <<<"$report")
[ "$(grep -c '^| (aborted by a click) | | | | | | |$' <<<"$presentation")" -eq 1 ] &&
    [ "$(tail -1 <<<"$presentation")" = '| (aborted by a click) | | | | | | |' ] &&
    [ "$(grep -c '^| \(Direct3D 11\|GDI\) |' <<<"$presentation")" -ge 1 ] && [ "$(grep -c . <<<"$presentation")" -le 6 ] &&
    pass "the click: one aborted line after the rows done" || fail "presentation rows after the click: $presentation"
grep -q '^Direct3D presents through a flip-model swap chain' <<<"$report" && ! grep -qiw 'inf\|nan' <<<"$report" &&
    pass "the click: closing paragraph, no inf or nan" || fail "report after the click: $(tail -5 <<<"$report")"
[ -z "$(xdotool search --name '^Quillmoor benchmark$' 2>/dev/null)" ] && pass "the click: the presentation window is gone" ||
    fail "the presentation window is still there"
driver end "$caption" 60 >/dev/null && wait "$windowed" 2>/dev/null; kill -0 "$windowed" 2>/dev/null &&
    fail "the windowed run did not end" || pass "the windowed run ended"
finish

#!/usr/bin/env bash
# The build helpers of the scripts speak only when something happens: a tree
# is configured once and then in silence, an up-to-date build says nothing, a
# changed source announces its build once, and a failed one shows the error.
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/../../scripts/lib/common.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

# A project of one small program stands in for the real trees.
qm_root="$work/source" qm_jobs=2
mkdir -p "$qm_root"
printf 'cmake_minimum_required(VERSION 3.16)\nproject(tiny C)\nadd_executable(tiny tiny.c)\n' >"$qm_root/CMakeLists.txt"
printf 'int main(void) { return 0; }\n' >"$qm_root/tiny.c"
tree="$qm_root/build"

# said LABEL WANT COMMAND...: COMMAND's standard output is WANT.
said() {
    local label="$1" want="$2" got; shift 2
    got=$("$@" 2>"$work/errors")
    [ "$got" = "$want" ] && pass "$label" || fail "$label: said [$got], wanted [$want]"
}
announce="Building tiny in build with 2 jobs (QM_JOBS sets the number)"
said "a new tree is configured" "Configuring build" qm_configure "$tree" -DCMAKE_BUILD_TYPE=Release
said "a configured tree in silence" "" qm_configure "$tree" -DCMAKE_BUILD_TYPE=Release
said "a first build announces itself" "$announce" qm_build_tree "$tree" tiny
said "an up-to-date build says nothing" "" qm_build_tree "$tree" tiny
said "an up-to-date tree, all of it, says nothing" "" qm_build_tree "$tree"
touch "$qm_root/tiny.c"
said "a changed source: announced once" "$announce" qm_build_tree "$tree" tiny
printf 'int main(void) { return missing; }\n' >"$qm_root/tiny.c"
if qm_build_tree "$tree" tiny >/dev/null 2>"$work/errors"; then
    fail "a broken source built"
else
    grep -q 'error: .*missing.* undeclared' "$work/errors" && pass "a failed build shows the compiler's error" ||
        fail "a failed build said [$(tr '\n' ' ' <"$work/errors")]"
fi

[ "$failures" -eq 0 ] && echo "all passed" || echo "$failures failed"
exit $((failures > 0))

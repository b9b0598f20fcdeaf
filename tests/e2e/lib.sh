# Common set-up of the end-to-end tests: a private prefix and display, torn
# down on exit, and small assertion helpers. Source it with the program path as $1.
set -u
SCR="$1"
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/../../tools/wine-prefix.sh"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }
finish() { [ "$failures" -eq 0 ] && echo "all passed" || echo "$failures failed"; exit $((failures > 0)); }

e2e_cleanup() { qm_prefix_down; qm_display_down; }
trap e2e_cleanup EXIT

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
finish() { [ "$failures" -eq 0 ] && echo "all passed" || echo "$failures failed"; exit $((failures > 0)); }

e2e_cleanup() { qm_prefix_down; qm_display_down; }
trap e2e_cleanup EXIT

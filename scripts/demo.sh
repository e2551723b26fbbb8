#!/usr/bin/env bash
# The program on your own display against the scripted router of the tests (a Linux 2.6
# router with ADSL and wireless behind busybox telnetd on 127.0.0.1), with a private
# configuration that is removed afterwards; your own settings are not touched.
#
#   scripts/demo.sh            (build folder: $VELMORA_BUILD or build/default)
#
# Ends when you close the program (File/Exit, or Close in the tray icon's menu).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${VELMORA_BUILD:-$top/build/default}
[ -n "${DISPLAY:-}" ] || { echo "demo: no DISPLAY" >&2; exit 1; }

"$top/scripts/install-deps.sh"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j 6 --target velmora velmora_images velmora_catalogs >/dev/null

work=$(mktemp -d /tmp/velmora-demo.XXXXXX)
chmod 755 "$work"
router_pid=""
cleanup() {
  [ -n "$router_pid" ] && "$top/scripts/scriptedrouter.sh" stop "$router_pid"
  rm -rf "$work"
}
trap cleanup EXIT
# The private configuration and runtime folder are exported into this shell; your home
# folder stays (the display's authority is found there).
own_home=$HOME
eval "$("$top/scripts/scriptedrouter.sh" start "$work/router")"
export HOME=$own_home
router_pid=$VELMORA_ROUTER_PID
echo "demo: scripted router on 127.0.0.1:$VELMORA_ROUTER_PORT (login admin / velmora-demo)"
"$build/velmora"

#!/usr/bin/env bash
# The program on your own display against the scripted router of the tests (a Linux 2.6
# router with ADSL and wireless behind busybox telnetd on 127.0.0.1), with a private
# configuration that is removed afterwards; your own settings are not touched.
#
#   scripts/demo.sh            (build folder: $VELMORA_BUILD or build/default)
#
# Ends when you close the program (File/Exit, or Close in the tray icon's menu).
set -euo pipefail
. "$(dirname "$0")/program-session.sh"
[ -n "${DISPLAY:-}" ] || { echo "demo: no DISPLAY" >&2; exit 1; }

session_build
session_begin demo
# The private configuration and runtime folder are exported into this shell; your home
# folder stays (the display's authority is found there).
own_home=$HOME
session_router
export HOME=$own_home
echo "demo: scripted router on 127.0.0.1:$VELMORA_ROUTER_PORT (login admin / velmora-demo)"
"$build/velmora"

#!/usr/bin/env bash
# A throwaway X desktop for the GUI tests: Xvfb (1280x1024x24, no TCP), the openbox
# window manager and a trayer notification area.
#
#   eval "$(scripts/testdesktop.sh start)"   # sets DISPLAY and VELMORA_DESKTOP_PIDS
#   scripts/testdesktop.sh stop              # ends the processes in VELMORA_DESKTOP_PIDS
#   scripts/testdesktop.sh stop PID...       # or the ones given
#
# `start` prints only the shell lines to eval; the programs' own output goes to
# $VELMORA_DESKTOP_LOG (default: /tmp/velmora-desktop-<display>.log).
# Tests that move the mouse or type should hold the ctest RESOURCE_LOCK "velmora_display",
# so two of them never drive the same screen at once.
set -euo pipefail

first_display=${VELMORA_FIRST_DISPLAY:-100}
tries=50

# True when the X selection $1 has an owner on $DISPLAY (WM_S0: a window manager runs;
# _NET_SYSTEM_TRAY_S0: a notification area runs).
selection_owned() {
  python3 - "$1" <<'EOF' 2>/dev/null
import ctypes, sys
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XGetSelectionOwner.restype = ctypes.c_ulong
x.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
d = x.XOpenDisplay(None)
if not d:
    sys.exit(1)
owner = x.XGetSelectionOwner(d, x.XInternAtom(d, sys.argv[1].encode(), 0))
x.XCloseDisplay(d)
sys.exit(0 if owner else 1)
EOF
}

# Waits up to 20 s for the command "$@" to succeed while process $pid lives.
wait_for() {
  local pid=$1; shift
  local i
  for ((i = 0; i < 400; i++)); do
    "$@" && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.05
  done
  return 1
}

stop_pids() {
  local pid i alive
  for pid in "$@"; do kill -TERM "$pid" 2>/dev/null || true; done
  for ((i = 0; i < 100; i++)); do
    alive=0
    for pid in "$@"; do kill -0 "$pid" 2>/dev/null && alive=1; done
    [ $alive -eq 0 ] && return 0
    sleep 0.05
  done
  for pid in "$@"; do kill -KILL "$pid" 2>/dev/null || true; done
}

start() {
  local n xvfb="" log
  for ((n = first_display; n < first_display + tries; n++)); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    log=${VELMORA_DESKTOP_LOG:-/tmp/velmora-desktop-$n.log}
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp </dev/null >"$log" 2>&1 &
    xvfb=$!
    # Another server may have taken the number in the meantime: Xvfb then exits.
    if wait_for "$xvfb" test -S "/tmp/.X11-unix/X$n"; then
      break
    fi
    stop_pids "$xvfb"
    xvfb=""
  done
  if [ -z "$xvfb" ]; then
    echo "testdesktop: no free display from :$first_display on" >&2
    exit 1
  fi
  export DISPLAY=":$n"
  openbox </dev/null >>"$log" 2>&1 &
  local wm=$!
  trayer --edge top --align right --widthtype pixel --width 200 \
         --heighttype pixel --height 24 </dev/null >>"$log" 2>&1 &
  local tray=$!
  if ! wait_for "$wm" selection_owned WM_S0 || ! wait_for "$tray" selection_owned _NET_SYSTEM_TRAY_S0; then
    echo "testdesktop: openbox or trayer did not start on $DISPLAY (see $log)" >&2
    stop_pids "$tray" "$wm" "$xvfb"
    exit 1
  fi
  echo "export DISPLAY=$DISPLAY"
  echo "export VELMORA_DESKTOP_PIDS=\"$tray $wm $xvfb\""
}

case "${1:-}" in
  start) start ;;
  stop)
    shift
    if [ $# -gt 0 ]; then
      stop_pids "$@"
    elif [ -n "${VELMORA_DESKTOP_PIDS:-}" ]; then
      # shellcheck disable=SC2086
      stop_pids $VELMORA_DESKTOP_PIDS
    fi ;;
  *) echo "usage: $0 start | stop [PID...]" >&2; exit 2 ;;
esac

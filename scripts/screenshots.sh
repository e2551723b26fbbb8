#!/usr/bin/env bash
# Pictures of the running program: builds it, starts the scripted router (a Linux 2.6
# router with ADSL and wireless) behind busybox telnetd on loopback, runs the program on
# a throwaway test desktop with a private configuration that points at the router,
# waits for "Connected to" in the window title and saves, into OUTDIR:
#   page-N.png   the main window, once per notebook page
#   tray.png     the notification area with the program's icon (scaled up)
#   about.png    the About box
#   restart.png  the question of Tools/Restart Router
#
#   scripts/screenshots.sh OUTDIR        (build folder: $VELMORA_BUILD or build/default;
#                                         VELMORA_LANG=158 for the Russian window)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
[ $# -eq 1 ] || { echo "usage: $0 OUTDIR" >&2; exit 2; }
mkdir -p "$1"
out=$(cd "$1" && pwd)
build=${VELMORA_BUILD:-$top/build/default}

"$top/scripts/install-deps.sh"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j 6 --target velmora velmora_images velmora_catalogs >/dev/null

work=$(mktemp -d /tmp/velmora-shots.XXXXXX)
# the router's shell runs as the throwaway login and reads its files from here
chmod 755 "$work"
app="" router_pid="" desktop_pids=""
cleanup() {
  [ -n "$app" ] && kill -TERM "$app" 2>/dev/null && for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
  [ -n "$app" ] && kill -KILL "$app" 2>/dev/null || true
  [ -n "$router_pid" ] && "$top/scripts/scriptedrouter.sh" stop "$router_pid"
  [ -n "$desktop_pids" ] && "$top/scripts/testdesktop.sh" stop $desktop_pids
  rm -rf "$work"
}
trap cleanup EXIT

eval "$("$top/scripts/testdesktop.sh" start)"
desktop_pids=$VELMORA_DESKTOP_PIDS
eval "$("$top/scripts/scriptedrouter.sh" start "$work/router")"
router_pid=$VELMORA_ROUTER_PID

"$build/velmora" >"$work/program.log" 2>&1 &
app=$!

# Waits up to $1 seconds for the command after it to succeed.
wait_for() {
  local seconds=$1; shift
  local i
  for ((i = 0; i < seconds * 10; i++)); do
    "$@" && return 0
    kill -0 "$app" 2>/dev/null || { echo "screenshots: the program ended (see $work/program.log)" >&2; cat "$work/program.log" >&2; exit 1; }
    sleep 0.1
  done
  return 1
}
frame=""
find_frame() {
  local id
  for id in $(xdotool search --all --pid "$app" --name '^Velmora' 2>/dev/null); do
    case "$(xdotool getwindowname "$id")" in Velmora*) frame=$id; return 0 ;; esac
  done
  return 1
}
# "Velmora[Connected to 127.0.0.1]" in any language: only that state ends with the host
connected() { xdotool getwindowname "$frame" | grep -q '127\.0\.0\.1\]$'; }

wait_for 30 find_frame || { echo "screenshots: no main window" >&2; exit 1; }
wait_for 60 connected || { echo "screenshots: not connected: $(xdotool getwindowname "$frame")" >&2; exit 1; }
# The levels come with the second samples after the connection: the router has been
# asked for its memory twice (total, then used) and a moment later the bar shows them.
levels() { [ "$(grep -o 'cat /proc/meminfo' "$work/router/received.log" | wc -l)" -ge 3 ]; }
wait_for 90 levels || echo "screenshots: no level samples yet" >&2
sleep 2

# (with the window manager's frame, so the title line shows)
shot() { import -frame -window "$1" "$2"; }

# Keys go to the focused window (the toolkit ignores keys sent to a window directly).
# One picture per page: Ctrl+Tab goes on until the first page comes round again.
xdotool windowactivate --sync "$frame" 2>/dev/null || true
shot "$frame" "$out/page-1.png"
first=$(md5sum <"$out/page-1.png")
for n in $(seq 2 12); do
  xdotool key ctrl+Tab
  sleep 1
  shot "$frame" "$work/page.png"
  [ "$(md5sum <"$work/page.png")" = "$first" ] && break
  mv "$work/page.png" "$out/page-$n.png"
done

# The notification area (trayer, top right), four times its size.
import -window root -crop 200x24+1080+0 "$work/tray.png"
convert "$work/tray.png" -filter point -resize 400% "$out/tray.png"

# Dialogs: the About box, then the question of Restart Router (answered No), opened
# through the menu bar by keys alone, whatever the language: F10 opens the first menu.
dialog=""
find_dialog() {
  local id
  for id in $(xdotool search --all --pid "$app" --onlyvisible --name "$1" 2>/dev/null); do
    [ "$id" != "$frame" ] && { dialog=$id; return 0; }
  done
  return 1
}
xdotool windowactivate --sync "$frame" 2>/dev/null || true
xdotool key --delay 400 F10 Right Right Right Up Return
if wait_for 10 find_dialog 'About|^О '; then
  sleep 1
  shot "$dialog" "$out/about.png"
  xdotool key Escape
else
  echo "screenshots: the About box did not open" >&2
fi
sleep 1
xdotool windowactivate --sync "$frame" 2>/dev/null || true
xdotool key --delay 400 F10 Right Right Down Return
if wait_for 10 find_dialog 'Question|Вопрос'; then
  sleep 1
  shot "$dialog" "$out/restart.png"
  xdotool key Escape
else
  echo "screenshots: the Restart Router question did not open" >&2
fi

ls "$out"

# shellcheck shell=bash
# Sourced by the scripts that run the program against the scripted router. Sets $top and
# $build (build folder: $VELMORA_BUILD or build/default); $session_tag prefixes messages.
#   session_build            installs the packages and builds the program
#   session_begin NAME       a work folder $work (/tmp/velmora-NAME.XXXXXX), and on exit
#                            the program, router and desktop ended and $work removed
#   session_desktop          the throwaway test desktop ($DISPLAY)
#   session_router           the scripted router in $work/router, exporting the private
#                            configuration that points at it
#   session_program          the program in the background ($app, log $work/program.log)
#   session_wait_connected   waits for the main window ($frame) to say "Connected to"
#   wait_for SECONDS CMD...  waits for CMD to succeed; exits when the program ends
#   turn_to_page N           the main window's notebook on page N (1: the first) with the
#                            focus on its tabs
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${VELMORA_BUILD:-$top/build/default}
session_tag=${session_tag:-$(basename "$0" .sh)}
app="" router_pid="" desktop_pids="" frame="" work=""

session_build() {
  "$top/scripts/install-deps.sh"
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" -j 6 --target velmora velmora_images velmora_catalogs >/dev/null
}

session_cleanup() {
  [ -n "$app" ] && kill -TERM "$app" 2>/dev/null && for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
  [ -n "$app" ] && kill -KILL "$app" 2>/dev/null || true
  [ -n "$router_pid" ] && "$top/scripts/scriptedrouter.sh" stop "$router_pid"
  [ -n "$desktop_pids" ] && "$top/scripts/testdesktop.sh" stop $desktop_pids
  [ -z "$work" ] || rm -rf "$work"
}

session_begin() {
  work=$(mktemp -d "/tmp/velmora-$1.XXXXXX")
  # the router's shell runs as the throwaway login and reads its files from here
  chmod 755 "$work"
  trap session_cleanup EXIT
}

session_desktop() {
  eval "$("$top/scripts/testdesktop.sh" start)"
  desktop_pids=$VELMORA_DESKTOP_PIDS
}

session_router() {
  eval "$("$top/scripts/scriptedrouter.sh" start "$work/router")"
  router_pid=$VELMORA_ROUTER_PID
}

session_program() {
  "$build/velmora" >"$work/program.log" 2>&1 &
  app=$!
}

wait_for() {
  local seconds=$1; shift
  local i
  for ((i = 0; i < seconds * 10; i++)); do
    "$@" && return 0
    kill -0 "$app" 2>/dev/null || { echo "$session_tag: the program ended (see $work/program.log)" >&2; cat "$work/program.log" >&2; exit 1; }
    sleep 0.1
  done
  return 1
}

# A shown window of the program other than the main window whose title matches the
# pattern; its id goes into $dialog.
dialog=""
find_dialog() {
  local id
  for id in $(xdotool search --all --pid "$app" --onlyvisible --name "$1" 2>/dev/null); do
    [ "$id" != "$frame" ] && { dialog=$id; return 0; }
  done
  return 1
}
# The notebook's tab row as a picture (to see a page turn).
tab_row() { import -window "$frame" -crop 600x22+0+92 +repage "$1"; }

# Keys go to the focused window (the toolkit ignores keys sent to a window directly). Two
# clicks on the leftmost tab shown put the focus on the tabs (a click on another page's
# tab only turns to it, and that page may take the focus), Home turns to the first page
# (the tab row scrolls with the pages), Page Down then to the next ones.
turn_to_page() {
  local n before
  xdotool windowactivate --sync "$frame" 2>/dev/null || true
  xdotool mousemove --window "$frame" 30 103 click 1
  sleep 0.5
  xdotool click 1
  sleep 0.5
  xdotool key Home
  sleep 0.5
  for ((n = 1; n < $1; n++)); do
    before=$(tab_row png:- | md5sum)
    xdotool key Page_Down
    # up to 5 s for the tab row to change (a busy program paints late)
    for _ in $(seq 25); do
      sleep 0.2
      [ "$(tab_row png:- | md5sum)" = "$before" ] || break
    done
  done
  sleep 1
}

session_find_frame() {
  local id
  for id in $(xdotool search --all --pid "$app" --name '^Velmora' 2>/dev/null); do
    case "$(xdotool getwindowname "$id")" in Velmora*) frame=$id; return 0 ;; esac
  done
  return 1
}
# "Velmora[Connected to 127.0.0.1]" in any language: only that state and "Connecting to:
# 127.0.0.1" end with the host, and only the latter has a colon before it
session_connected() { xdotool getwindowname "$frame" | grep -q '[^:] 127\.0\.0\.1\]$'; }

session_wait_connected() {
  wait_for 30 session_find_frame || { echo "$session_tag: no main window" >&2; exit 1; }
  wait_for 60 session_connected || { echo "$session_tag: not connected: $(xdotool getwindowname "$frame")" >&2; exit 1; }
}

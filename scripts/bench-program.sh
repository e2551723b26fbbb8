#!/usr/bin/env bash
# What the running program costs: it is connected to the scripted router (the one of
# scripts/screenshots.sh) on a throwaway test desktop and left polling; over one minute
# the CPU time of the process (utime + stime of /proc/PID/stat) and at its end the
# resident memory (VmRSS) are measured. Targets: at most 1 % of one core, 80 MB.
#
#   scripts/bench-program.sh [SECONDS]     (default 60; build folder: $VELMORA_BUILD or build/default)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${VELMORA_BUILD:-$top/build/default}
seconds=${1:-60}

"$top/scripts/install-deps.sh"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j 6 --target velmora velmora_images velmora_catalogs >/dev/null

work=$(mktemp -d /tmp/velmora-bench.XXXXXX)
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

frame=""
for _ in $(seq 300); do
  for id in $(xdotool search --all --pid "$app" --name '^Velmora' 2>/dev/null); do
    xdotool getwindowname "$id" | grep -q 'Connected to' && frame=$id
  done
  [ -n "$frame" ] && break
  kill -0 "$app" || { cat "$work/program.log" >&2; exit 1; }
  sleep 0.1
done
[ -n "$frame" ] || { echo "bench: the program did not connect" >&2; exit 1; }
# Settled: the levels have been sampled.
sleep 15

ticks() { awk '{ print $14 + $15 }' "/proc/$app/stat"; }
hz=$(getconf CLK_TCK)
start=$(ticks)
sleep "$seconds"
end=$(ticks)
rss=$(awk '/^VmRSS/ { print $2 }' "/proc/$app/status")
kill -0 "$app" || { echo "bench: the program ended" >&2; exit 1; }
awk -v t=$((end - start)) -v hz="$hz" -v s="$seconds" -v rss="$rss" 'BEGIN {
  cpu = 100 * t / hz / s
  printf "CPU: %.2f %% of one core over %d s (%d ticks of 1/%d s; target <= 1 %%)\n", cpu, s, t, hz
  printf "RSS: %.1f MB (target <= 80 MB)\n", rss / 1024
  exit !(cpu <= 1 && rss <= 80 * 1024)
}'

#!/usr/bin/env bash
# What the running program costs: it is connected to the scripted router (the one of
# scripts/screenshots.sh) on a throwaway test desktop and left polling; over one minute
# the CPU time of the process (utime + stime of /proc/PID/stat) and at its end the
# resident memory (VmRSS) are measured. Targets: at most 1 % of one core, 80 MB.
#
#   scripts/bench-program.sh [SECONDS]     (default 60; build folder: $VELMORA_BUILD or build/default)
set -euo pipefail
seconds=${1:-60}
. "$(dirname "$0")/program-session.sh"
session_tag=bench

session_build
session_begin bench
session_desktop
session_router
session_program
session_wait_connected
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

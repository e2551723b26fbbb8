#!/usr/bin/env bash
# The program's resident memory with a full NAT table shown: the scripted router of
# scripts/screenshots.sh serves 65,536 connections to peers on the Internet, the
# Connections page is selected (the table is then asked for at every pass) and, once it
# has been read a few times, the process's VmRSS is measured. Target: 150 MB.
#
#   scripts/bench-connections.sh [ENTRIES]     (default 65536; build folder: $VELMORA_BUILD or build/default)
set -euo pipefail
entries=${1:-65536}
. "$(dirname "$0")/program-session.sh"
session_tag=bench-connections

session_build
session_begin connections
session_desktop
session_router
# the table, as a 2.6 kernel prints it: LAN hosts to public peers
python3 - "$entries" >"$work/router/fixtures/linux26-public/files/proc/net/ip_conntrack" <<'PY'
import sys
n = int(sys.argv[1])
x = 12345
def public(a):
    b = a >> 24
    return not (b in (0, 10, 127) or b >= 224 or (a >> 20) == 0xAC1 or (a >> 16) == 0xC0A8
                or (a >> 22) == (100 << 2 | 1) or (a >> 16) == 0xA9FE)
out = []
for i in range(n):
    while True:
        x = (x * 1664525 + 1013904223) & 0xFFFFFFFF
        if public(x):
            break
    dst = "%d.%d.%d.%d" % (x >> 24, x >> 16 & 255, x >> 8 & 255, x & 255)
    src = "192.168.%d.%d" % (i % 4, 2 + i % 250)
    sport, dport = 1024 + i % 60000, x % 65535
    proto = "udp      17" if i % 4 == 3 else "tcp      6"
    state = "" if i % 4 == 3 else "ESTABLISHED "
    out.append("%s %d %ssrc=%s dst=%s sport=%d dport=%d packets=3 bytes=180 src=%s dst=203.0.113.77 sport=%d dport=%d packets=2 bytes=120 [ASSURED] mark=0 use=1 "
               % (proto, i * 7 % 432000, state, src, dst, sport, dport, dst, dport, sport))
sys.stdout.write("\n".join(out) + "\n")
PY
chmod a+r "$work/router/fixtures/linux26-public/files/proc/net/ip_conntrack"
session_program
session_wait_connected
asked() { { grep -ao 'cat /proc/net/ip_conntrack' "$work/router/received.log" || true; } | wc -l; }
# the Connections page stands second
xdotool windowactivate --sync "$frame" 2>/dev/null || true
sleep 2
xdotool key ctrl+Tab
before=$(asked)
read_twice() { [ "$(asked)" -ge $((before + 3)) ]; }
wait_for 240 read_twice || echo "bench-connections: the table was read only $(($(asked) - before)) times" >&2
sleep 5
rss=$(awk '/^VmRSS/ { print $2 }' "/proc/$app/status")
hwm=$(awk '/^VmHWM/ { print $2 }' "/proc/$app/status")
[ -n "${VELMORA_SHOT:-}" ] && import -window "$frame" "$VELMORA_SHOT"
awk -v rss="$rss" -v hwm="$hwm" -v n="$entries" 'BEGIN {
  printf "connections: %d; RSS: %.1f MB, peak %.1f MB (target <= 150 MB)\n", n, rss / 1024, hwm / 1024
  exit !(rss <= 150 * 1024)
}'

#!/usr/bin/env bash
# The whole program against the scripted router: builds it (unless --no-build), runs it
# on a throwaway test desktop with a private configuration that points at the router
# (tests/peers/routershell.py behind busybox telnetd on loopback) and lets it poll once
# a second for a few minutes. Stored before the start: a port-forwarding rule, both MAC
# lists, the memory level's warning reaction (a flush, at 1 %, so the fixture's level
# fires it), a syslog reaction (reboot on "velmora-e2e-reboot"), a pinged host that
# never answers (the loopback broadcast address) whose action sends a script to the
# router after three failures, mail of the application log and of syslog messages to a
# local SMTP server (tests/smtp/smtpserver.py) and the application log written to a
# folder. While it polls: every notebook page is visited (twice: before and after the
# reconnection), matching and other syslog messages are sent with logger, an address
# is added to the White List through the MAC input dialog, and the router's session is
# killed so that the program reconnects. At the end one PASS or FAIL line per item;
# the exit status is 1 when one failed. Expected failures in the application log: the
# killed session ("Router connection destroyed", once) and, once per connection, the
# router's syslog set-up (a router on loopback is on no network adapter's network, so
# there is no address of this PC to point its syslog daemon at); and where TCP port 601
# cannot be bound before the start (taken by another program, or no root), the RFC 3195
# listener's failure.
#
#   scripts/endtoend.sh [--no-build]   (build folder: $VELMORA_BUILD or build/default;
#                                       VELMORA_E2E_KEEP=DIR keeps the logs and pictures)
set -euo pipefail
build_first=1
[ "${1:-}" = --no-build ] && build_first=0
. "$(dirname "$0")/program-session.sh"

[ $build_first = 0 ] || session_build
session_begin e2e
started=$SECONDS
failures=0
result() { # PASS|FAIL item [detail]
  local detail=${3:+ ($3)}
  echo "$1: $2$detail"
  [ "$1" = PASS ] || failures=$((failures + 1))
}
free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

smtp_pid=""
e2e_cleanup() {
  local status=$?
  [ -z "$smtp_pid" ] || kill -TERM "$smtp_pid" 2>/dev/null || true
  if [ -n "${VELMORA_E2E_KEEP:-}" ] && [ -n "$work" ]; then
    mkdir -p "$VELMORA_E2E_KEEP"
    cp -r "$work/router/received.log" "$work/program.log" "$work/applog" "$work/syslog" "$work/mail" \
      "$work/smtp.log" "$work/shots" "$VELMORA_E2E_KEEP/" 2>/dev/null || true
  fi
  session_cleanup
  exit $status
}
trap e2e_cleanup EXIT

session_desktop
session_router
conf=$work/router/config/tovin/tovin.conf
received=$work/router/received.log
syslog_port=$(sed -n 's/.*sl_udp_port="\([0-9]*\)".*/\1/p' "$conf")

# The mail server.
mkdir -p "$work/mail" "$work/applog" "$work/syslog" "$work/shots"
smtp_port=$(free_port)
/usr/bin/python3 "$top/tests/smtp/smtpserver.py" --port "$smtp_port" --log "$work/smtp.log" --out "$work/mail" \
  >"$work/smtpserver.out" 2>&1 &
smtp_pid=$!

# The ping host's action: a script for the router.
ping_host=127.255.255.255
printf 'echo velmora-e2e-ping-action\n' >"$work/ping-action.sh"

# Options: polling once a second, the router's pings of an address its fixture answers,
# mail every minute of everything, the application and syslog logs in daily files.
opts="gui_updt_speed=\"1\" gui_rtt_host=\"192.0.2.1\""
opts+=" smtp_srv=\"127.0.0.1\" smtp_srv_port=\"$smtp_port\" smtp_from=\"velmora@example.org\""
opts+=" smtp_to=\"owner@example.org\" smtp_app_log=\"true\" smtp_sys_log=\"true\""
opts+=" smtp_save_syslog_level=\"7\" smtp_send_int=\"60\""
opts+=" applog_save_enbl=\"true\" applog_save_flnm=\"$work/applog\""
opts+=" sl_log_enable_autosave=\"true\" sl_log_dir=\"$work/syslog\""
# Thresholds: only the memory level reacts (a flush in its warning zone, 1 % to 100 %);
# the syslog reaction reboots on its pattern.
levels='<property id="1" w_lvl="80" a_lvl="95" w_strat="0" a_strat="0" repair="false"/>'
levels+='<property id="2" w_lvl="1" a_lvl="100" w_strat="1" a_strat="0" repair="false"/>'
levels+='<property id="3" w_lvl="90" a_lvl="95" w_strat="0" a_strat="0" repair="false"/>'
levels+='<property id="4" w_lvl="99" a_lvl="100" w_strat="0" a_strat="0" repair="false"/>'
levels+='<action id="0" pattern="velmora-e2e-reboot" act="2"/>'
sed -i "s|gui_check_upd=\"false\"/>|gui_check_upd=\"false\" $opts>$levels</properties>|" "$conf"
grep -q 'velmora-e2e-reboot' "$conf" || { echo "endtoend: the options were not stored" >&2; exit 1; }
cat >>"$conf" <<CONF
ping=<ping><entry ip="$ping_host" intrvl="5" act_cnt="3" act="3" file="$work/ping-action.sh" color="rgb(220, 0, 0)" status="0"/></ping>
portforward=<portforward><entry name="Web server" proto="1" ip="192.168.10.20" from="8080" from_to="8080" to="80" enabled="true"/></portforward>
maclist_0=<maclist block_others="false"><mac sched="" sched_enbl="false">00:1B:63:C4:7E:10</mac></maclist>
maclist_1=<maclist block_others="false"><mac sched="" sched_enbl="false">00:25:9C:01:02:03</mac></maclist>
CONF

# The RFC 3195 listener takes TCP port 601, which another program on this PC may hold
# (or which needs root): then the application log tells so, and that is expected.
rfc3195_busy=""
python3 -c 'import socket; s = socket.socket(); s.bind(("0.0.0.0", 601)); s.listen(1)' 2>/dev/null ||
  { rfc3195_busy=1; echo "endtoend: TCP port 601 cannot be bound here: the syslog server's RFC 3195 listener will fail"; }

session_program
session_wait_connected
connected_at=$SECONDS
echo "endtoend: connected after $((connected_at - started)) s"

send_syslog() { # priority message
  logger -n 127.0.0.1 -P "$syslog_port" -d --rfc3164 -p "$1" -t e2e "$2"
}
# What the router received, one command line a line (the program ends them with CR).
router_lines() { tr '\r' '\n' <"$received"; }
sent() { router_lines | grep -a -- "$1" >/dev/null; }  # (all read: no SIGPIPE under pipefail)
count_sent() { router_lines | grep -ac -- "$1" || true; }
applog_text() { cat "$work/applog/"*.log 2>/dev/null | tr -d '\r' || true; }

# Syslog: two messages that match no reaction, one that reboots.
send_syslog daemon.info "dnsmasq: lease renewed for 192.168.10.20"
send_syslog kern.warning "eth0: link up, 100 Mbps"
sleep 2
reboots_before=$(count_sent '^reboot$')
send_syslog user.err "velmora-e2e-reboot requested by the test"
rebooted() { [ "$(count_sent '^reboot$')" -gt "$reboots_before" ]; }
if wait_for 30 rebooted; then
  sleep 3
  n=$(count_sent '^reboot$')
  if [ "$n" -eq 1 ]; then result PASS "syslog reaction" "one reboot for the one matching message"
  else result FAIL "syslog reaction" "$n reboots for one matching message"; fi
else
  result FAIL "syslog reaction" "the router got no reboot"
fi

# Pages with data: the levels come with the second samples after the connection.
levels_in() { [ "$(count_sent 'cat /proc/meminfo')" -ge 3 ]; }
wait_for 90 levels_in || true
stations() { [ "$(count_sent 'staTable')" -ge 2 ]; }
wait_for 60 stations || true
sleep 5

# Every notebook page, as scripts/screenshots.sh turns them: from the first page with
# the focus on the tabs Page Down until the tab row looks as before (the last page) or
# as at the first (it came round). Each page's picture must differ.
visit_pages() { # tag; prints the number of pages shown
  local tag=$1 first previous now n pages=1
  turn_to_page 1
  xdotool mousemove 1270 1010
  sleep 1
  tab_row "$work/tabs.png"
  import -window "$frame" "$work/shots/$tag-page-1.png"
  first=$(md5sum <"$work/tabs.png")
  previous=$first
  for n in $(seq 2 14); do
    xdotool key Page_Down
    # up to 5 s for the tab row to change (a slow build paints late), then the page
    for _ in $(seq 25); do
      sleep 0.2
      tab_row "$work/tabs.png"
      now=$(md5sum <"$work/tabs.png")
      [ "$now" = "$previous" ] || break
    done
    sleep 1
    tab_row "$work/tabs.png"
    now=$(md5sum <"$work/tabs.png")
    [ "$now" = "$first" ] || [ "$now" = "$previous" ] && break
    previous=$now
    import -window "$frame" "$work/shots/$tag-page-$n.png"
    pages=$n
  done
  turn_to_page 1
  echo "$pages"
}
distinct_pages() { # tag
  md5sum "$work/shots/$1"-page-*.png | cut -d' ' -f1 | sort -u | wc -l
}
# Performance, Connections, Bandwidth, Access, Port Forwarding, IP Settings, ADSL,
# SysLog, Ping, Wireless (added once the wireless driver has answered)
expected_pages=10
pages_before=$(visit_pages before)
if [ "$pages_before" -eq "$expected_pages" ] && [ "$(distinct_pages before)" -eq "$expected_pages" ]; then
  result PASS "every page shown" "$pages_before pages"
else
  result FAIL "every page shown" "$pages_before tabs, $(distinct_pages before) distinct pictures, $expected_pages expected"
fi
# What the pages show came from the router: a request of each page's kind was answered.
missing=""
for c in 'cat /proc/net/ip_conntrack' 'cat /proc/meminfo' 'cat /proc/net/dev' 'cat /proc/net/arp' \
  '^ifconfig$' 'staTable' '/bin/ping -c 3 192.0.2.1'; do
  sent "$c" || missing+=" [$c]"
done
if [ -z "$missing" ]; then result PASS "pages polled" "connections, levels, traffic, clients, IP settings, stations, pings"
else result FAIL "pages polled" "never asked:$missing"; fi

# A MAC list change while running: Add of the White List on the Access page (the
# fourth), an address typed, Return accepts.
new_mac=00:1B:63:C4:7E:20
turn_to_page 4
xdotool mousemove --window "$frame" 22 687 click 1
if wait_for 10 find_dialog 'Input MAC Address|Ввод MAC-адреса'; then
  sleep 1
  xdotool type --delay 50 "$new_mac"
  sleep 0.5
  xdotool key Return
  sleep 1
  find_dialog 'Input MAC Address|Ввод MAC-адреса' && { echo "endtoend: the MAC input dialog stayed open" >&2; xdotool key Escape; }
else
  echo "endtoend: the MAC input dialog did not open" >&2
fi
mac_sent() { sent "--mac-source $new_mac -j RETURN"; }
if wait_for 20 mac_sent; then result PASS "MAC list change" "$new_mac added through the dialog reached the router"
else result FAIL "MAC list change" "no rule for $new_mac"; fi
turn_to_page 1

# Disconnect: the router's session ends (its shell, a child of telnetd, is killed); the
# program must notice and connect again.
sessions=$(pgrep -P "$router_pid" || true)
if [ -z "$sessions" ]; then
  result FAIL "disconnect and reconnect" "no router session to end"
else
  # shellcheck disable=SC2086
  kill -TERM $sessions
  killed_at=$SECONDS
  disconnected() { ! session_connected; }
  if ! wait_for 30 disconnected; then
    result FAIL "disconnect and reconnect" "the title still says connected: $(xdotool getwindowname "$frame")"
  else
    echo "endtoend: after the disconnect: $(xdotool getwindowname "$frame")"
    if wait_for 90 session_connected; then
      result PASS "disconnect and reconnect" "connected again $((SECONDS - killed_at)) s after the router's session ended"
    else
      result FAIL "disconnect and reconnect" "$(xdotool getwindowname "$frame")"
    fi
  fi
fi

# More syslog messages after the reconnection (none of them reboots).
send_syslog local1.notice "pppd: Connect time 42 min"
send_syslog auth.crit "dropbear: bad password attempt for admin"

# Polling goes on; the pages once more after the reconnection.
rest=$((150 - (SECONDS - connected_at)))
[ "$rest" -le 0 ] || sleep "$rest"
pages_after=$(visit_pages after)
if [ "$pages_after" -eq "$expected_pages" ] && [ "$(distinct_pages after)" -eq "$expected_pages" ]; then
  result PASS "every page shown after the reconnection" "$pages_after pages"
else
  result FAIL "every page shown after the reconnection" \
    "$pages_after tabs, $(distinct_pages after) distinct pictures, $expected_pages expected"
fi
# A mail that carries the syslog messages of after the reconnection.
mailed() { grep -qa 'dropbear: bad password attempt' "$work/mail/"*.eml 2>/dev/null; }
wait_for 90 mailed || true
rest=$((210 - (SECONDS - connected_at)))
[ "$rest" -le 0 ] || sleep "$rest"
polled=$((SECONDS - connected_at))

# ---- the checks ----
if kill -0 "$app" 2>/dev/null; then result PASS "program running" "after $polled s of polling"
else result FAIL "program running" "it ended"; fi

if sent '^iptables -t nat -A velmonat[0-9A-Za-z]* -p tcp --dport 8080:8080 -j DNAT --to 192.168.10.20:80$' &&
  sent '^iptables -A velmopf[0-9A-Za-z]* -p tcp -d 192.168.10.20 --dport 80:80 -j ACCEPT$' &&
  sent '^iptables -t nat -I PREROUTING 1 -j velmonat[0-9A-Za-z]*$'; then
  result PASS "port-forwarding chain" "the stored rule 8080 -> 192.168.10.20:80"
else
  result FAIL "port-forwarding chain" "no DNAT rule for 192.168.10.20:80"
fi
if sent '^iptables -t mangle -A velmo[0-9A-Za-z]* -m mac --mac-source 00:1B:63:C4:7E:10 -j RETURN$' &&
  sent '^iptables -t mangle -A velmo[0-9A-Za-z]* -m mac --mac-source 00:25:9C:01:02:03 -j DROP$'; then
  result PASS "MAC rules" "the stored White and Black List entries"
else
  result FAIL "MAC rules" "the stored entries were not sent"
fi
flushes=$(count_sent '^echo 1 > /proc/sys/net/ipv4/route/flush$')
if [ "$flushes" -ge 1 ] && applog_text | grep $'\tDo Flush$' >/dev/null; then
  result PASS "level reaction" "$flushes flushes of the memory level's warning reaction"
else
  result FAIL "level reaction" "$flushes flushes sent"
fi
if [ "$(count_sent '^reboot$')" -eq 1 ] &&
  applog_text | grep 'Do Action: Reboot.Reason: Syslog message received\[.*velmora-e2e-reboot' >/dev/null; then
  result PASS "syslog reaction logged" "one reboot, none for the other messages"
else
  result FAIL "syslog reaction logged" "$(count_sent '^reboot$') reboots"
fi
actions=$(count_sent '^echo velmora-e2e-ping-action$')
if [ "$actions" -ge 1 ] && applog_text | grep "Ping Script Action fired, host:$ping_host. Done!" >/dev/null; then
  result PASS "ping action" "$actions scripts sent for $ping_host"
else
  # (ICMP needs a raw socket, or a datagram one allowed by net.ipv4.ping_group_range)
  result FAIL "ping action" "$actions scripts sent; user $(id -u), ping_group_range $(tr '\t' ' ' </proc/sys/net/ipv4/ping_group_range)"
fi
mails=$(ls "$work/mail" | wc -l)
if [ "$mails" -ge 1 ] && grep -qa 'Program started' "$work/mail/msg-1.eml" && mailed &&
  grep -qa 'Subject: Velmora LOG Files' "$work/mail/msg-1.eml"; then
  result PASS "mail" "$mails mails, with the application log and the syslog messages"
else
  result FAIL "mail" "$mails mails (see the SMTP log: $(tr '\n' ' ' <"$work/smtp.log" 2>/dev/null | cut -c1-200))"
fi
if grep -qa 'velmora-e2e-reboot' "$work/syslog/"*.log 2>/dev/null && grep -qa 'pppd: Connect time' "$work/syslog/"*.log; then
  result PASS "syslog file" "the received messages in the daily file"
else
  result FAIL "syslog file" "the messages are not in $work/syslog"
fi
# The application log: every entry that tells of a failure must be one the run provokes,
# at most once per connection: the killed session, and the router's syslog set-up (the
# router is on loopback, which is no network adapter's, so this PC has no address on the
# router's network to point its syslog daemon at).
connections=$(applog_text | grep -c $'\tRouter connection established$' || true)
errors=$(applog_text | cut -f3- | grep -iE 'fail|error|not connected|not answear|destroyed|cannot|refused|invalid|skipped|exceed' || true)
allowed='|Router connection destroyed|Syslog server auto-configuration failed'
[ -z "$rfc3195_busy" ] || allowed+='|Syslog server: cannot bind TCP port 601 .*'
unexpected=$(echo "$errors" | grep -vE "^($allowed)\$" || true)
destroyed=$(echo "$errors" | grep -c '^Router connection destroyed$' || true)
autoconf=$(echo "$errors" | grep -c '^Syslog server auto-configuration failed$' || true)
if [ "$connections" -lt 2 ]; then
  result FAIL "application log" "$connections connections in the file in $work/applog, 2 expected"
elif [ -n "$unexpected" ]; then
  result FAIL "application log" "unexpected: $(echo "$unexpected" | sort | uniq -c | tr '\n' ';')"
elif [ "$destroyed" -ne 1 ] || [ "$autoconf" -gt "$connections" ]; then
  result FAIL "application log" "$destroyed x 'Router connection destroyed', $autoconf x 'Syslog server auto-configuration failed'"
else
  result PASS "application log" "no error entries but the provoked ones: $destroyed x 'Router connection destroyed', $autoconf x 'Syslog server auto-configuration failed' ($connections connections)"
fi

# The end: asked to close as the desktop asks, the program ends by itself with status 0,
# and its output holds no failed assertion of the toolkit and no sanitizer report.
end_status="" app_pid=$app
if kill -TERM "$app" 2>/dev/null; then
  for _ in $(seq 300); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$app" 2>/dev/null; then
    end_status="still running 30 s after SIGTERM"
  else
    wait "$app" && end_status=0 || end_status=$?
  fi
  [ "$end_status" = "still running 30 s after SIGTERM" ] || app=""
fi
reports=$(grep -aE 'assert ".*" failed in|AddressSanitizer|LeakSanitizer|ThreadSanitizer|runtime error:' \
  "$work/program.log" | head -5 || true)
if [ "$end_status" = 0 ] && [ -z "$reports" ]; then
  result PASS "program end" "status 0 after SIGTERM, no failed assertion, no sanitizer report"
else
  result FAIL "program end" "status ${end_status:-none} of $app_pid; $(echo "$reports" | tr '\n' ';')"
fi

echo "endtoend: $((SECONDS - started)) s in all, $polled s of polling"
if [ "$failures" -ne 0 ]; then
  echo "endtoend: the application log:" >&2
  applog_text >&2
  echo "endtoend: the program's output:" >&2
  tail -50 "$work/program.log" >&2
  echo "FAIL: $failures of the checks"
  exit 1
fi
echo "PASS: all checks"

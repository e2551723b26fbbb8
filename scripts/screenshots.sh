#!/usr/bin/env bash
# Pictures of the running program: builds it, starts the scripted router (a Linux 2.6
# router with ADSL and wireless) behind busybox telnetd on loopback, runs the program on
# a throwaway test desktop with a private configuration that points at the router,
# waits for "Connected to" in the window title, lets it poll for a few minutes (once a
# second, the router's interface counters moving) and saves, into OUTDIR:
#   page-N.png   the main window, once per notebook page (Perfomance first, with the
#                levels and counters; Bandwidth with the rates and the router's pings;
#                IP Settings with the report of router and PC among them, Access with the
#                router's LAN clients and the access point's stations over both MAC lists,
#                Wireless with them)
#   tray.png     the notification area with the program's icon (scaled up)
#   traymenu.png the icon's menu of a right click (scaled up)
#   about.png    the About box
#   report.png   the compatibility report of Help/Add to Compatible Router List
#   restart.png  the question of Tools/Restart Router
#   update.png   the update dialog of Help/Check for Updates (a local server offers a
#                newer version)
#   wizard-address.png, wizard-telnet.png, wizard-telnet-advanced.png, wizard-ssh.png,
#   wizard-ssh-keys.png   the pages of Tools/Connection Wizard
#   problem.png  the connection-problem window after a wrong password in the wizard
#   applog.png   the Application Log window of View/Log
#   filter.png   the filter dialog of the Connections page
#   options-N.png  the options dialog of Tools/Options, once per page in the order of
#                its page tree
#   custom.png   the Custom settings dialog of the Custom tool
#   pfrule.png   the rule dialog of the Port Forwarding page (its page shows three rules
#                of the user's besides those of the programs listening on this PC)
#   adsl-settings.png  the ADSL page with the modem's settings panel (the Advanced tool)
#   macinput.png the MAC input dialog with its week grid, from Add of the Access page's
#                White List (both lists hold entries, shown on the Access page's picture)
#   pinghost.png the host dialog of the Ping page's Add, an address typed
#   progress.png the "Please wait" box while the router works through the ADSL panel's
#                Retrain (the router answers it slowly)
#
#   scripts/screenshots.sh OUTDIR        (build folder: $VELMORA_BUILD or build/default;
#                                         VELMORA_LANG=158 for the Russian window)
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 OUTDIR" >&2; exit 2; }
mkdir -p "$1"
out=$(cd "$1" && pwd)
. "$(dirname "$0")/program-session.sh"

session_build
session_begin shots
session_desktop
session_router
# The update server: a local web server whose manifest names a newer version.
mkdir -p "$work/update/download"
echo '<velmora version="9.0.0"><win>https://velmora.example.org/download/velmora-9.0.0.tar.gz</win></velmora>' \
  >"$work/update/download/vlmversion.xml"
update_port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -m http.server --bind 127.0.0.1 --directory "$work/update" "$update_port" >"$work/update.log" 2>&1 &
update_pid=$!
trap 'kill "$update_pid" 2>/dev/null || true; session_cleanup' EXIT
sed -i "s|gui_check_upd=\"false\"|& gui_upd_server=\"127.0.0.1:$update_port\"|" "$work/router/config/tovin/tovin.conf"
# Polling once a second, and the router's ping of an address its fixture answers.
sed -i 's|gui_check_upd="false"|& gui_updt_speed="1" gui_rtt_host="192.0.2.1"|' "$work/router/config/tovin/tovin.conf"
# A caret that blinks would make every picture of a text page another one.
mkdir -p "$XDG_CONFIG_HOME/gtk-3.0"
printf '[Settings]\ngtk-cursor-blink = false\n' >"$XDG_CONFIG_HOME/gtk-3.0/settings.ini"
# Two pinged hosts on loopback for the Ping page's graphs.
echo 'ping=<ping><entry ip="127.0.0.1" intrvl="1" act_cnt="3" act="0" file="" color="rgb(0, 0, 255)" status="0"/><entry ip="localhost" intrvl="2" act_cnt="3" act="1" file="" color="rgb(220, 0, 0)" status="0"/></ping>' \
  >>"$work/router/config/tovin/tovin.conf"
# Three port-forwarding rules: a port, a range, and one switched off.
echo 'portforward=<portforward><entry name="Web server" proto="1" ip="192.168.10.20" from="8080" from_to="8080" to="80" enabled="true"/><entry name="Game" proto="2" ip="192.168.10.21" from="27015" from_to="27030" to="27015" enabled="true"/><entry name="FTP" proto="0" ip="192.168.10.20" from="21" from_to="21" to="21" enabled="false"/></portforward>' \
  >>"$work/router/config/tovin/tovin.conf"
# Both MAC lists with entries: a wired client of the router with a week that blocks the
# nights and a station of the access point on the White List, two on the Black List.
night="$(python3 -c 'print("".join("0" if h < 7 else "1" for d in range(7) for h in range(24)))')"
echo "maclist_0=<maclist block_others=\"false\"><mac sched=\"$night\" sched_enbl=\"true\">00:1B:63:C4:7E:10</mac><mac sched=\"$(printf '1%.0s' $(seq 168))\" sched_enbl=\"false\">00:11:22:33:44:55</mac></maclist>" \
  >>"$work/router/config/tovin/tovin.conf"
echo "maclist_1=<maclist block_others=\"false\"><mac sched=\"\" sched_enbl=\"false\">00:25:9C:01:02:03</mac><mac sched=\"\" sched_enbl=\"false\">02:00:00:00:00:99</mac></maclist>" \
  >>"$work/router/config/tovin/tovin.conf"
session_program
session_wait_connected
polling_since=$SECONDS
# Messages for the Syslog page, sent by logger to the program's syslog port.
syslog_port=$(sed -n 's/.*sl_udp_port="\([0-9]*\)".*/\1/p' "$work/router/config/tovin/tovin.conf")
for m in "kern.err:kernel:eth0 link down" "daemon.warning:dnsmasq:no address range" \
  "local1.notice:pppd:Connect time 42 min" "user.info:login:root login on ttyS0" "auth.crit:dropbear:bad password"; do
  logger -n 127.0.0.1 -P "$syslog_port" -d --rfc3164 -p "${m%%:*}" -t "$(echo "$m" | cut -d: -f2)" "${m#*:*:}" || true
done
# The levels come with the second samples after the connection: the router has been
# asked for its memory twice (total, then used) and a moment later the bar shows them.
levels() { [ "$(grep -o 'cat /proc/meminfo' "$work/router/received.log" | wc -l)" -ge 3 ]; }
wait_for 90 levels || echo "screenshots: no level samples yet" >&2
# The IP Settings page shows its report once the router has answered "ifconfig".
ip_report() { grep -qa $'ifconfig\r' "$work/router/received.log"; }
wait_for 30 ip_report || echo "screenshots: the router was not asked for its IP settings" >&2
# Graphs with a few minutes in them: the traffic of the counters and three of the
# router's pings (one a minute).
pings() { [ "$(grep -o '/bin/ping -c 3' "$work/router/received.log" | wc -l)" -ge 3 ]; }
wait_for 240 pings || echo "screenshots: fewer than three pings" >&2
rest=$((150 - (SECONDS - polling_since)))
[ "$rest" -le 0 ] || sleep "$rest"
# The stations reach the Access page as wireless clients with the second station list.
stations() { [ "$(grep -o 'staTable' "$work/router/received.log" | wc -l)" -ge 3 ]; }
wait_for 60 stations || echo "screenshots: the access point was not asked for its stations" >&2
sleep 2

# (with the window manager's frame, so the title line shows)
shot() { import -frame -window "$1" "$2"; }

# One picture per page: from the first page with the focus on the tabs Page Down goes on
# until the tab row looks as before (the last page) or as at the first page (it came round).
turn_to_page 1
# the pointer off the tabs, whose hovered look would differ
xdotool mousemove 1270 1010
sleep 1
shot "$frame" "$out/page-1.png"
tab_row "$work/tabs.png"
first=$(md5sum <"$work/tabs.png")
previous=$first
for n in $(seq 2 12); do
  xdotool key Page_Down
  sleep 1
  tab_row "$work/tabs.png"
  now=$(md5sum <"$work/tabs.png")
  [ "$now" = "$first" ] || [ "$now" = "$previous" ] && break
  previous=$now
  shot "$frame" "$out/page-$n.png"
done

# The notification area (trayer, top right), four times its size.
import -window root -crop 200x24+1080+0 "$work/tray.png"
convert "$work/tray.png" -filter point -resize 400% "$out/tray.png"
# Its menu: a right click on the icon (the program's 16 pixels wide window in the tray),
# the pointer then away from the icon, whose tooltip would cover the menu. The picture:
# the menu with the tray above it, twice its size. Escape closes the menu.
tray_icon="" menu=""
for id in $(xdotool search --all --pid "$app" --onlyvisible 2>/dev/null); do
  eval "$(xdotool getwindowgeometry --shell "$id")"
  [ "$WIDTH" = 16 ] && [ "$Y" -lt 24 ] && tray_icon=$id
done
tray_menu() { # the program's window below the tray other than the main window
  local id
  for id in $(xdotool search --all --pid "$app" --onlyvisible 2>/dev/null); do
    [ "$id" = "$frame" ] && continue
    eval "$(xdotool getwindowgeometry --shell "$id")"
    [ "$Y" -lt 100 ] && [ "$WIDTH" -gt 40 ] && { menu="$WIDTH $HEIGHT $X $Y"; return 0; }
  done
  return 1
}
if [ -n "$tray_icon" ]; then
  xdotool mousemove --window "$tray_icon" 8 11 click 3
  sleep 0.3
  xdotool mousemove 700 900
  if wait_for 10 tray_menu; then
    sleep 1.5
    tray_menu
    read -r _ h x y <<<"$menu"
    left=$((x > 20 ? x - 20 : 0))
    import -window root -crop "$((1280 - left))x$((y + h + 20))+$left+0" +repage "$work/traymenu.png"
    convert "$work/traymenu.png" -filter point -resize 200% "$out/traymenu.png"
  else
    echo "screenshots: the tray icon's menu did not open" >&2
  fi
  xdotool key Escape
  sleep 1
else
  echo "screenshots: no tray icon" >&2
fi

# Dialogs: the About box, then the question of Restart Router (answered No), opened
# through the menu bar by keys alone, whatever the language: F10 opens the first menu.
xdotool windowactivate --sync "$frame" 2>/dev/null || true
xdotool key --delay 400 F10 Right Right Right Up Return
if wait_for 10 find_dialog 'About|^О '; then
  sleep 1
  shot "$dialog" "$out/about.png"
  xdotool key Escape
else
  echo "screenshots: the About box did not open" >&2
fi
# The compatibility report: the third item from the end of the Help menu.
sleep 1
xdotool windowactivate --sync "$frame" 2>/dev/null || true
xdotool key --delay 400 F10 Right Right Right Up Up Up Return
if wait_for 10 find_dialog 'compatible|совместим'; then
  sleep 1
  shot "$dialog" "$out/report.png"
  xdotool key Escape
else
  echo "screenshots: the compatibility report did not open" >&2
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
sleep 1
xdotool windowactivate --sync "$frame" 2>/dev/null || true
xdotool key --delay 400 F10 Right Right Right Up Up Return
if wait_for 10 find_dialog 'An update is available|Доступно обновление'; then
  # the pointer off the link, whose tooltip would cover the dialog
  xdotool mousemove 1270 1010
  sleep 1
  shot "$dialog" "$out/update.png"
  xdotool key Escape
else
  echo "screenshots: the update dialog did not open" >&2
fi

# The options dialog (the last item of the Tools menu), one picture per page: a click on
# the first entry of the page tree puts the focus there, then Down goes on until the
# dialog looks as before (the last page).
xdotool windowactivate --sync "$frame" 2>/dev/null || true
xdotool key --delay 400 F10 Right Right Up Return
if wait_for 10 find_dialog '^Options$|^Параметры$'; then
  options=$dialog
  sleep 1
  xdotool mousemove --window "$options" 40 18 click 1
  xdotool key Home
  xdotool mousemove 1270 1010
  sleep 1
  shot "$options" "$out/options-1.png"
  previous=$(import -window "$options" png:- | md5sum)
  for n in $(seq 2 12); do
    xdotool key Down
    sleep 1
    now=$(import -window "$options" png:- | md5sum)
    [ "$now" = "$previous" ] && break
    previous=$now
    shot "$options" "$out/options-$n.png"
  done
  xdotool key Escape
  sleep 1
else
  echo "screenshots: the options dialog did not open" >&2
fi

# The Custom settings dialog: the Custom tool opens it while no custom set is stored
# (where the tool stands depends on the language's toolbar labels). Escape cancels.
custom_x=597
[ "${VELMORA_LANG:-}" = 158 ] && custom_x=630
xdotool windowactivate --sync "$frame" 2>/dev/null || true
xdotool mousemove --window "$frame" "$custom_x" 75 click 1
if wait_for 10 find_dialog '^Custom settings$|^Свои настройки$'; then
  xdotool mousemove 1270 1010
  sleep 1
  shot "$dialog" "$out/custom.png"
  xdotool key Escape
  sleep 1
else
  echo "screenshots: the Custom settings dialog did not open" >&2
fi

# The application log: the last item of the View menu the keys reach (Help Panel is
# disabled while the help panel is shown).
sleep 1
xdotool windowactivate --sync "$frame" 2>/dev/null || true
xdotool key --delay 400 F10 Right Up Return
if wait_for 10 find_dialog 'Application Log|Журнал программы'; then
  sleep 1
  shot "$dialog" "$out/applog.png"
  xdotool key Escape
  sleep 1
else
  echo "screenshots: the application log did not open" >&2
fi

# The rule dialog of the Port Forwarding page (the fifth page): a click selects the
# first rule, two Tabs from the list reach Edit.
turn_to_page 5
xdotool mousemove --window "$frame" 60 259 click 1
sleep 0.5
xdotool key --delay 200 Tab Tab space
if wait_for 10 find_dialog 'Port Forwarding Rule|правила проброса'; then
  sleep 1
  shot "$dialog" "$out/pfrule.png"
  xdotool key Escape
  sleep 1
else
  echo "screenshots: the rule dialog of the Port Forwarding page did not open" >&2
fi

# The filter dialog of the Connections page (the second page): a click puts the focus in
# the find field, and four Tabs reach the Filter button (Next and Clear are disabled).
turn_to_page 2
xdotool mousemove --window "$frame" 110 144 click 1
sleep 0.5
xdotool key --delay 200 Tab Tab Tab Tab space
if wait_for 10 find_dialog 'Filter configuration|Настройка фильтров'; then
  sleep 1
  shot "$dialog" "$out/filter.png"
  xdotool key Escape
  sleep 1
else
  echo "screenshots: the filter dialog did not open" >&2
fi

# The MAC input dialog of the White List's Add (the first button below the list, at the
# same place in every language) on the Access page, the fourth: an address typed, Tab
# and space turn scheduling on, a drag along Sunday's first hours turns them off, and
# the pointer rests on a cell for its caption. Escape cancels.
turn_to_page 4
xdotool mousemove --window "$frame" 22 687 click 1
if wait_for 10 find_dialog 'Input MAC Address|Ввод MAC-адреса'; then
  sleep 1
  xdotool type --delay 50 00:1B:63:C4:7E:20
  xdotool key --delay 200 Tab space
  sleep 0.5
  xdotool mousemove --window "$dialog" 49 125 mousedown 1
  for x in 67 85 103 121; do xdotool mousemove --window "$dialog" "$x" 125; sleep 0.2; done
  xdotool mouseup 1
  xdotool mousemove --window "$dialog" 409 143
  sleep 1
  shot "$dialog" "$out/macinput.png"
  xdotool key Escape
  sleep 1
else
  echo "screenshots: the MAC input dialog did not open" >&2
fi

# The host dialog of the Ping page (the ninth; Wireless comes after it, added once the
# router's wireless driver has answered): a click selects the first host, Tab from the
# list reaches Add. An address typed into the host field (right in the dialog in every
# language); Escape cancels.
turn_to_page 9
xdotool mousemove --window "$frame" 100 609 click 1
sleep 0.5
xdotool key --delay 200 Tab space
if wait_for 10 find_dialog 'Add new server to Ping|Новый узел для пинга'; then
  sleep 1
  eval "$(xdotool getwindowgeometry --shell "$dialog")"
  xdotool mousemove --window "$dialog" $((WIDTH - 60)) 22 click 1
  sleep 0.3
  xdotool type --delay 50 192.0.2.1
  xdotool mousemove 1270 1010
  sleep 1
  shot "$dialog" "$out/pinghost.png"
  xdotool key Escape
  sleep 1
else
  echo "screenshots: the host dialog of the Ping page did not open" >&2
fi

# The ADSL page (the seventh tab) with its settings panel: the Advanced tool shows it
# (where the tool stands depends on the language's toolbar labels).
turn_to_page 7
advanced_x=275
[ "${VELMORA_LANG:-}" = 158 ] && advanced_x=372
xdotool mousemove --window "$frame" "$advanced_x" 54 click 1
xdotool mousemove 1270 1010
sleep 2
shot "$frame" "$out/adsl-settings.png"
# The "Please wait" box of a change sent to the router: the panel's Retrain, which the
# router answers slowly (60 lines 0.1 s apart, each part soon enough for the program's
# read). A click on the chosen modulation (where it stands depends on the language's
# layout of the panel), then two Tabs (the modulation's Apply, Retrain) and space.
for n in $(seq 60); do echo "dslmod: retrain $n"; done >"$work/router/fixtures/router/slow-retrain.txt"
printf 'echo "retrain" > /proc/sys/dev/dslmod\tslow-retrain.txt\tchunks=60 pause=100\n' \
  >>"$work/router/fixtures/router/commands"
modulation_at="24 539"
[ "${VELMORA_LANG:-}" = 158 ] && modulation_at="314 511"
# shellcheck disable=SC2086
xdotool mousemove --window "$frame" $modulation_at click 1
sleep 0.5
xdotool key --delay 300 Tab Tab space
if wait_for 10 find_dialog '^Please wait$|^Подождите$'; then
  sleep 1
  shot "$dialog" "$out/progress.png"
  progress_gone() { ! find_dialog '^Please wait$|^Подождите$'; }
  wait_for 30 progress_gone || echo "screenshots: the progress box stayed open" >&2
else
  echo "screenshots: the progress box did not open" >&2
fi
xdotool mousemove --window "$frame" "$advanced_x" 54 click 1
xdotool mousemove 1270 1010
sleep 1

# The connection wizard from the menu, over the stored connection. Its own loop takes the
# keys: Return on the protocol list opens it, elsewhere it presses Next/Finish. (Tools
# counted from its end: the keys skip Restart Router while it is disabled.)
wizard_open() {
  xdotool windowactivate --sync "$frame" 2>/dev/null || true
  xdotool key --delay 400 F10 Right Right Up Up Return
  wait_for 10 find_dialog 'Wizard|Мастер'
}
if wizard_open; then
  wizard=$dialog
  sleep 1
  shot "$wizard" "$out/wizard-address.png"
  # Next: from the address field (Escape only closes the list)
  xdotool key Return; sleep 0.5; xdotool key Escape Tab Return
  sleep 3
  shot "$wizard" "$out/wizard-telnet.png"
  # user, password, "Advanced settings" on
  xdotool key Tab Tab space
  sleep 1
  shot "$wizard" "$out/wizard-telnet-advanced.png"
  # back to the password: a wrong one, then Finish
  xdotool key shift+Tab shift+Tab ctrl+a
  xdotool type --delay 50 wrong-password
  xdotool key Return
  if wait_for 30 find_dialog 'password|пароль'; then
    sleep 1
    shot "$dialog" "$out/problem.png"
    xdotool key Escape
  else
    echo "screenshots: the connection-problem window did not open" >&2
  fi
  sleep 1
  xdotool key Escape
  sleep 2
else
  echo "screenshots: the connection wizard did not open" >&2
fi
# Again for SSH: the list's second entry, the router's port (the probe only wants an
# answer), Next; then "Use SSH Keys".
if wizard_open; then
  wizard=$dialog
  sleep 1
  xdotool key Return; sleep 0.5; xdotool key Down Return
  sleep 0.5
  xdotool key Tab Tab ctrl+a
  xdotool type "$VELMORA_ROUTER_PORT"
  xdotool key Return
  sleep 3
  shot "$wizard" "$out/wizard-ssh.png"
  xdotool key Tab Tab space
  sleep 1
  shot "$wizard" "$out/wizard-ssh-keys.png"
  xdotool key Escape
  # (the program ends more quickly with its link up than in the middle of a login)
  wait_for 60 session_connected || true
else
  echo "screenshots: the connection wizard did not open for SSH" >&2
fi

ls "$out"

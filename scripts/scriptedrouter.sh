#!/usr/bin/env bash
# The scripted router of the tests (tests/peers/routershell.py) behind busybox telnetd on
# 127.0.0.1, and a private configuration of the program that connects to it.
#
#   eval "$(scripts/scriptedrouter.sh start DIR [PORT])"
#       makes DIR/fixtures (a Linux 2.6 router with AR7 ADSL, wireless and moving
#       interface counters), starts the daemon (on PORT, or a free port) and prints
#       the shell lines to eval:
#       VELMORA_ROUTER_PORT, VELMORA_ROUTER_PID, and XDG_CONFIG_HOME, HOME and
#       XDG_RUNTIME_DIR under DIR, with the router's connection stored there.
#   scripts/scriptedrouter.sh stop PID
#
# The router's login is "admin" / "velmora-demo". The daemon and the shell run as the
# throwaway login velmora-rt when started as root (scripts/test-user.sh makes it).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
user_name=admin
user_password=velmora-demo

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

listening() {
  python3 - "$1" <<'PY' 2>/dev/null
import socket, sys
s = socket.socket()
s.settimeout(0.5)
sys.exit(0 if s.connect_ex(("127.0.0.1", int(sys.argv[1]))) == 0 else 1)
PY
}

# A fixture chain: linux26, with the AR7 DSL files over it, with the AR7 station table
# over those, and on top ppp0 on the DSL line with interface counters that move.
make_fixtures() {
  local dir=$1 f=$top/tests/fixtures
  rm -rf "$dir"
  mkdir -p "$dir"
  cp -r "$f/linux26" "$dir/linux26"
  cp -r "$f/linux26-public" "$dir/linux26-public"
  cp -r "$f/adsl-ar7" "$dir/adsl"
  sed -i 's/^base=.*/base=linux26-public/' "$dir/adsl/settings"
  cp -r "$f/wireless-ar7" "$dir/wireless"
  sed -i 's/^base=.*/base=adsl/' "$dir/wireless/settings"
  cp -r "$f/traffic" "$dir/router"
  sed -i 's/^base=.*/base=wireless/' "$dir/router/settings"
}

start() {
  local dir=$1 port=${2:-}
  dir=$(mkdir -p "$dir" && cd "$dir" && pwd)
  [ -n "$port" ] || port=$(free_port)
  make_fixtures "$dir/fixtures"
  cp "$top/tests/peers/routershell.py" "$dir/routershell.py"
  : >"$dir/received.log"
  local cmd="/usr/bin/python3 -I -S $dir/routershell.py --fixture $dir/fixtures/router --login login-password"
  cmd+=" --user $user_name --password $user_password --log $dir/received.log"
  local drop=""
  if [ "$(id -u)" = 0 ] && id velmora-rt >/dev/null 2>&1; then
    chmod -R a+rX "$dir/fixtures" "$dir/routershell.py"
    chmod a+rw "$dir/received.log"
    chmod a+x "$dir"
    drop="/usr/bin/setpriv --reuid=velmora-rt --regid=velmora-rt --init-groups "
    if ! $drop /usr/bin/test -r "$dir/routershell.py"; then
      echo "scriptedrouter: velmora-rt cannot read $dir (a parent folder is private)" >&2
      exit 1
    fi
  fi
  cat >"$dir/routershell.sh" <<SH
#!/bin/sh
[ -t 0 ] && stty raw -echo 2>/dev/null
exec $drop$cmd
SH
  chmod 755 "$dir/routershell.sh"
  /bin/busybox telnetd -F -K -p "$port" -b 127.0.0.1 -l "$dir/routershell.sh" \
    </dev/null >"$dir/telnetd.log" 2>&1 &
  local pid=$!
  local i
  for ((i = 0; i < 100; i++)); do
    listening "$port" && break
    kill -0 "$pid" 2>/dev/null || { echo "scriptedrouter: telnetd ended (see $dir/telnetd.log)" >&2; exit 1; }
    sleep 0.05
  done

  # The program's own settings, folders and the stored connection.
  mkdir -p "$dir/config/tovin" "$dir/home" "$dir/runtime"
  chmod 700 "$dir/runtime"
  local syslog_port
  syslog_port=$(free_port)
  cat >"$dir/config/tovin/tovin.conf" <<CONF
[velmora]
user=$user_name
password=$user_password
ip=127.0.0.1
port=$port
proto=0
login=login
properties=<properties sl_udp_port="$syslog_port" gui_check_upd="false"/>
CONF
  # VELMORA_LANG: a language id of the program's table (158: Russian)
  [ -z "${VELMORA_LANG:-}" ] || echo "lang=$VELMORA_LANG" >>"$dir/config/tovin/tovin.conf"
  echo "export VELMORA_ROUTER_PORT=$port"
  echo "export VELMORA_ROUTER_PID=$pid"
  echo "export XDG_CONFIG_HOME=$dir/config"
  echo "export HOME=$dir/home"
  echo "export XDG_RUNTIME_DIR=$dir/runtime"
}

case "${1:-}" in
  start) shift; [ $# -ge 1 ] || { echo "usage: $0 start DIR [PORT]" >&2; exit 2; }; start "$@" ;;
  stop) shift; for pid in "$@"; do kill -TERM "$pid" 2>/dev/null || true; done ;;
  *) echo "usage: $0 start DIR [PORT] | stop PID..." >&2; exit 2 ;;
esac

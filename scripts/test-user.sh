#!/usr/bin/env bash
# Creates the throwaway login the SSH tests use (only when run as root).
# Behind sshd this user gets the scripted router shell, never a real one.
set -euo pipefail
user=velmora-rt
[ "$(id -u)" -eq 0 ] || exit 0
if ! id "$user" >/dev/null 2>&1; then
  useradd --create-home --shell /bin/sh "$user"
fi
echo "$user:rt-Secret-4711" | chpasswd

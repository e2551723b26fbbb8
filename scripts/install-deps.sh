#!/usr/bin/env bash
# Installs the Debian packages listed in packages.txt that are missing, and fetches the
# npm tarballs of npm-packages.txt (npm pack) into the deps folder that the build reads
# ($VELMORA_DEPS_DIR, default ${XDG_CACHE_HOME:-~/.cache}/velmora).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
mapfile -t pkgs < <(grep -v '^\s*#' "$here/packages.txt" | sed '/^\s*$/d')
# what installed packages provide counts as installed (another build of nodejs brings npm)
provided=" $(dpkg-query -W -f='${db:Status-Abbrev} ${Provides}\n' 2>/dev/null |
             awk '/^ii/ { $1 = ""; print }' | tr ',' '\n' | awk '{ print $1 }' | tr '\n' ' ') "
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' && continue
  [[ "$provided" == *" $p "* ]] && continue
  missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

deps=${VELMORA_DEPS_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/velmora}
mapfile -t specs < <(grep -v '^\s*#' "$here/npm-packages.txt" | sed '/^\s*$/d')
for spec in "${specs[@]}"; do
  name=${spec%@*} version=${spec##*@}
  file=$(echo "${name#@}" | tr / -)-$version.tgz     # the name npm pack gives it
  [ -s "$deps/$file" ] && continue
  mkdir -p "$deps"
  echo "Fetching $spec"
  tmp=$(mktemp -d)
  if ! (cd "$tmp" && npm pack --silent "$spec" >/dev/null) || [ ! -s "$tmp/$file" ]; then
    rm -rf "$tmp"
    echo "install-deps: npm pack $spec failed" >&2
    exit 1
  fi
  mv "$tmp/$file" "$deps/$file"
  rm -rf "$tmp"
done

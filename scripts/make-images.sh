#!/usr/bin/env bash
# Makes the pictures of images/: icons taken from Debian's tango-icon-theme (public
# domain) and the status pictures drawn here (LEDs, syslog severities, signal bars).
#
#   scripts/make-images.sh [OUTDIR]     # default: images/ of the source tree
#
# Needs imagemagick, tango-icon-theme and librsvg2-bin (scripts/packages.txt).
# The output is byte-for-byte the same on every run, so the committed files only
# change when this script does.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$top/images}
tango=/usr/share/icons/Tango
for tool in convert rsvg-convert; do
  command -v "$tool" >/dev/null || { echo "make-images: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done
[ -d "$tango/32x32" ] || { echo "make-images: $tango is missing (tango-icon-theme)" >&2; exit 1; }
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# PNG output without time stamps or other text chunks.
png() { echo "PNG32:$1"; }
strip=(-strip -define png:exclude-chunk=date,time,text,ztxt,itxt)

# tango SIZE CATEGORY/NAME: the theme's hand-drawn picture of that size (up to 32),
# rendered from the scalable one above.
tango() {
  local size=$1 name=$2 f="$tmp/tango-$1-${2//\//-}.png"
  if [ ! -e "$f" ]; then
    if [ "$size" -le 32 ]; then
      convert "$tango/${size}x${size}/$name.png" "${strip[@]}" "$(png "$f")"
    else
      rsvg-convert -w "$size" -h "$size" "$tango/scalable/$name.svg" -o "$tmp/svg.png"
      convert "$tmp/svg.png" "${strip[@]}" "$(png "$f")"
    fi
  fi
  echo "$f"
}

# copy SIZE CATEGORY/NAME OUT.png
copy() { cp "$(tango "$1" "$2")" "$out/$3"; }

# ico CATEGORY/NAME OUT.ico: ten pictures, 16, 24, 32 and 48 pixels over and over,
# so that images 5 and 9 (the ones the options dialog takes) are 24 x 24.
ico() {
  local frames=() s
  for s in 16 24 32 48 16 24 32 48 16 24; do frames+=("$(tango "$s" "$1")"); done
  convert "${frames[@]}" "$out/$2"
}

# The program's own picture, a router with a pulse line over it, drawn as SVG.
cat >"$tmp/router.svg" <<'SVG'
<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">
  <defs>
    <linearGradient id="body" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#f4f4f2"/><stop offset="1" stop-color="#9a9c96"/>
    </linearGradient>
  </defs>
  <g stroke-linecap="round" stroke-linejoin="round" fill="none">
    <path d="M62 118 L42 16 M194 118 L214 16" stroke="#2e3436" stroke-width="18"/>
    <path d="M62 118 L42 16 M194 118 L214 16" stroke="#888a85" stroke-width="7"/>
    <rect x="8" y="104" width="240" height="136" rx="28" fill="url(#body)" stroke="#2e3436" stroke-width="10"/>
    <rect x="24" y="196" width="208" height="28" rx="12" fill="#555753"/>
    <g stroke="#2e3436" stroke-width="3">
      <circle cx="52" cy="210" r="9" fill="#8ae234"/><circle cx="90" cy="210" r="9" fill="#8ae234"/>
      <circle cx="128" cy="210" r="9" fill="#8ae234"/><circle cx="166" cy="210" r="9" fill="#fce94f"/>
      <circle cx="204" cy="210" r="9" fill="#ef2929"/>
    </g>
    <path d="M30 150 H90 L114 112 L140 184 L162 134 L176 150 H226" stroke="#ffffff" stroke-width="28"/>
    <path d="M30 150 H90 L114 112 L140 184 L162 134 L176 150 H226" stroke="#204a87" stroke-width="14"/>
  </g>
</svg>
SVG
# router SIZE: the file of the router picture at that size
router() {
  local f="$tmp/router-$1.png"
  if [ ! -e "$f" ]; then
    rsvg-convert -w "$1" -h "$1" "$tmp/router.svg" -o "$tmp/svg.png"
    convert "$tmp/svg.png" "${strip[@]}" "$(png "$f")"
  fi
  echo "$f"
}

# --- toolbar (24 x 24, text under them) ---
copy 24 actions/document-save toolbar_save.png
copy 24 actions/view-refresh toolbar_refresh.png
copy 24 actions/edit-clear toolbar_clear.png
copy 24 categories/applications-system toolbar_advanced.png
copy 24 places/network-workgroup toolbar_p2p.png
copy 24 apps/internet-web-browser toolbar_web.png
copy 24 actions/document-properties toolbar_custom.png
convert "$(router 24)" "$(tango 16 actions/view-refresh)" -gravity southeast -composite \
        "${strip[@]}" "$(png "$out/toolbar_restart.png")"

# --- program icon ---
cp "$(router 48)" "$out/app_icon.png"
convert "$(router 16)" "$(router 24)" "$(router 32)" "$(router 48)" "$(router 64)" "$out/app_icon.ico"

# --- options dialog pages ---
ico categories/preferences-system general_options.ico
ico status/network-transmit-receive nat_options.ico
ico devices/media-flash mem_options.ico
ico actions/go-jump route_options.ico
ico apps/utilities-system-monitor cpu_options.ico
ico apps/utilities-terminal syslog_options.ico
ico apps/internet-mail notify_options.ico
ico apps/office-calendar sched_options.ico
ico apps/accessories-text-editor log_options.ico
ico status/network-receive options_pfrwrd.ico

# --- list and page pictures (16 x 16) ---
copy 16 status/dialog-warning perfomance_error.png
copy 16 actions/process-stop blacklist.png
copy 16 actions/system-search spy_access.png

# Drawn pictures are drawn at 4 times their size and scaled down (smooth edges).
# dot OUT.png LIGHT DARK RIM [MARK]: a round lamp: LIGHT in the upper left fading to
# DARK, a RIM line, a glint; MARK is extra -draw text on the 64 x 64 canvas.
dot() {
  local name=$1 light=$2 dark=$3 rim=$4 mark=${5:-}
  convert -size 64x64 -define gradient:center=24,22 -define gradient:radii=46,46 \
          radial-gradient:"$light"-"$dark" \
          \( -size 64x64 xc:black -fill white -draw 'circle 32,32 32,4' \) \
          -alpha off -compose CopyOpacity -composite -compose Over \
          -fill none -stroke "$rim" -strokewidth 4 -draw 'circle 32,32 32,4' \
          \( -size 64x64 xc:'#ffffff00' -stroke none -fill 'rgba(255,255,255,0.75)' -draw 'ellipse 25,18 10,6 0,360' -blur 0x3 \) -composite \
          ${mark:+-stroke none -fill white -draw "$mark"} \
          -resize 16x16 "${strip[@]}" "$(png "$out/$name")"
}

# LEDs of the port-forwarding rules
dot red_led.png '#ff8f8f' '#cc0000' '#820000'
dot yellow_led.png '#fff7b0' '#e0b800' '#8f6e00'
dot green_led.png '#d8ffb0' '#4e9a06' '#2b5503'

# the white list: a green dot with a tick
dot whitelist.png '#b6f57a' '#4e9a06' '#2b5503' 'stroke-linecap round stroke-linejoin round fill none stroke white stroke-width 8 polyline 18,34 28,44 46,22'

# syslog severities 0 (emergency) to 7 (debug)
dot emergency.png '#d9a4e0' '#5c3566' '#35183d'
dot alert.png '#e05a5a' '#7a0000' '#400000'
dot critical.png '#ff8080' '#ef2929' '#a40000'
dot error.png '#ffc48a' '#f57900' '#a04c00'
dot warning.png '#fff7b0' '#e0b800' '#8f6e00'
dot notice.png '#b5d0f0' '#3465a4' '#1c3a66'
dot informational.png '#d8ffb0' '#73d216' '#3e7a06'
dot debug.png '#f2f2ef' '#888a85' '#4e524f'

# signal bars: BARS lit of four (0 to 4) in COLOUR; no signal adds a red cross.
signal() {
  local name=$1 bars=$2 colour=$3 rim=$4 draw=() i x h
  for i in 0 1 2 3; do
    x=$((4 + i * 15)); h=$((16 + i * 12))
    if [ "$i" -lt "$bars" ]; then
      draw+=(-fill "$colour" -stroke "$rim")
    else
      draw+=(-fill '#eeeeec' -stroke '#a0a39c')
    fi
    draw+=(-strokewidth 3 -draw "roundrectangle $x,$((60 - h)) $((x + 10)),60 2,2")
  done
  if [ "$bars" -eq 0 ]; then
    draw+=(-stroke '#cc0000' -strokewidth 7 -draw 'line 6,6 26,26' -draw 'line 26,6 6,26')
  fi
  convert -size 64x64 xc:none "${draw[@]}" -resize 16x16 "${strip[@]}" "$(png "$out/$name")"
}
signal wf_00.png 0 '#eeeeec' '#a0a39c'
signal wf_00_24.png 1 '#ef2929' '#a40000'
signal wf_25_49.png 2 '#fcaf3e' '#ce5c00'
signal wf_50_74.png 3 '#c8e03a' '#6e8a00'
signal wf_75_100.png 4 '#73d216' '#3e7a06'

# --- connection wizard side picture: this PC linked to the router, on a blue sky ---
convert -size 140x300 gradient:'#204a87'-'#729fcf' \
        -stroke 'rgba(255,255,255,0.8)' -strokewidth 4 -fill none -draw 'stroke-dasharray 8 6 line 70,112 70,186' \
        \( "$(router 96)" \) -gravity north -geometry +0+24 -composite \
        \( "$(tango 96 devices/computer)" \) -gravity south -geometry +0+24 -composite \
        "${strip[@]}" "$(png "$out/wizard.png")"

echo "make-images: pictures written to $out"

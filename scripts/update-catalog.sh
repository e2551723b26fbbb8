#!/usr/bin/env bash
# The message catalog "velmora": every translatable text of the sources.
#
#   scripts/update-catalog.sh           extracts the texts into i18n/velmora.pot and
#                                       merges them into every i18n/<lang>.po
#   scripts/update-catalog.sh --check   changes nothing; fails when a .po lacks the
#                                       translation of a current text, holds a fuzzy one
#                                       or does not compile
#
# Needs gettext (scripts/packages.txt).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
mode=update
case "${1:-}" in
  "") ;;
  --check) mode=check ;;
  *) echo "usage: $0 [--check]" >&2; exit 2 ;;
esac
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

cd "$top"
find source smtp sysloglistener \( -name '*.cpp' -o -name '*.h' \) -print | LC_ALL=C sort >"$tmp/files"
xgettext --files-from="$tmp/files" --output="$tmp/velmora.pot" \
         --language=C++ --from-code=UTF-8 --add-location=file --add-comments=TRANSLATORS: \
         --package-name=velmora --foreign-user \
         -k_ -kwxTRANSLATE -kwxPLURAL:1,2 -kwxGETTEXT_IN_CONTEXT:1c,2 \
         -kwxGETTEXT_IN_CONTEXT_PLURAL:1c,2,3 -kwxTRANSLATE_IN_CONTEXT:1c,2

pos=(i18n/*.po)
if [ "$mode" = check ]; then
  failed=0
  for po in "${pos[@]}"; do
    msgfmt --check --output-file=/dev/null "$po" || { echo "$po: does not compile" >&2; failed=1; }
    msgmerge --quiet --add-location=file --output-file="$tmp/merged.po" "$po" "$tmp/velmora.pot"
    for kind in untranslated only-fuzzy; do
      # every entry after the header
      msgattrib --"$kind" --no-obsolete --no-wrap "$tmp/merged.po" |
        awk 'BEGIN { RS = ""; ORS = "\n\n" } NR > 1' >"$tmp/$kind.po"
      if [ -s "$tmp/$kind.po" ]; then
        n=$(grep -c '^msgid ' "$tmp/$kind.po" || true)
        echo "$po: ${kind#only-} texts of the current sources (run scripts/update-catalog.sh and translate them):" >&2
        grep -A1 '^msgid ' "$tmp/$kind.po" | grep -v '^--$' | sed 's/^/  /' >&2
        echo "  ($n entries)" >&2
        failed=1
      fi
    done
  done
  [ $failed -eq 0 ] && echo "catalog complete: ${pos[*]}"
  exit $failed
fi

# Keep the template's date unless a text changed, so an unchanged catalog stays unchanged.
nodate() { grep -v '^"POT-Creation-Date:' "$1"; }
if [ ! -e i18n/velmora.pot ] || ! diff -q <(nodate i18n/velmora.pot) <(nodate "$tmp/velmora.pot") >/dev/null; then
  cp "$tmp/velmora.pot" i18n/velmora.pot
  echo "i18n/velmora.pot: updated"
fi
for po in "${pos[@]}"; do
  [ -e "$po" ] || continue
  msgmerge --quiet --update --backup=none --add-location=file "$po" i18n/velmora.pot
  msgfmt --statistics --output-file=/dev/null "$po" 2>&1 | sed "s|^|$po: |"
done

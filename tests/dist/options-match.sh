#!/bin/sh
# The options a program's --help lists and those its manual page describes are the same:
#   options-match.sh PROGRAM MANUAL_PAGE
# A new option needs its paragraph in the page (dist/man/*.1.in), a dropped one loses it.
set -eu
program=$1
page=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/kv-options.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Option lines of the help start with blanks and a dash; the options stand before the text.
"$program" --help | grep -E '^ +-' | sed -E 's/^ +//; s/ {2,}.*$//' |
  grep -oE -- '(^|[ ,])--?[A-Za-z][A-Za-z-]*' | tr -d ' ,' | sort -u >"$work/help"
# The tag lines after .TP in the page's OPTIONEN section, without the font changes.
awk '/^\.SH /{ inside = ($2 == "OPTIONEN") } inside && previous == ".TP" { print } { previous = $0 }' \
  "$page" | sed -E 's/\\f[BIRP]//g; s/\\-/-/g' |
  grep -oE -- '(^|[ ,])--?[A-Za-z][A-Za-z-]*' | tr -d ' ,' | sort -u >"$work/page"

[ -s "$work/help" ] || { echo "no options found in the output of $program --help" >&2; exit 1; }
if ! cmp -s "$work/help" "$work/page"; then
  echo "options of $program --help (<) and of $page (>) differ:" >&2
  diff "$work/help" "$work/page" >&2 || true
  exit 1
fi
echo "$(wc -l <"$work/help") options alike in $program --help and $page"

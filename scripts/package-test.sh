#!/bin/sh
# Builds the Debian package from an existing build folder (no compiling: cpack installs what the
# build made), installs it with apt as an administrator would, runs the installed programs,
# checks the manual page and the desktop entry, then removes the package and checks that
# nothing of it is left.
#
#   scripts/package-test.sh [BUILD_DIR]        (default build; as root or with sudo)
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
build=${1:-build}
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
apt_get() {
  # shellcheck disable=SC2086
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get -y -q -o DPkg::Lock::Timeout=300 "$@"
}

if dpkg-query -W -f='${Status}' kolvari 2>/dev/null | grep -q "install ok installed"; then
  echo "$0: the package kolvari is installed already; remove it first (apt-get purge kolvari)" >&2
  exit 1
fi

rm -f "$build"/kolvari_*.deb
(cd "$build" && cpack -G DEB >cpack.log 2>&1) || { cat "$build/cpack.log" >&2; exit 1; }
deb=$(ls "$build"/kolvari_*.deb)
version=$(dpkg-deb -f "$deb" Version)
echo "package: $deb (version $version)"

work=$(mktemp -d "${TMPDIR:-/tmp}/kv-package.XXXXXX")
installed=0
cleanup() {
  [ "$installed" = 1 ] && apt_get purge kolvari >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# apt reads a local file only by a path with a slash in it.
case $deb in /*) ;; *) deb=$root/$deb ;; esac
apt_get install "$deb" >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; exit 1; }
installed=1
dpkg-query -L kolvari >"$work/files"

fail() {
  echo "$0: $*" >&2
  exit 1
}
[ "$(command -v kolvari)" = /usr/bin/kolvari ] || fail "kolvari is not found as /usr/bin/kolvari"
[ "$(/usr/bin/kolvari --version)" = "kolvari $version" ] ||
  fail "kolvari --version says <$(/usr/bin/kolvari --version)>, the package is $version"
[ "$(/usr/bin/kolvari-gui --version)" = "kolvari-gui $version" ] ||
  fail "kolvari-gui --version says <$(/usr/bin/kolvari-gui --version)>, the package is $version"

# One corpus file, converted by the installed program as a user would.
cp tests/data/itf/2463.itf tests/data/interlis/dm01avso24lv95.ili "$work/"
chmod -R a+rwX "$work"
status=0
/usr/bin/kolvari -m "$work/dm01avso24lv95.ili" "$work/2463.itf" >"$work/run.out" 2>&1 || status=$?
[ "$status" -le 1 ] || { cat "$work/run.out" >&2; fail "the installed kolvari ended with $status"; }
tables=$(sqlite3 "$work/2463.sqlite" "SELECT count(*) FROM sqlite_master WHERE type = 'table'")
[ "$tables" -gt 100 ] || fail "the installed kolvari wrote $tables tables of 2463.itf"
echo "installed kolvari converted 2463.itf: $tables tables"

page=$(man -w kolvari) || fail "man -w kolvari finds no page"
echo "manual page: $page"
man -w kolvari-gui >/dev/null || fail "man -w kolvari-gui finds no page"
desktop-file-validate /usr/share/applications/kolvari.desktop || fail "the desktop entry is refused"
if command -v update-mime-database >/dev/null 2>&1; then
  [ -f /usr/share/mime/application/x-interlis1-transfer.xml ] ||
    fail "the file type of .itf files is not in the MIME database"
fi

apt_get purge kolvari >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; exit 1; }
installed=0
left=""
while IFS= read -r path; do
  # Folders such as /usr/share stay with the packages that own them; files must go.
  if [ -e "$path" ] && [ ! -d "$path" ]; then left="$left $path"; fi
done <"$work/files"
for path in /usr/share/mime/application/x-interlis1-transfer.xml; do
  [ -e "$path" ] && left="$left $path"
done
[ -z "$left" ] || fail "left behind after removing the package:$left"
if dpkg-query -W -f='${Status}' kolvari 2>/dev/null | grep -q -e "ok installed" -e "config-files"; then
  fail "the package is still known to dpkg after purge"
fi
echo "package installed, used and removed without a trace"

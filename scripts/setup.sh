#!/bin/sh
# Installs every Debian package that building, running and testing Kolvari needs, then builds it.
# Run as root on Debian 12 (or with sudo). Safe to run again: it only installs what is missing.
set -eu
cd "$(dirname "$0")/.."

packages="build-essential cmake pkg-config git libgtest-dev libgmock-dev libsqlite3-dev sqlite3 qt6-base-dev qt6-translations-l10n postgresql libpq-dev clang libclang-rt-14-dev locales"

missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update
  # shellcheck disable=SC2086
  $SUDO apt-get install -y --no-install-recommends $missing
fi

scripts/build.sh build

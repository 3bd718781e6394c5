#!/bin/sh
# Installs every Debian package that building, running and testing Kolvari needs, then builds it.
# Run as root on Debian 12 (or with sudo). Safe to run again: it only installs what is missing.
set -eu
cd "$(dirname "$0")/.."

packages="build-essential cmake pkg-config git libgtest-dev libgmock-dev libsqlite3-dev sqlite3 qt6-base-dev qt6-translations-l10n postgresql postgresql-15-postgis-3 libpq-dev clang libclang-rt-14-dev locales clang-format libgeos-dev libproj-dev proj-data python3-gdal gdal-bin xvfb xauth openbox xdotool x11-utils fonts-dejavu-core desktop-file-utils appstream man-db time dpkg-dev libxml2-utils strace ninja-build lld"

# shellcheck disable=SC2086
scripts/need-packages.sh $packages

# The plain build of scripts/test.sh (line tables only of the debug information), which then
# finds it made and compiles nothing again.
scripts/build.sh build -DKOLVARI_DEBUG_INFO=lines

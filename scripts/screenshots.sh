#!/bin/sh
# Takes a picture of every window of the desktop program under a virtual X server (Xvfb):
#   scripts/screenshots.sh [FOLDER]      (default: build-gui/screenshots)
# Installs what it needs (Xvfb, xauth, a font) when missing; run as root or with sudo.
set -eu
cd "$(dirname "$0")/.."
build=${KOLVARI_BUILD:-build-gui}
out=${1:-$build/screenshots}

scripts/need-packages.sh xvfb xauth fonts-dejavu-core

# Only the one program, so that unfinished work elsewhere in the tree does not stop it.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOLVARI_GUI=ON >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target kolvari-screenshots >/dev/null
mkdir -p "$out"
# The real X platform, not the tests' offscreen one.
env -u QT_QPA_PLATFORM xvfb-run -a -s "-screen 0 1280x1024x24" \
  "$build/tests/qt/kolvari-screenshots" "$out"
echo "Bilder in $out"

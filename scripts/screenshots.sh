#!/bin/sh
# Takes a picture of every window of the desktop program as a user sees it, with the window
# manager's frame, under a virtual X server (Xvfb) and openbox:
#   scripts/screenshots.sh [FOLDER]      (default: build-gui/screenshots)
# Installs what it needs (Xvfb, xauth, openbox, a font) when missing; run as root or with sudo.
set -eu
cd "$(dirname "$0")/.."
build=${KOLVARI_BUILD:-build-gui}
out=${1:-$build/screenshots}

scripts/need-packages.sh xvfb xauth openbox x11-utils fonts-dejavu-core

# Only the one program, so that unfinished work elsewhere in the tree does not stop it.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOLVARI_GUI=ON >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target kolvari-screenshots >/dev/null
mkdir -p "$out"
# The real X platform, not the tests' offscreen one; openbox frames the windows.
env -u QT_QPA_PLATFORM xvfb-run -a -s "-screen 0 1280x1024x24" sh -c '
  openbox --sm-disable >/dev/null 2>&1 &
  wm=$!
  i=0
  until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
    i=$((i + 1)); [ $i -gt 50 ] && break; sleep 0.1
  done
  "$0" "$1"; rc=$?
  kill $wm 2>/dev/null
  exit $rc' "$build/tests/qt/kolvari-screenshots" "$out"
echo "Bilder in $out"

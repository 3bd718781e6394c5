#!/bin/sh
# Configures and builds one build folder: scripts/build.sh FOLDER [extra cmake options]
set -eu
cd "$(dirname "$0")/.."
dir=${1:-build}
[ $# -gt 0 ] && shift
jobs=$(nproc 2>/dev/null || echo 2)
# The developer's build: with the tests and the benchmarks (a plain cmake build needs neither GoogleTest nor the benchmarks).
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DKOLVARI_BENCH=ON "$@" >/dev/null
cmake --build "$dir" -j "$jobs"

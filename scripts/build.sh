#!/bin/sh
# Configures and builds one build folder: scripts/build.sh FOLDER [extra cmake options]
set -eu
cd "$(dirname "$0")/.."
dir=${1:-build}
[ $# -gt 0 ] && shift
jobs=$(nproc 2>/dev/null || echo 2)
# The developer's build: with the tests and the benchmarks (a plain cmake build needs neither GoogleTest nor the benchmarks).
# A new folder is built with Ninja where it is installed: it compiles a program's files while
# the libraries it links are still being made, where make waits for each library first, and so
# keeps every processor busy. A folder made before keeps its generator.
generator=""
if [ ! -f "$dir/CMakeCache.txt" ] && command -v ninja >/dev/null 2>&1; then
  generator="-G Ninja"
fi
# shellcheck disable=SC2086
cmake -S . -B "$dir" $generator -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DKOLVARI_BENCH=ON "$@" >/dev/null
cmake --build "$dir" -j "$jobs"

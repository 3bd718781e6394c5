#!/bin/sh
# Builds Kolvari twice, plainly and with the address and undefined-behaviour sanitizers, and
# runs the whole test suite on both builds. Fails when any test fails in either.
#
# The PostgreSQL tests run against a throwaway server of this script's own
# (scripts/pg-test-server.sh): started in a temporary folder on a free local port before the
# tests, and stopped, with its folder removed, when the script ends in any way.
set -eu
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
# Many end-to-end tests wait (for the server, for a commit a second old, for a timeout): two
# more tests than processors keep the processors busy meanwhile.
test_jobs=$((jobs + 2))

server=$(scripts/pg-test-server.sh start)
eval "$server"
trap 'scripts/pg-test-server.sh stop "$KOLVARI_PG_DIR"' EXIT
trap 'exit 130' INT TERM

scripts/check-format.sh
scripts/check-includes.sh
# The plain build keeps the line tables only of the debug information: a third less compile
# time of the optimized code, and stack traces still name files and lines. (Clang, unoptimized,
# gains nothing by it: the sanitizer build keeps all.)
scripts/build.sh build -DKOLVARI_DEBUG_INFO=lines
(cd build && ctest --output-on-failure -j "$test_jobs")
# The Debian package, made from the plain build and installed, used and removed with apt.
scripts/package-test.sh build

# The sanitizer build is made with clang, and it also holds the fuzz targets: the libraries
# are then compiled twice in all, not three times.
CC=clang CXX=clang++ scripts/build.sh build-asan -DKOLVARI_SANITIZE=ON \
  -DCMAKE_BUILD_TYPE=Debug -DKOLVARI_BENCH=OFF -DKOLVARI_FUZZ=ON
# The plain run's times of each test order the sanitizer run (the longest first), so that no
# long test is left to run alone at its end.
mkdir -p build-asan/Testing/Temporary
cp build/Testing/Temporary/CTestCostData.txt build-asan/Testing/Temporary/
# The one dataset case on the real municipal files loads them six times; on PostgreSQL it spends
# its time in the server, not in our code, and runs in the plain build only. Its SQLite case,
# and the PostgreSQL cases of every other test, run here too.
repeated_loads='^Engines/Datasets[.]ThreeFilesAreThreeDatasetsOfOneTarget/postgres( .*)?$'
(cd build-asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
   UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
   ctest --output-on-failure -j "$test_jobs" -E "$repeated_loads")
echo "All tests passed (plain and sanitizer builds, SQLite and PostgreSQL)."

# ---- fuzzers (reliability) ----
# Each libFuzzer target for a short while on its seeds and kept regression inputs, so an input
# that once crashed or a crash on the seeds fails here. About a minute in all; needs clang.
if command -v clang++ >/dev/null 2>&1; then
  FUZZ_BUILD=build-asan scripts/fuzz.sh --ci 15
  echo "Fuzzers ran clean on their seeds and regression inputs."
else
  echo "clang++ not found: the fuzzers cannot run (scripts/setup.sh installs it)." >&2
  exit 1
fi
# ---- end of fuzzers ----

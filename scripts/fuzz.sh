#!/bin/sh
# Builds the libFuzzer targets (clang, address and undefined-behaviour sanitizers) in build-fuzz
# and runs each of them for a given time on its corpus.
#
#   scripts/fuzz.sh [SECONDS [JOBS [FUZZER...]]]   fuzz each for SECONDS with JOBS processes,
#                                                    growing build-fuzz/corpus/FUZZER
#   scripts/fuzz.sh --ci [SECONDS]                  each for SECONDS (default 15) in one process
#                                                    on the seeds and kept regression inputs
#
# Fuzzers: readili (model files), itf (transfer file reader), convert (a whole conversion).
# Seeds come from tests/data; every input in fuzz/regressions/FUZZER is run first, so an old
# fault that comes back fails at once. A crash, hang or sanitizer report ends the run with
# status 1 and leaves its input in build-fuzz/artifacts/FUZZER/.
#
# FUZZ_BUILD=FOLDER uses a build folder configured already with clang and KOLVARI_FUZZ=ON (the
# test script's sanitizer build), so the libraries are not compiled a third time.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
build=${FUZZ_BUILD:-build-fuzz}

ci=0
if [ "${1:-}" = "--ci" ]; then ci=1; shift; fi
seconds=${1:-60}
[ $ci -eq 1 ] && seconds=${1:-15}
jobs=${2:-1}
[ $# -gt 2 ] && shift 2 && fuzzers="$*" || fuzzers="readili itf convert"

if [ -z "${FUZZ_BUILD:-}" ]; then
  CC=${CC:-clang} CXX=${CXX:-clang++} cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKOLVARI_FUZZ=ON -DKOLVARI_BENCH=OFF \
    -DKOLVARI_SKIP_TESTS="basics;interlis;itf;engine;opengis;ui;app;faults;qt" >/dev/null
fi
targets=""
for f in $fuzzers; do targets="$targets fuzz_$f"; done
# shellcheck disable=SC2086
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target $targets

# The seeds of one fuzzer, as a list of files.
seeds() {
  case $1 in
    readili) ls "$root"/tests/data/interlis/*.ili "$root"/tests/data/itf/*.ili \
                "$root"/tests/data/e2e/*.ili ;;
    *) ls "$root"/tests/data/itf/*.itf "$root"/tests/data/e2e/*.itf ;;
  esac
}

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
status=0
# In CI the fuzzers run side by side, as many at once as there are processors, so that each still
# has a processor of its own for its seconds; their reports follow in the order of the fuzzers.
cpus=$(nproc 2>/dev/null || echo 1)
reports=$(mktemp -d)
running=0
for f in $fuzzers; do
  artifacts="$root/$build/artifacts/$f"
  seedDir="$root/$build/seeds/$f"
  mkdir -p "$artifacts" "$seedDir" "$root/fuzz/regressions/$f"
  rm -f "$seedDir"/*
  for s in $(seeds "$f"); do cp "$s" "$seedDir/"; done
  # Common options: a hang is an input that takes more than 10 s, and memory is bounded.
  common="-timeout=10 -rss_limit_mb=2560 -max_len=65536 -artifact_prefix=$artifacts/ -print_final_stats=1"
  if [ $ci -eq 1 ]; then
    (
      work=$(mktemp -d)
      echo "== fuzz_$f: ${seconds}s on the seeds and regression inputs"
      # shellcheck disable=SC2086
      "$root/$build/fuzz/fuzz_$f" $common -max_total_time="$seconds" \
        "$work" "$root/fuzz/regressions/$f" "$seedDir" >"$work.log" 2>&1 || {
          echo failed >"$reports/$f.failed"; tail -60 "$work.log"; }
      grep -E '^#[0-9]+.*DONE|stat::number_of_executed_units' "$work.log" | tail -2 || true
      rm -rf "$work" "$work.log"
    ) >"$reports/$f.out" 2>&1 &
    running=$((running + 1))
    if [ "$running" -ge "$cpus" ]; then
      wait
      running=0
    fi
  else
    corpus="$root/$build/corpus/$f"
    mkdir -p "$corpus"
    log="$root/$build/fuzz_$f.log"
    echo "== fuzz_$f: ${seconds}s with $jobs processes, corpus $corpus, log $log"
    # shellcheck disable=SC2086
    "$root/$build/fuzz/fuzz_$f" $common -max_total_time="$seconds" -fork="$jobs" \
      "$corpus" "$root/fuzz/regressions/$f" "$seedDir" >"$log" 2>&1 || { status=1; tail -60 "$log"; }
    tail -3 "$log"
  fi
done
if [ $ci -eq 1 ]; then
  wait
  for f in $fuzzers; do
    cat "$reports/$f.out"
    [ ! -f "$reports/$f.failed" ] || status=1
  done
fi
rm -rf "$reports"
exit $status

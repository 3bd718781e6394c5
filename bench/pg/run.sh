#!/bin/bash
# Converts a large generated transfer file into PostgreSQL and into SQLite, and compares the
# time with the floor of bench/pg/floor.sh (psql's \copy of the same rows into the same tables).
#
#   bench/pg/run.sh [BUILD_DIR [MEGABYTES]]      (defaults: build, 160)
#
# Uses the server in KOLVARI_BENCH_PG_URI, or else starts a throwaway one of its own
# (scripts/pg-test-server.sh) and stops it at the end. Prints wall times and kolvari's peak
# memory (maximum resident set size).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
megabytes=${2:-160}
work=$(mktemp -d "${TMPDIR:-/tmp}/kolvari-bench-XXXXXX")
own_server=
cleanup() {
  rm -rf "$work"
  if [ -n "$own_server" ]; then scripts/pg-test-server.sh stop "$own_server"; fi
}
trap cleanup EXIT

if [ -n "${KOLVARI_BENCH_PG_URI:-}" ]; then
  uri=$KOLVARI_BENCH_PG_URI
else
  eval "$(scripts/pg-test-server.sh start)"
  own_server=$KOLVARI_PG_DIR
  uri=$KOLVARI_TEST_PG_URI
fi

"$build/bench/itf/kv_itf_generate" "$work/bench.itf" "$megabytes" "$work/bench.ili" >/dev/null
echo "transfer file: $(du -m "$work/bench.itf" | cut -f1) MB"

measure() {  # label, then the command
  local label=$1
  shift
  /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null 2>"$work/err" || {
    local status=$?
    [ "$status" -le 1 ] || { cat "$work/err" >&2; exit 1; }
  }
  read -r seconds kilobytes <"$work/time"
  echo "$label: $seconds s, peak memory $((kilobytes / 1024)) MB"
}

psql -X -q "$uri" -c "SET client_min_messages = warning" -c "DROP SCHEMA IF EXISTS bench_kv CASCADE"
measure "kolvari into PostgreSQL" \
  "$build/src/app/kolvari" --yes --model "$work/bench.ili" --schema bench_kv "$work/bench.itf" "$uri"
measure "kolvari into SQLite    " \
  "$build/src/app/kolvari" --yes --model "$work/bench.ili" "$work/bench.itf" "$work/bench.sqlite"
bench/pg/floor.sh "$uri" bench_kv
psql -X -q "$uri" -c "SET client_min_messages = warning" -c "DROP SCHEMA bench_kv CASCADE"

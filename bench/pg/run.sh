#!/bin/bash
# Converts the generated Bench transfer file (bench/perf's generator) into PostgreSQL and
# compares the time with the floor of bench/pg/floor.sh: psql's \copy of the same rows into the
# same tables.
#
#   bench/pg/run.sh [BUILD_DIR [MEGABYTES [RUNS]]]      (defaults: build, 160, 5)
#
# After one conversion (also the warm-up, and the source of the floor's rows) the conversion and
# the floor run in turn RUNS times; printed are every pair, the medians, their ratio, and
# kolvari's peak resident memory against the budget of bench/perf (64 MiB + 48 bytes per object).
#
# Settings (environment):
#   KOLVARI_BENCH_PG_URI  a server to use; without it a throwaway one is started
#                         (scripts/pg-test-server.sh) and stopped at the end
#   GENERATOR=itf         the transfer file of bench/itf's generator instead: fewer tables, each
#                         in 68 blocks (every block closes its record sets, which commits)
#   POSTGIS=1             converts with --postgis (map layers), and the floor copies the layers'
#                         rows too (geometry as EWKB in hex) and then builds the same indexes
#                         (keys and GiST) on four sessions
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
megabytes=${2:-160}
runs=${3:-5}
# The work folder, GNU time (the peak resident memory of each run) and the server.
. bench/pg/setup.sh
bench_pg_setup bench

layers=
if [ "${POSTGIS:-0}" = 1 ]; then layers=1; fi

if [ "${GENERATOR:-perf}" = itf ]; then
  "$build/bench/itf/kv_itf_generate" "$work/bench.itf" "$megabytes" "$work/Bench.ili" >/dev/null
  objects=
else
  "$build/bench/perf/kv_perf_generate" "$work" "$megabytes" >/dev/null
  objects=$(sed -n 's/^objects=//p' "$work/bench.params")
fi
echo "transfer file: $(du -m "$work/bench.itf" | cut -f1) MB${objects:+, $objects objects}"

convert() {  # prints wall seconds and peak KiB
  local start end
  start=$(date +%s.%N)
  /usr/bin/time -f "%M" -o "$work/rss" "$build/src/app/kolvari" --yes --model "$work/Bench.ili" \
    --schema bench_kv ${layers:+--postgis} "$work/bench.itf" "$uri" >/dev/null 2>"$work/err" || {
    local status=$?
    [ "$status" -le 1 ] || { cat "$work/err" >&2; exit 1; }
  }
  end=$(date +%s.%N)
  echo "$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }') $(tail -1 "$work/rss")"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }

median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

psql -X -q "$uri" -c "SET client_min_messages = warning" -c "DROP SCHEMA IF EXISTS bench_kv CASCADE"
convert >/dev/null
tables=$(psql -X -At "$uri" -c "SELECT count(*) FROM pg_tables WHERE schemaname = 'bench_kv'")
INDEXES=${layers:+1} bench/pg/floor.sh prepare "$uri" bench_kv "$work/floor"
echo "tables: $tables; rows: $(cat "$work"/floor/*.txt | wc -l)"

: >"$work/pairs"
for i in $(seq "$runs"); do
  # Not in a process substitution: a failed conversion must end the benchmark.
  convert >"$work/run"
  read -r seconds kib <"$work/run"
  floor=$(bench/pg/floor.sh run "$uri" "$work/floor")
  pair=$(ratio "$seconds" "$floor")
  echo "run $i: kolvari $seconds s, floor $floor s, ratio $pair, peak memory $((kib / 1024)) MiB"
  echo "$seconds $floor $pair $kib" >>"$work/pairs"
done
kolvari=$(cut -d' ' -f1 "$work/pairs" | median)
floor=$(cut -d' ' -f2 "$work/pairs" | median)
peak=$(cut -d' ' -f4 "$work/pairs" | sort -n | tail -1)
echo "median: kolvari $kolvari s, floor $floor s, ratio $(ratio "$kolvari" "$floor")" \
  "(pairs $(cut -d' ' -f3 "$work/pairs" | sort -g | head -1) to $(cut -d' ' -f3 "$work/pairs" | sort -g | tail -1))"
if [ -n "$objects" ]; then
  echo "peak memory: $((peak / 1024)) MiB, budget $(((64 * 1048576 + 48 * objects) / 1048576)) MiB"
else
  echo "peak memory: $((peak / 1024)) MiB"
fi
psql -X -q "$uri" -c "SET client_min_messages = warning" -c "DROP SCHEMA bench_kv CASCADE"

#!/bin/bash
# Loads a region of 64 municipal files into one PostgreSQL schema (or one SQLite or GeoPackage
# file) with --jobs 8 and with --jobs 1, in one run, and prints both times and their ratio (the
# target on PostgreSQL: at least 5 times faster with 8 jobs).
#
#   bench/multi/run.sh [BUILD_DIR [FILES [JOBS [KIND]]]]   (defaults: build, 64, 8, postgres)
#
# KIND is postgres, sqlite or gpkg.
#
# The files are copies of the municipal files in tests/data/itf (2463, 252400, 254900, in
# turn) under FILES dataset names. Each way runs into a fresh schema; printed are the wall
# time, the processor time of all runs (user + system, the children included), the rows per
# dataset checked alike in both schemas, the number of processors and the load (uptime) before
# and after: on a machine with fewer processors than jobs, or one busy with other work, the
# ratio cannot reach JOBS, and the script says what it measured instead.
#
# Settings (environment):
#   KOLVARI_BENCH_PG_URI  a server to use (also KOLVARI_TEST_PG_URI); without either a
#                         throwaway one is started (scripts/pg-test-server.sh) and stopped
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
files=${2:-64}
jobs=${3:-8}
kind=${4:-postgres}
case "$kind" in postgres | sqlite | gpkg) ;; *) echo "KIND is postgres, sqlite or gpkg" >&2; exit 64 ;; esac
# The work folder, GNU time and the server (the test server's URI too; none started for the
# file kinds).
. bench/pg/setup.sh
if [ "$kind" = postgres ]; then bench_pg_setup multi 1; else bench_pg_setup multi 1 0; fi

mkdir "$work/region"
cp tests/data/interlis/dm01avso24lv95.ili "$work/region/"
sources=(tests/data/itf/2463.itf tests/data/itf/252400.itf tests/data/itf/254900.itf)
for i in $(seq "$files"); do
  cp "${sources[$(((i - 1) % 3))]}" "$work/region/$(printf 'gemeinde_%02d' "$i").itf"
done
echo "files: $files copies of ${#sources[@]} municipal files, $(du -cm "${sources[@]}" | tail -1 | cut -f1) MB each set"

schema() { echo "bench_multi_j$1"; }
file() { echo "$work/region_j$1.$kind"; }
drop() {
  if [ "$kind" = postgres ]; then
    psql -X -q "$uri" -c "SET client_min_messages = warning" -c "DROP SCHEMA IF EXISTS $(schema "$1") CASCADE"
  else
    rm -f "$(file "$1")"
  fi
}
targetOf() {  # the target options of the load with JOBS
  if [ "$kind" = postgres ]; then echo "--schema $(schema "$1") --target $uri"; else echo "--target $(file "$1")"; fi
}

load() {  # load JOBS: prints wall seconds and processor seconds
  local n=$1 start end
  drop "$n"
  start=$(date +%s.%N)
  # shellcheck disable=SC2046 # the target options are words without blanks
  /usr/bin/time -f "%U %S" -o "$work/cpu" "$build/src/app/kolvari" --yes --jobs "$n" \
    $(targetOf "$n") "$work"/region/*.itf >"$work/out" 2>"$work/err" || {
    cat "$work/err" >&2
    echo "the load with --jobs $n failed" >&2
    exit 1
  }
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" -v c="$(tail -1 "$work/cpu")" \
    'BEGIN { split(c, t, " "); printf "%.2f %.2f\n", b - a, t[1] + t[2] }'
}

# Rows per dataset of the biggest table, the same in both schemas.
rows() {
  local sql="SELECT dataset || ':' || count(*) FROM TABLE GROUP BY dataset ORDER BY dataset"
  if [ "$kind" = postgres ]; then
    psql -X -At "$uri" -c "${sql/TABLE/$(schema "$1").\"Bodenbedeckung_BoFlaeche_Geometrie\"}"
  else
    sqlite3 "$(file "$1")" "${sql/TABLE/\"Bodenbedeckung_BoFlaeche_Geometrie\"}"
  fi | md5sum | cut -c1-12
}

cores=$(nproc)
echo "processors: $cores; load before: $(uptime | sed 's/.*load average: //')"
# A first load warms the caches of the files and of the server.
load "$jobs" >/dev/null
read -r serial_wall serial_cpu < <(load 1)
read -r parallel_wall parallel_cpu < <(load "$jobs")
echo "load after: $(uptime | sed 's/.*load average: //')"
serial_rows=$(rows 1)
parallel_rows=$(rows "$jobs")
[ "$serial_rows" = "$parallel_rows" ] || { echo "the rows per dataset differ" >&2; exit 1; }
echo "rows per dataset alike in both targets ($serial_rows)"
drop 1
drop "$jobs"

speedup=$(awk -v a="$serial_wall" -v b="$parallel_wall" 'BEGIN { printf "%.2f", a / b }')
printf '%-12s %10s %14s\n' "" "wall s" "processor s"
printf '%-12s %10s %14s\n' "--jobs 1" "$serial_wall" "$serial_cpu"
printf '%-12s %10s %14s\n' "--jobs $jobs" "$parallel_wall" "$parallel_cpu"
if [ "$kind" != postgres ]; then
  echo "speed-up: ${speedup}x into one $kind file (one writer at a time: the files are read side by side, their rows copied in turn)"
  exit 0
fi
echo "speed-up: ${speedup}x (target: at least 5x with 8 jobs)"
if [ "$cores" -lt "$jobs" ]; then
  echo "this machine has $cores processors for $jobs jobs: it measured the speed-up $cores processors allow at most, not the target"
fi
awk -v s="$speedup" 'BEGIN { exit !(s >= 5) }' || echo "the speed-up is below 5x here (see the processors and the load above)"

#!/usr/bin/env bash
# The conversions people make every day: one municipality's file, and the schema of a model of
# many topics. Prints
#   - the fsync/fdatasync calls of one conversion of tests/data/itf/2463.itf into a file on disk
#     (strace -f -c) and, with a PostgreSQL server, the same into PostgreSQL;
#   - the median wall time of RUNS alternating conversions into a file on disk and into one in
#     /dev/shm, and their ratio (disk time above the memory-backed time is time spent waiting for
#     the disk);
#   - the median user + system time of those conversions;
#   - the time to convert an empty transfer of a model of TOPICS one-table topics against the
#     time the sqlite3 shell needs for the very same schema in one transaction;
#   - with PERF_MB set, bench/perf/run.sh of that size against its storage floor.
#
#   bench/daily/run.sh [BUILD_DIR]
#
# Settings (environment): RUNS (default 9), TOPICS (default 16000), WORK_DIR (default a new
# folder beside the build folder, on disk; removed at the end), PERF_MB (default none), and
# KOLVARI_BENCH_PG_URI or KOLVARI_TEST_PG_URI for the PostgreSQL figures.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-build}
case $build in /*) ;; *) build=$root/$build ;; esac
kolvari=$build/src/app/kolvari
runs=${RUNS:-9}
topics=${TOPICS:-16000}
itf=$root/tests/data/itf/2463.itf
model=$root/tests/data/interlis/dm01avso24lv95.ili
[ -x "$kolvari" ] || {
    echo "$0: $kolvari is missing; build first: scripts/build.sh ${1:-build}" >&2
    exit 1
}
"$root/scripts/need-packages.sh" strace time sqlite3 >&2

if [ -n "${WORK_DIR:-}" ]; then
    disk=$WORK_DIR
    mkdir -p "$disk"
else
    disk=$(mktemp -d "$build/kv-daily.XXXXXX")
fi
shm=$(mktemp -d /dev/shm/kv-daily.XXXXXX)
trap 'rm -rf "$shm"; [ -n "${WORK_DIR:-}" ] || rm -rf "$disk"' EXIT
cp "$itf" "$disk/t.itf"
cp "$itf" "$shm/t.itf"

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# One conversion: wall, user and system seconds to stdout.
convert() {
    local dir=$1
    rm -f "$dir/t.sqlite" "$dir/t.log"
    /usr/bin/time -f '%e %U %S' -o "$dir/time.out" "$kolvari" --yes -m "$model" "$dir/t.itf" "$dir/t.sqlite" \
        >"$dir/run.out" 2>&1 || {
        echo "$0: the conversion in $dir failed:" >&2
        tail -5 "$dir/run.out" >&2
        exit 1
    }
    tail -1 "$dir/time.out"
}

syncs() {
    strace -f -c -o "$disk/strace.out" "$@" >/dev/null 2>&1 || true
    awk '$NF == "fsync" || $NF == "fdatasync" { n += $4 } END { print n + 0 }' "$disk/strace.out"
}

rm -f "$disk/t.sqlite"
echo "sync calls, 2463.itf into a file on disk: $(syncs "$kolvari" --yes -m "$model" "$disk/t.itf" "$disk/t.sqlite")"

convert "$disk" >/dev/null
convert "$shm" >/dev/null
: >"$disk/disk.times"
: >"$disk/shm.times"
for ((i = 0; i < runs; i++)); do
    convert "$disk" >>"$disk/disk.times"
    convert "$shm" >>"$disk/shm.times"
done
disk_wall=$(awk '{ print $1 }' "$disk/disk.times" | median)
shm_wall=$(awk '{ print $1 }' "$disk/shm.times" | median)
cpu=$(awk '{ print $2 + $3 }' "$disk/disk.times" "$disk/shm.times" | median)
user=$(awk '{ print $2 }' "$disk/disk.times" "$disk/shm.times" | median)
sys=$(awk '{ print $3 }' "$disk/disk.times" "$disk/shm.times" | median)
echo "2463.itf, median of $runs alternating runs: disk ${disk_wall} s, /dev/shm ${shm_wall} s," \
    "ratio $(awk -v a="$disk_wall" -v b="$shm_wall" 'BEGIN { printf "%.2f", a / b }')"
echo "2463.itf, processor time (median): user + system ${cpu} s (user ${user} s, system ${sys} s)"

pg_uri=${KOLVARI_BENCH_PG_URI:-${KOLVARI_TEST_PG_URI:-}}
if [ -n "$pg_uri" ]; then
    # The server syncs, not kolvari: its own counters tell the log syncs and the commits.
    server() {
        psql "$pg_uri" -Atc "SELECT (SELECT wal_sync FROM pg_stat_wal) || ' ' ||
            (SELECT xact_commit FROM pg_stat_database WHERE datname = current_database())"
    }
    : >"$disk/pg.times"
    : >"$disk/pg.counts"
    # The first run goes into a new schema; the others replace its tables (--yes), which drops
    # them first.
    psql "$pg_uri" -qc "DROP SCHEMA IF EXISTS kv_daily CASCADE" >/dev/null 2>&1 || true
    for ((i = 0; i < runs; i++)); do
        rm -f "$disk/t.log"
        before=$(server)
        /usr/bin/time -f '%e %U %S' -o "$disk/time.out" "$kolvari" --yes -m "$model" \
            --schema kv_daily "$disk/t.itf" "$pg_uri" >"$disk/run.out" 2>&1 || {
            echo "$0: the conversion into PostgreSQL failed:" >&2
            tail -5 "$disk/run.out" >&2
            exit 1
        }
        after=$(server)
        tail -1 "$disk/time.out" >>"$disk/pg.times"
        echo "$before $after" | awk '{ print $3 - $1, $4 - $2 }' >>"$disk/pg.counts"
    done
    psql "$pg_uri" -qc "DROP SCHEMA kv_daily CASCADE" >/dev/null 2>&1 || true
    echo "2463.itf into a new PostgreSQL schema: wall $(awk 'NR == 1 { print $1 }' "$disk/pg.times") s;" \
        "server log syncs $(awk 'NR == 1 { print $1 }' "$disk/pg.counts"), commits" \
        "$(awk 'NR == 1 { print $2 }' "$disk/pg.counts")"
    echo "2463.itf into PostgreSQL, median of $runs runs: wall" \
        "$(awk '{ print $1 }' "$disk/pg.times" | median) s, user + system" \
        "$(awk '{ print $2 + $3 }' "$disk/pg.times" | median) s; server log syncs" \
        "$(awk '{ print $1 }' "$disk/pg.counts" | median), commits" \
        "$(awk '{ print $2 }' "$disk/pg.counts" | median) (fsync $(psql "$pg_uri" -Atc 'SHOW fsync'))"
fi

# The model of many topics of one table each, and an empty transfer of it.
{
    printf 'TRANSFER Viele;\nMODEL Viele\n'
    for ((i = 0; i < topics; i++)); do
        printf '  TOPIC T%d =\n    TABLE A =\n      X: TEXT*3;\n    NO IDENT\n    END A;\n  END T%d.\n' "$i" "$i"
    done
    printf 'END Viele.\nFORMAT FREE;\nCODE BLANK = DEFAULT, UNDEFINED = DEFAULT, CONTINUE = DEFAULT;\nTID = ANY;\nEND.\n'
} >"$disk/Viele.ili"
printf 'SCNT\nx\n////\nMTID Viele\nMODL Viele\nEMOD\nENDE\n' >"$disk/viele.itf"
rm -f "$disk/viele.sqlite"
/usr/bin/time -f '%e' -o "$disk/time.out" "$kolvari" --yes "$disk/viele.itf" "$disk/viele.sqlite" \
    >"$disk/run.out" 2>&1 || {
    echo "$0: the conversion of the empty transfer failed:" >&2
    tail -5 "$disk/run.out" >&2
    exit 1
}
schema_kolvari=$(tail -1 "$disk/time.out")
{
    echo "BEGIN;"
    sqlite3 "$disk/viele.sqlite" .schema | sed 's/$/;/; s/;;$/;/'
    echo "COMMIT;"
} >"$disk/viele.sql"
rm -f "$disk/shell.sqlite"
/usr/bin/time -f '%e' -o "$disk/time.out" sqlite3 "$disk/shell.sqlite" <"$disk/viele.sql"
schema_shell=$(tail -1 "$disk/time.out")
echo "$topics one-table topics, empty transfer: kolvari ${schema_kolvari} s, sqlite3 shell" \
    "${schema_shell} s for the same schema, ratio" \
    "$(awk -v a="$schema_kolvari" -v b="$schema_shell" 'BEGIN { printf "%.2f", a / b }')"

if [ -n "${PERF_MB:-}" ]; then
    BUILD_DIR=$build "$root/bench/perf/run.sh" "$PERF_MB"
fi

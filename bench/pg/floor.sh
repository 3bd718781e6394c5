#!/bin/bash
# The floor a conversion into PostgreSQL is measured against: psql's \copy of the very rows
# kolvari wrote, into tables of the same layout, in one session.
#
#   bench/pg/floor.sh prepare URI SOURCE_SCHEMA DIR   writes the rows of every table of
#                                                     SOURCE_SCHEMA to text files in DIR
#   bench/pg/floor.sh run URI DIR                     prints the seconds one \copy of all
#                                                     files into fresh tables takes
#
# "run" makes a fresh schema "<SOURCE_SCHEMA>_floor" with the same tables, empty and without
# keys (not timed), then times \copy-ing all files into them. The password comes from
# PGPASSWORD or ~/.pgpass, as for kolvari. Geometry columns keep their type (CREATE TABLE ...
# LIKE), and their rows are written and read as PostGIS writes them in text, EWKB in hex.
#
# With INDEXES=1 at "prepare", "run" also times building the indexes SOURCE_SCHEMA has (keys,
# GiST), after the rows, on four sessions at once as kolvari does, each taking whole tables,
# the largest first.
set -euo pipefail

psql() { PGOPTIONS="-c client_min_messages=warning" command psql -X -q -v ON_ERROR_STOP=1 "$uri" "$@"; }

usage() {
  echo "usage: $0 prepare URI SOURCE_SCHEMA DIR | run URI DIR" >&2
  exit 64
}

case "${1:-}" in
  prepare)
    [ $# -eq 4 ] || usage
    uri=$2 source=$3 dir=$4
    floor="${source}_floor"
    mkdir -p "$dir"
    mapfile -t tables < <(psql -At -c "SELECT tablename FROM pg_tables WHERE schemaname = '$source' ORDER BY 1")
    {
      echo "DROP SCHEMA IF EXISTS \"$floor\" CASCADE;"
      echo "CREATE SCHEMA \"$floor\";"
    } >"$dir/tables.sql"
    : >"$dir/copy.sql"
    i=0
    for t in "${tables[@]}"; do
      i=$((i + 1))
      psql -c "\\copy \"$source\".\"$t\" TO '$dir/$i.txt'"
      echo "CREATE TABLE \"$floor\".\"$t\" (LIKE \"$source\".\"$t\");" >>"$dir/tables.sql"
      echo "\\copy \"$floor\".\"$t\" FROM '$dir/$i.txt'" >>"$dir/copy.sql"
    done
    echo "DROP SCHEMA \"$floor\" CASCADE;" >"$dir/drop.sql"
    rm -f "$dir"/index-*.sql
    if [ "${INDEXES:-0}" = 1 ]; then
      # Every table's index statements on one line, the largest table first, then dealt out to
      # the session with the least work so far.
      psql -At -F $'\t' -c "SELECT pg_relation_size(c.oid), string_agg(replace(i.indexdef, ' ON $source.', ' ON \"$floor\".') || ';', ' ') FROM pg_indexes i JOIN pg_class c ON c.relname = i.tablename JOIN pg_namespace n ON n.oid = c.relnamespace AND n.nspname = i.schemaname WHERE i.schemaname = '$source' GROUP BY c.oid ORDER BY 1 DESC" |
        awk -F '\t' -v dir="$dir" '{
          best = 1
          for (s = 2; s <= 4; s++) if (load[s] < load[best]) best = s
          load[best] += $1 + 1
          print $2 > (dir "/index-" best ".sql")
        }'
    fi
    ;;
  run)
    [ $# -eq 3 ] || usage
    uri=$2 dir=$3
    psql -f "$dir/tables.sql"
    start=$(date +%s.%N)
    psql -f "$dir/copy.sql"
    pids=()
    for f in "$dir"/index-*.sql; do
      [ -e "$f" ] || continue
      PGOPTIONS="-c client_min_messages=warning -c maintenance_work_mem=128MB" \
        command psql -X -q -v ON_ERROR_STOP=1 "$uri" -f "$f" &
      pids+=($!)
    done
    for p in "${pids[@]}"; do wait "$p"; done
    end=$(date +%s.%N)
    psql -f "$dir/drop.sql"
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f\n", b - a }'
    ;;
  *) usage ;;
esac

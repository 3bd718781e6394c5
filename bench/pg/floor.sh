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
# With INDEXES=1 at "prepare", "run" also times building the keys and indexes SOURCE_SCHEMA
# has (primary keys, GiST, foreign keys), after the rows, on four sessions at once as kolvari
# does, each taking whole tables, the largest first; the keys of the lookup tables that foreign
# keys refer to are made before their rows, as kolvari makes them.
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
      # Every table's keys and indexes as SOURCE_SCHEMA has them: its primary and unique keys
      # (ALTER TABLE, as kolvari adds them), its other indexes, then its foreign keys. Printed
      # with SOURCE_SCHEMA on the search path, the statements name no schema and go to the floor
      # schema on the floor's. The keys of tables that foreign keys refer to (the lookup tables
      # of enumerations) are made with the table, before its rows, as kolvari makes them; the
      # other tables' statements go on one line each, the largest table first, dealt out to the
      # session with the least work so far.
      PGOPTIONS="-c client_min_messages=warning -c search_path=\"$source\",public" command psql \
        -X -q -v ON_ERROR_STOP=1 "$uri" -At -F $'\t' -c "
        WITH statements AS (
          SELECT c.conrelid AS rel, CASE c.contype WHEN 'f' THEN 2 ELSE 0 END AS step,
                 c.conname AS name,
                 format('ALTER TABLE %s ADD CONSTRAINT %I %s;', c.conrelid::regclass, c.conname,
                        pg_get_constraintdef(c.oid)) AS sql
          FROM pg_constraint c
          WHERE c.connamespace = '\"$source\"'::regnamespace AND c.contype IN ('p', 'u', 'f')
          UNION ALL
          SELECT i.indrelid, 1, x.relname,
                 replace(pg_get_indexdef(i.indexrelid), ' ON ' || quote_ident('$source') || '.',
                         ' ON ') || ';'
          FROM pg_index i JOIN pg_class x ON x.oid = i.indexrelid
          WHERE x.relnamespace = '\"$source\"'::regnamespace AND NOT EXISTS (
            SELECT 1 FROM pg_constraint c WHERE c.conindid = i.indexrelid AND c.contype IN ('p', 'u')))
        SELECT rel IN (SELECT confrelid FROM pg_constraint WHERE contype = 'f' AND
                       connamespace = '\"$source\"'::regnamespace),
               pg_relation_size(rel), string_agg(sql, ' ' ORDER BY step, name)
        FROM statements GROUP BY rel ORDER BY 2 DESC, 3" >"$dir/indexes.tsv"
      {
        echo "SET search_path = \"$floor\", public;"
        awk -F '\t' '$1 == "t" { print $3 }' "$dir/indexes.tsv"
        cat "$dir/copy.sql"
      } >"$dir/copy-keyed.sql"
      mv "$dir/copy-keyed.sql" "$dir/copy.sql"
      awk -F '\t' -v dir="$dir" '$1 != "t" {
          best = 1
          for (s = 2; s <= 4; s++) if (load[s] < load[best]) best = s
          load[best] += $2 + 1
          print $3 > (dir "/index-" best ".sql")
        }' "$dir/indexes.tsv"
      echo "$floor" >"$dir/schema"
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
      PGOPTIONS="-c client_min_messages=warning -c maintenance_work_mem=128MB -c search_path=\"$(cat "$dir/schema")\",public" \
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

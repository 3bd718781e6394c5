#!/bin/bash
# The floor a conversion into PostgreSQL is measured against: psql's \copy of the very rows
# kolvari wrote, into tables of the same layout, in one session.
#
#   bench/pg/floor.sh URI SOURCE_SCHEMA
#
# The rows of every table of SOURCE_SCHEMA are first written to text files (not timed); then a
# fresh schema "<SOURCE_SCHEMA>_floor" gets the same tables, empty and without keys, and the
# time of \copy-ing all files into them is printed in seconds. The password comes from
# PGPASSWORD or ~/.pgpass, as for kolvari.
set -euo pipefail
uri=${1:?usage: floor.sh URI SOURCE_SCHEMA}
source=${2:?usage: floor.sh URI SOURCE_SCHEMA}
floor="${source}_floor"
work=$(mktemp -d "${TMPDIR:-/tmp}/kolvari-floor-XXXXXX")
trap 'rm -rf "$work"' EXIT

psql() { PGOPTIONS="-c client_min_messages=warning" command psql -X -q -v ON_ERROR_STOP=1 "$uri" "$@"; }

mapfile -t tables < <(psql -At -c "SELECT tablename FROM pg_tables WHERE schemaname = '$source' ORDER BY 1")
psql -c "DROP SCHEMA IF EXISTS \"$floor\" CASCADE" -c "CREATE SCHEMA \"$floor\""
script="$work/copy.sql"
: >"$script"
i=0
for t in "${tables[@]}"; do
  i=$((i + 1))
  psql -c "\\copy \"$source\".\"$t\" TO '$work/$i.txt'"
  psql -c "CREATE TABLE \"$floor\".\"$t\" (LIKE \"$source\".\"$t\")"
  echo "\\copy \"$floor\".\"$t\" FROM '$work/$i.txt'" >>"$script"
done
start=$(date +%s.%N)
psql -f "$script"
end=$(date +%s.%N)
rows=$(psql -At -c "SELECT sum(n_live_tup) FROM pg_stat_user_tables WHERE schemaname = '$floor'")
echo "floor: ${#tables[@]} tables, about $rows rows, \\copy $(echo "$end - $start" | bc) s"
psql -c "DROP SCHEMA \"$floor\" CASCADE"

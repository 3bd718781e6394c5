# The preamble of the PostgreSQL benchmarks, sourced by bench/pg/run.sh and bench/multi/run.sh
# (from the top of the tree):
#
#   bench_pg_setup NAME [TEST_SERVER [START]]
#
# makes the work folder $work (mktemp, "kolvari-NAME-XXXXXX"), removed when the script ends,
# installs GNU time (the runs' memory and processor time), and sets $uri: KOLVARI_BENCH_PG_URI,
# with TEST_SERVER=1 else KOLVARI_TEST_PG_URI, else (unless START=0: no server needed) a
# throwaway server (scripts/pg-test-server.sh) started now and stopped when the script ends.
bench_pg_setup() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/kolvari-$1-XXXXXX")
  own_server=
  trap 'rm -rf "$work"; if [ -n "$own_server" ]; then scripts/pg-test-server.sh stop "$own_server"; fi' EXIT
  scripts/need-packages.sh time >&2
  uri=${KOLVARI_BENCH_PG_URI:-}
  if [ -z "$uri" ] && [ "${2:-0}" = 1 ]; then uri=${KOLVARI_TEST_PG_URI:-}; fi
  if [ -z "$uri" ] && [ "${3:-1}" = 1 ]; then
    eval "$(scripts/pg-test-server.sh start)"
    own_server=$KOLVARI_PG_DIR
    uri=$KOLVARI_TEST_PG_URI
  fi
}

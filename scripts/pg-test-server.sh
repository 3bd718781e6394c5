#!/bin/bash
# A throwaway PostgreSQL server for the tests, nothing of it outside one temporary folder:
#
#   scripts/pg-test-server.sh start     prints shell assignments (eval them) of
#                                       KOLVARI_PG_DIR, KOLVARI_TEST_PG_URI (with PostGIS),
#                                       KOLVARI_TEST_PG_NOGIS_URI (without), KOLVARI_TEST_PG_ADMIN_URI
#                                       (the superuser) and PGPASSWORD
#   scripts/pg-test-server.sh stop DIR  stops the server of that folder and removes the folder
#
# The server listens on a free port of 127.0.0.1 only, its unix socket lies in the folder, and
# its one test role gets a random password made at start (scram-sha-256 over TCP), so that the
# tests also go the way a password takes: from PGPASSWORD through libpq, never in the URI.
# Run as root, the server runs as the user "postgres" (initdb refuses root).
set -eu

bin=${KOLVARI_PG_BIN:-}
if [ -z "$bin" ]; then
  for v in 17 16 15 14 13; do
    if [ -x "/usr/lib/postgresql/$v/bin/initdb" ]; then bin=/usr/lib/postgresql/$v/bin; break; fi
  done
fi
if [ -z "$bin" ] || [ ! -x "$bin/pg_ctl" ]; then
  echo "pg-test-server: no PostgreSQL server binaries found (install the package postgresql)" >&2
  exit 1
fi

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

free_port() {
  # A port nothing listens on now; the server's start fails cleanly if another process takes
  # it in between, and start tries the next one.
  port=$1
  while [ "$port" -lt 65000 ]; do
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then echo "$port"; return; fi
    port=$((port + 1))
  done
  echo "pg-test-server: no free port" >&2
  exit 1
}

start() {
  dir=$(mktemp -d "${TMPDIR:-/tmp}/kolvari-pg-XXXXXX")
  if [ "$(id -u)" -eq 0 ]; then chown postgres "$dir"; fi
  chmod 700 "$dir"
  password=$(od -An -N18 -tx1 /dev/urandom | tr -d ' \n')
  pwfile="$dir/pw"
  # The superuser's password file is read once by initdb and deleted at once.
  (umask 077; printf '%s\n' "$password" >"$pwfile")
  if [ "$(id -u)" -eq 0 ]; then chown postgres "$pwfile"; fi
  as_owner "$bin/initdb" -D "$dir/data" -U kolvari_admin --pwfile="$pwfile" -E UTF8 \
    --locale=C.UTF-8 --auth-local=trust --auth-host=scram-sha-256 >"$dir/initdb.log" 2>&1 || {
      cat "$dir/initdb.log" >&2
      rm -rf "$dir"
      exit 1
    }
  rm -f "$pwfile"
  port=$(free_port $((20000 + $$ % 20000)))
  # Nothing of a throwaway server need survive a crash: it neither syncs nor waits for its
  # journal, unless KOLVARI_PG_FSYNC=on asks for a server that syncs like a real one.
  durable=${KOLVARI_PG_FSYNC:-off}
  settings="-c fsync=$durable -c synchronous_commit=$durable -c full_page_writes=$durable"
  tries=0
  until as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
      -o "-p $port -k $dir -c listen_addresses=127.0.0.1 $settings -c max_connections=100" \
      start >/dev/null 2>&1; do
    tries=$((tries + 1))
    if [ "$tries" -ge 5 ]; then
      cat "$dir/server.log" >&2
      rm -rf "$dir"
      exit 1
    fi
    port=$(free_port $((port + 1)))
  done
  # From here a failure stops the server just started: nobody would know its folder.
  trap 'stop "$dir"' EXIT
  # The test role may create schemas in its own database; the password goes through psql's
  # standard input as a literal, so it is in no command line. A second role with the same
  # password may hold one connection only, as some offices' servers allow; the test role is a
  # member of it, so that it can look at and drop what that role makes.
  printf "CREATE ROLE kolvari_test LOGIN PASSWORD '%s';\nCREATE DATABASE kolvari_test OWNER kolvari_test;\n" \
    "$password" | as_owner "$bin/psql" -X -q -v ON_ERROR_STOP=1 -h "$dir" -p "$port" \
      -U kolvari_admin -d postgres >/dev/null
  printf "CREATE ROLE kolvari_single LOGIN PASSWORD '%s' CONNECTION LIMIT 1;\nGRANT kolvari_single TO kolvari_test;\nGRANT CREATE ON DATABASE kolvari_test TO kolvari_single;\n" \
    "$password" | as_owner "$bin/psql" -X -q -v ON_ERROR_STOP=1 -h "$dir" -p "$port" \
      -U kolvari_admin -d postgres >/dev/null
  # PostGIS is made ready by the superuser in the test database, so that the test role can
  # write map layers there. A second database of the test role stays without it: the role may
  # not create the extension (only a superuser may), so a run with map layers there is refused.
  printf "CREATE EXTENSION postgis;\n" | as_owner "$bin/psql" -X -q -v ON_ERROR_STOP=1 \
    -h "$dir" -p "$port" -U kolvari_admin -d kolvari_test >/dev/null
  printf "CREATE DATABASE kolvari_nogis OWNER kolvari_test;\n" | as_owner "$bin/psql" -X -q \
    -v ON_ERROR_STOP=1 -h "$dir" -p "$port" -U kolvari_admin -d postgres >/dev/null
  trap - EXIT
  echo "KOLVARI_PG_DIR='$dir'"
  echo "KOLVARI_TEST_PG_URI='postgresql://kolvari_test@127.0.0.1:$port/kolvari_test'"
  echo "KOLVARI_TEST_PG_NOGIS_URI='postgresql://kolvari_test@127.0.0.1:$port/kolvari_nogis'"
  echo "KOLVARI_TEST_PG_ADMIN_URI='postgresql://kolvari_admin@127.0.0.1:$port/postgres'"
  echo "PGPASSWORD='$password'"
  echo "export KOLVARI_PG_DIR KOLVARI_TEST_PG_URI KOLVARI_TEST_PG_NOGIS_URI KOLVARI_TEST_PG_ADMIN_URI PGPASSWORD"
}

stop() {
  dir=${1:?pg-test-server: stop needs the folder that start printed}
  case "$dir" in
    */kolvari-pg-*) ;;
    *) echo "pg-test-server: $dir is no folder of this script" >&2; exit 1 ;;
  esac
  if [ -f "$dir/data/postmaster.pid" ]; then
    as_owner "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$dir"
}

case "${1:-}" in
  start) start ;;
  stop) stop "${2:-}" ;;
  *) echo "usage: $0 start | stop DIR" >&2; exit 64 ;;
esac

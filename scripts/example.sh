#!/bin/sh
# Converts the bundled example, a real cadastral transfer file of one municipality, into an
# SQLite database and shows what came out. Run scripts/setup.sh first (it builds kolvari).
set -eu
cd "$(dirname "$0")/.."
out=build/example
mkdir -p "$out"
cp tests/data/itf/2463.itf "$out/2463.itf"
set +e
build/src/app/kolvari --yes --model tests/data/interlis/dm01avso24lv95.ili "$out/2463.itf"
status=$?
set -e
echo "kolvari ended with status $status"
echo "Database: $out/2463.sqlite, protocol: $out/2463.log"
sqlite3 "$out/2463.sqlite" \
  "SELECT 'Tabellen: ' || count(*) FROM sqlite_master WHERE type = 'table';
   SELECT 'Grundstuecke: ' || count(*) FROM Liegenschaften_Grundstueck;
   SELECT 'Segmente der Bodenbedeckung: ' || count(*) FROM Bodenbedeckung_BoFlaeche_Geometrie;"
[ "$status" -le 1 ]

#!/bin/sh
# Fails when a source folder includes a header of a folder it may not use. The folders are
# layers and includes point down only:
#   app -> ui -> opengis -> itf -> interlis -> basics
# engine lies under opengis, geometry (pure geometry) under engine and opengis; both use at
# most basics below them. app reaches the conversion through ui (and opengis), never engine,
# itf or interlis directly. Sub-folders (ui/qt, ui/terminal) belong to their folder.
set -eu
cd "$(dirname "$0")/.."

# The folders each folder may include from, besides itself.
allowed() {
  case $1 in
    basics) echo "" ;;
    geometry) echo "basics" ;;
    interlis) echo "basics" ;;
    itf) echo "interlis basics" ;;
    engine) echo "geometry basics" ;;
    opengis) echo "engine geometry itf interlis basics" ;;
    ui) echo "opengis engine geometry itf interlis basics" ;;
    app) echo "ui opengis basics" ;;
    *) echo "?" ;;
  esac
}

bad=$(git ls-files -co --exclude-standard 'src/*.cpp' 'src/*.h' | while read -r f; do
  from=$(echo "$f" | cut -d/ -f2)
  ok=$(allowed "$from")
  if [ "$ok" = "?" ]; then
    echo "$f: folder src/$from has no place in the layers (scripts/check-includes.sh)"
    continue
  fi
  sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$f" |
    while read -r inc; do
      case $inc in */*) ;; *) continue ;; esac  # a header beside the file
      to=${inc%%/*}
      [ "$to" = "$from" ] && continue
      case " $ok " in *" $to "*) continue ;; esac
      echo "$f: includes $inc ($from may use: ${ok:-nothing})"
    done
done)
if [ -n "$bad" ]; then
  echo "Includes against the direction of the layers:" >&2
  echo "$bad" >&2
  exit 1
fi
echo "All includes point down the layers."

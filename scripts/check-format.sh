#!/bin/sh
# Fails when a C++ file of the tree differs from what clang-format makes of it with the
# project's .clang-format. Format a file with: clang-format -i FILE
set -eu
cd "$(dirname "$0")/.."
if ! command -v clang-format >/dev/null 2>&1; then
  echo "clang-format not found (scripts/setup.sh installs it)." >&2
  exit 1
fi
# One clang-format for many files (its start costs more than a file): it names each place that
# differs as FILE:LINE:COLUMN: error: ... and fails.
status=0
out=$(git ls-files -co --exclude-standard -z '*.cpp' '*.h' |
  xargs -0 clang-format --style=file --dry-run -Werror --ferror-limit=1 2>&1) || status=$?
bad=$(printf '%s\n' "$out" | sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: .*clang-format-violations.*/\1/p' |
  sort -u)
if [ -n "$bad" ]; then
  echo "These files are not formatted (clang-format -i FILE):" >&2
  echo "$bad" >&2
  exit 1
fi
if [ "$status" -ne 0 ]; then
  printf '%s\n' "$out" | head -n 20 >&2
  echo "clang-format failed." >&2
  exit 1
fi
echo "All C++ files are formatted."

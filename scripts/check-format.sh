#!/bin/sh
# Fails when a C++ file of the tree differs from what clang-format makes of it with the
# project's .clang-format. Format a file with: clang-format -i FILE
set -eu
cd "$(dirname "$0")/.."
if ! command -v clang-format >/dev/null 2>&1; then
  echo "clang-format not found (scripts/setup.sh installs it)." >&2
  exit 1
fi
bad=$(git ls-files -co --exclude-standard '*.cpp' '*.h' | while read -r f; do
  clang-format --style=file "$f" | cmp -s - "$f" || echo "$f"
done)
if [ -n "$bad" ]; then
  echo "These files are not formatted (clang-format -i FILE):" >&2
  echo "$bad" >&2
  exit 1
fi
echo "All C++ files are formatted."

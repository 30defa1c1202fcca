#!/usr/bin/env bash
# Fails, naming the files, when a tracked C++ source is not formatted with the project's .clang-format.
set -euo pipefail
cd "$(dirname "$0")/.."
unformatted=$(git ls-files -z '*.cpp' '*.h' |
  xargs -0 -r -P "$(nproc)" -n 16 sh -c 'for f; do clang-format --dry-run -Werror "$f" >/dev/null 2>&1 || echo "$f"; done' sh)
if [[ -n "$unformatted" ]]; then
  echo "Not formatted (run clang-format -i on them):" >&2
  sed 's/^/  /' <<<"$unformatted" >&2
  exit 1
fi

#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, ASan and UBSan, and runs each for SECONDS (default 60)
# starting from its seed corpus. Every target runs even when one crashes; the script then fails naming
# those that crashed. Usage: scripts/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
seconds=${1:-60}
shift || true
cmake --preset fuzz >/dev/null
targets=("$@")
if ((${#targets[@]} == 0)); then
  for dir in fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done
fi
cmake --build --preset fuzz --target "${targets[@]/#/fuzz_}"
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
# fontconfig keeps its caches for the life of the process (the web page target lays text out).
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
crashed=()
for t in "${targets[@]}"; do
  work=$(mktemp -d)
  cp -r "fuzz/corpus/$t/." "$work/"
  echo "== $t for ${seconds}s"
  # The crashing input is written to the current folder as crash-* (or leak-*, timeout-*).
  "build/fuzz/fuzz/fuzz_$t" -max_total_time="$seconds" -max_len=2097152 -timeout=10 -rss_limit_mb=2048 "$work" ||
    crashed+=("$t")
  rm -rf "$work"
done
if ((${#crashed[@]})); then
  echo "crashed: ${crashed[*]}" >&2
  exit 1
fi

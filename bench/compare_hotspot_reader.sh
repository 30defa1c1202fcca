#!/bin/sh
# Reads the same generated hotspot files with the program's reader, a plain simdjson On-Demand walk
# and Node's JSON.parse plus a walk that builds the same entries, in one run, and prints the medians,
# their ratios and the peak memory of each reader.
# Usage: bench/compare_hotspot_reader.sh <build folder> [hotspots[,hotspots...]] [--smoke]
# --smoke: each reader once, without Node and without judging the targets.
set -eu
build="${1:?build folder}"
counts="${2:-10000,100000,500000}"
shift
[ $# -gt 0 ] && shift
exec "$build/bench/velmora_resources_bench" --compare="$counts" "$@"

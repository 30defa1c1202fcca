#!/bin/sh
# Reads the same generated hotspot file with the program's reader and with Node's JSON.parse plus a
# walk that builds the same entries, in one run, and prints both figures and their ratio.
# Usage: bench/compare_hotspot_reader.sh <build folder> [hotspots]
set -eu
build="${1:?build folder}"
count="${2:-100000}"
exec "$build/bench/velmora_resources_bench" --compare-node="$count"

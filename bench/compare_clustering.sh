#!/bin/sh
# The hotspot clustering core against supercluster 9.1.0 on the same generated hotspots, in one run,
# supercluster's radius at each zoom our grid cell's side there (--radius=F: F times that side).
# Installs supercluster with npm into a folder of the build the first time.
# Usage: bench/compare_clustering.sh <build folder> [hotspots[,hotspots...]] [--radius=F]
set -eu
build="${1:?build folder}"
counts="${2:-10000,100000,1000000}"
shift
[ $# -gt 0 ] && shift
dir="$build/bench/supercluster"
for tool in node npm; do
  command -v "$tool" >/dev/null || { echo "compare_clustering: $tool is missing (scripts/install-deps.sh installs it)" >&2; exit 2; }
done
if [ ! -f "$dir/node_modules/supercluster/package.json" ]; then
  mkdir -p "$dir"
  npm install --prefix "$dir" --no-audit --no-fund --no-save supercluster@9.1.0 >/dev/null
fi
exec "$build/bench/velmora_clustering_bench" --supercluster="$(cd "$dir" && pwd)" --counts="$counts" "$@"

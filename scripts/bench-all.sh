#!/usr/bin/env bash
# Builds the release preset and runs every benchmark's full run in turn, printing each one's verdict
# lines (met or missed beside each target, the load average) and its exit status; the whole output of
# each goes to build/release/bench-logs/NAME.log. The figures of README's table come from these runs.
# Usage: scripts/bench-all.sh [NAME...]   (names: hotspot_reader clustering web web_text cookie
#        time_to_online frame main_frame launch memory_walk; all by default)
# Set BENCH_CPUS=6,7 to pin every run to those cores (taskset).
set -uo pipefail
cd "$(dirname "$0")/.."
build=build/release
targets=(velmora_resources_bench velmora_clustering_bench velmora_web_bench velmora_web_text_bench
  velmora_cookie_bench velmora_frame_bench velmora_main_frame_bench velmora_launch_bench
  velmora_launch_floor velmora_memory_walk velmora velmora-sim)
cmake --preset release >/dev/null || exit 2
cmake --build --preset release --target "${targets[@]}" || exit 2

pin=()
[[ -n "${BENCH_CPUS:-}" ]] && pin=(taskset -c "$BENCH_CPUS")
declare -A commands=(
  [hotspot_reader]="sh bench/compare_hotspot_reader.sh $build"
  [clustering]="sh bench/compare_clustering.sh $build"
  [web]="$build/bench/velmora_web_bench"
  [web_text]="$build/bench/velmora_web_text_bench 3"
  [cookie]="$build/bench/velmora_cookie_bench"
  [time_to_online]="bash bench/time_to_online.sh $build 7"
  [frame]="$build/bench/velmora_frame_bench"
  [main_frame]="$build/bench/velmora_main_frame_bench --benchmark_repetitions=9"
  [launch]="sh bench/launch/launch_bench.sh $build"
  [memory_walk]="$build/bench/velmora_memory_walk 1 --screens 10"
)
order=(hotspot_reader clustering web web_text cookie time_to_online frame main_frame launch memory_walk)
[[ $# -gt 0 ]] && order=("$@")
logs="$build/bench-logs"
mkdir -p "$logs"
failed=0
for name in "${order[@]}"; do
  command="${commands[$name]:-}"
  if [[ -z "$command" ]]; then
    echo "bench-all: no benchmark named $name" >&2
    failed=1
    continue
  fi
  echo "== $name: $command"
  # shellcheck disable=SC2086 # the command is split into its words on purpose
  "${pin[@]}" $command >"$logs/$name.log" 2>&1
  status=$?
  grep -E -i '(^|[[:space:]])(met|missed|not met)([[:space:]:]|$)|load average' "$logs/$name.log"
  echo "== $name: exit status $status (log: $logs/$name.log)"
  [[ $status -ne 0 ]] && failed=1
done
exit "$failed"

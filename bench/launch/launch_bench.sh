#!/bin/sh
# Times the launch of the application's window against the floor of an SDL2 program that opens the
# same window and draws one Cairo frame, in one session on a virtual display (Xvfb) with the
# simulator running, and prints min, median and max, the ratio of the medians, CPU time beside the
# wall clock, the load, peak memory and CPU use while idle; each target met or missed (exit status 1 on
# a miss).
# Usage: bench/launch/launch_bench.sh [--smoke] <build folder> [runs]
# --smoke: one run and no idle spell, to check that the benchmark still runs; its verdicts not judged.
set -eu
short=""
if [ "${1:-}" = --smoke ]; then
  short="--idle 0 --smoke"
  shift
fi
build="$(cd "${1:?build folder}" && pwd)"
runs="${2:-9}"
[ -n "$short" ] && runs=1
work="$(mktemp -d /tmp/velmora-launch-XXXXXX)"
sim_pid=""
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

"$build/tools/sim/velmora-sim" --settings "$work/sim/settings.json" --network own-portal \
  --demo-account 13800000000:velmora-demo >"$work/sim.log" 2>&1 &
sim_pid=$!
i=0
while [ ! -s "$work/sim/settings.json" ]; do
  i=$((i + 1))
  if [ "$i" -gt 100 ]; then
    echo "launch_bench.sh: the simulator did not start" >&2
    exit 1
  fi
  sleep 0.1
done

mkdir -p "$work/home"
VELMORA_SETTINGS="$work/sim/settings.json" VELMORA_HOME="$work/home" \
  xvfb-run -a -s "-screen 0 800x1400x24 -nolisten tcp" \
  "$build/bench/velmora_launch_bench" --runs "$runs" $short \
  --floor "$build/bench/velmora_launch_floor" --program "$build/app/velmora"

#!/usr/bin/env bash
# ./run.sh as a person uses it with a display: on a virtual X display (Xvfb), `--screenshot FILE` writes
# the main screen at the window's size and run.sh exits, whatever engine options come with it.
# Arguments: the source folder and the build folder whose programs run.sh starts.
set -uo pipefail
source_dir="$1"
build_dir="$2"
# CTest's code for a skipped test.
skip=77

command -v Xvfb >/dev/null || { echo "Xvfb is not installed"; exit "$skip"; }

work="$(mktemp -d)"
xvfb_pid=""
cleanup() {
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display number and writes it to the pipe once it listens; the pipe ends if it
# gives up.
mkfifo "$work/display"
Xvfb -displayfd 9 -screen 0 800x1400x24 -nolisten tcp 9> "$work/display" 2> "$work/xvfb.log" &
xvfb_pid=$!
number=""
read -r -t 60 number < "$work/display"
if [[ -z "$number" ]]; then
  echo "Xvfb cannot start: $(cat "$work/xvfb.log")"
  exit "$skip"
fi

# The PNG's width and height from its header, "W H".
png_size() {
  local bytes
  bytes=($(od -An -tu1 -N24 "$1"))
  [[ ${#bytes[@]} -eq 24 && "${bytes[1]} ${bytes[2]} ${bytes[3]}" == "80 78 71" ]] || return 1
  echo "$(((bytes[16] << 24) | (bytes[17] << 16) | (bytes[18] << 8) | bytes[19])) $(((bytes[20] << 24) | (bytes[21] << 16) | (bytes[22] << 8) | bytes[23]))"
}

# name | options before --screenshot | expected size
cases=(
  "default scale||750 1334"
  "scale 3 with an engine option|--scale 3 --timeout 60|1125 2001"
)
failed=0
for entry in "${cases[@]}"; do
  IFS='|' read -r name options expected <<<"$entry"
  demo="$work/${name// /-}"
  shot="$demo/main.png"
  mkdir -p "$demo"
  status=0
  # The bound that fails the test when run.sh does not end (a window left open).
  DISPLAY=":$number" VELMORA_BUILD_DIR="$build_dir" VELMORA_DEMO_DIR="$demo" \
    timeout -k 5 150 "$source_dir/run.sh" $options --screenshot "$shot" > "$demo/run.log" 2>&1 || status=$?
  size="$(png_size "$shot" 2>/dev/null || echo "no PNG")"
  # The window is on the network the engine joined, so a person signed out can connect again.
  joined=no
  grep -qs "wifi ssid Velmora" "$demo/demo-home/caches/Logs/"*.log && joined=yes
  if [[ $status -ne 0 || "$size" != "$expected" || $joined != yes ]]; then
    echo "FAILED: $name: run.sh exited $status, wrote: $size, expected $expected, window on the network: $joined"
    sed 's/^/  | /' "$demo/run.log" | tail -n 40
    failed=1
  else
    echo "ok: $name ($size)"
  fi
done
exit "$failed"

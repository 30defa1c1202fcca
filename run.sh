#!/usr/bin/env bash
# Installs what is missing, builds, starts the local simulator of the operator's services (the phone on
# the operator's own portal, with a demo account the portal accepts) and runs the program against it.
# The engine runs headless first: it joins the "Velmora" network, finds the captive portal, logs in and
# ends once online (its own options go to it: --keep-running, --timeout, --join). With a display
# (DISPLAY or WAYLAND_DISPLAY) the application then opens its window with the window's options (for
# example --scale 3, --screenshot FILE); without one it writes a PNG of its main screen after launch
# (to build/demo-screens/main.png unless --screenshot names a file) and prints where.
# VELMORA_BUILD_DIR runs the programs of an existing build tree, built there, without installing or
# configuring anything; VELMORA_DEMO_DIR places the simulator's, the home's and the screens' folders
# (build/ by default), so that two runs at once do not share them.
set -euo pipefail
cd "$(dirname "$0")"
# Lets ccache reuse objects built from another checkout of the same sources.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
root="$PWD"
if [[ -n "${VELMORA_BUILD_DIR:-}" ]]; then
  build_dir="$VELMORA_BUILD_DIR"
  cmake --build "$build_dir" --target velmora velmora-sim
else
  build_dir="$root/build/default"
  scripts/install-deps.sh
  cmake --preset default >/dev/null
  cmake --build --preset default --target velmora velmora-sim
fi
demo_dir="${VELMORA_DEMO_DIR:-$root/build}"

# The engine's options go to the engine, the window's to the window; anything else goes to the step
# that runs last, which refuses it with its usage.
display=""
[[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]] && display=yes
engine_args=()
ssid=Velmora
window_args=()
screenshot=""
args=("$@")
for ((i = 0; i < ${#args[@]}; i++)); do
  arg="${args[i]}"
  case "$arg" in
    --join | --timeout)
      engine_args+=("$arg")
      if ((i + 1 < ${#args[@]})); then
        engine_args+=("${args[++i]}")
        [[ "$arg" == --join ]] && ssid="${args[i]}"
      fi ;;
    --keep-running | --headless)
      [[ "$arg" == --headless ]] || engine_args+=("$arg") ;;
    --scale | --screenshot-on-exit)
      window_args+=("$arg")
      ((i + 1 < ${#args[@]})) && window_args+=("${args[++i]}") ;;
    --screenshot)
      if ((i + 1 < ${#args[@]})); then
        screenshot="${args[++i]}"
      else
        window_args+=("$arg")
      fi ;;
    --quit-after-first-frame | --quit-after-launch)
      window_args+=("$arg") ;;
    *)
      if [[ -n "$display" ]]; then window_args+=("$arg"); else engine_args+=("$arg"); fi ;;
  esac
done

sim_dir="$demo_dir/demo-sim"
settings="$sim_dir/settings.json"
demo_home="$demo_dir/demo-home"
# A fresh home each run: the simulator's portal knows only the demo account it was started with, not
# the quick-login token an earlier run stored.
rm -rf "$demo_home"
mkdir -p "$sim_dir" "$demo_home"
rm -f "$settings"

"$build_dir/tools/sim/velmora-sim" --settings "$settings" --network own-portal \
  --demo-account "${VELMORA_DEMO_ACCOUNT:-13800000000:velmora-demo}" &
sim_pid=$!
trap 'kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true' EXIT

# The simulator writes its settings file (atomically) once it listens.
for _ in $(seq 100); do
  [[ -s "$settings" ]] && break
  if ! kill -0 "$sim_pid" 2>/dev/null; then
    echo "run.sh: the simulator did not start" >&2
    exit 1
  fi
  sleep 0.1
done
if [[ ! -s "$settings" ]]; then
  echo "run.sh: the simulator wrote no settings file" >&2
  exit 1
fi

# The demo device stands in the middle of the city's hotspot area (unless the settings already place
# it), so the finder has a position and nearby hotspots; the area is read from the build's defaults.
node - "$settings" "$root/resources/settings/defaults.json" <<'JS' || echo "run.sh: no demo location set" >&2
const fs = require("fs");
const [settingsPath, defaultsPath] = process.argv.slice(2);
const settings = JSON.parse(fs.readFileSync(settingsPath, "utf8"));
const area = JSON.parse(fs.readFileSync(defaultsPath, "utf8")).cityHotspotArea;
if (settings.location === undefined && Array.isArray(area) && area.length === 4 && area.every(Number.isFinite)) {
  const round = (v) => Math.round(v * 1e6) / 1e6;
  settings.location = {latitude: round((area[0] + area[2]) / 2), longitude: round((area[1] + area[3]) / 2), accuracy: 30};
  fs.writeFileSync(settingsPath + ".tmp", JSON.stringify(settings, null, 2));
  fs.renameSync(settingsPath + ".tmp", settingsPath);
}
JS

# Linux does not tell the program the Wi-Fi name, so the window is told the network the engine joined:
# without it the network tab shows no network and a signed-out user cannot connect again.
window_settings="$sim_dir/window-settings.json"
node - "$settings" "$window_settings" "$ssid" <<'JS'
const fs = require("fs");
const [settingsPath, windowPath, ssid] = process.argv.slice(2);
const settings = JSON.parse(fs.readFileSync(settingsPath, "utf8"));
if (settings.networkStatus === undefined) settings.networkStatus = {reachability: "wifi", ssid, ip: "10.20.30.40"};
fs.writeFileSync(windowPath + ".tmp", JSON.stringify(settings, null, 2));
fs.renameSync(windowPath + ".tmp", windowPath);
JS

# The engine alone first: it stores the demo account and logs in, so the window opens on the main
# screen rather than on the login screen.
status=0
VELMORA_SETTINGS="$settings" VELMORA_HOME="$demo_home" "$build_dir/app/velmora" --headless --join Velmora \
  ${engine_args[@]+"${engine_args[@]}"} || status=$?
if [[ -n "$display" ]]; then
  [[ -n "$screenshot" ]] && window_args+=(--screenshot "$screenshot")
  VELMORA_SETTINGS="$window_settings" VELMORA_HOME="$demo_home" "$build_dir/app/velmora" \
    ${window_args[@]+"${window_args[@]}"} || status=$?
  exit "$status"
fi
if [[ -z "$screenshot" ]]; then
  mkdir -p "$demo_dir/demo-screens"
  screenshot="$demo_dir/demo-screens/main.png"
fi
VELMORA_SETTINGS="$window_settings" VELMORA_HOME="$demo_home" "$build_dir/app/velmora" \
  ${window_args[@]+"${window_args[@]}"} --screenshot "$screenshot" \
  || echo "run.sh: the main screen could not be written" >&2
exit "$status"

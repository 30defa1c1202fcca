#!/usr/bin/env bash
# Installs what is missing, builds, starts the local simulator of the operator's services (the phone on
# the operator's own portal, with a demo account the portal accepts) and runs the program against it.
# With a display (DISPLAY or WAYLAND_DISPLAY) the application opens its window; arguments go to it
# (for example --scale 3). Without one, the engine runs headless: it joins the "Velmora" network, finds
# the captive portal, logs in and ends once online (arguments go to it, for example --keep-running);
# then the application writes a PNG of its main screen after launch and prints where.
set -euo pipefail
cd "$(dirname "$0")"
# Lets ccache reuse objects built from another checkout of the same sources.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
root="$PWD"
scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target velmora velmora-sim

sim_dir="$root/build/demo-sim"
settings="$sim_dir/settings.json"
demo_home="$root/build/demo-home"
# A fresh home each run: the simulator's portal knows only the demo account it was started with, not
# the quick-login token an earlier run stored.
rm -rf "$demo_home"
mkdir -p "$sim_dir" "$demo_home"
rm -f "$settings"

build/default/tools/sim/velmora-sim --settings "$settings" --network own-portal \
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

# The engine alone first: it stores the demo account and logs in, so the window opens on the main
# screen rather than on the login screen.
status=0
VELMORA_SETTINGS="$settings" VELMORA_HOME="$demo_home" build/default/app/velmora --headless --join Velmora "$@" \
  || status=$?
if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
  VELMORA_SETTINGS="$settings" VELMORA_HOME="$demo_home" build/default/app/velmora || status=$?
  exit "$status"
fi
screens="$root/build/demo-screens"
mkdir -p "$screens"
VELMORA_SETTINGS="$settings" VELMORA_HOME="$demo_home" build/default/app/velmora --screenshot "$screens/main.png" \
  || echo "run.sh: the main screen could not be written" >&2
exit "$status"

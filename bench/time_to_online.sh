#!/usr/bin/env bash
# Time to online: the program, started on the "Velmora" network held by the simulator's own portal,
# until it is online; against a curl script making the same requests (probe and its redirect, the
# redirect message, the login post over https, the probe again) with the same authorities. Both run
# in turn in the same run; the portal is logged off between runs, untimed. Prints the figures, the
# ratio of the medians and the target: at most 1.2 times the curl floor plus the monitor's 0.1 s start,
# met or missed (exit status 1 on a miss), with each side's CPU time (user and system, its children
# included) beside the wall clock and the load average at the start and the end.
# Usage: bench/time_to_online.sh [--smoke] <build folder> [runs]
# --smoke: the program once, without the curl script and without judging the target (a check that the
# benchmark still runs, on any machine).
set -euo pipefail
smoke=false
if [[ "${1:-}" == --smoke ]]; then
  smoke=true
  shift
fi
build="${1:?build folder}"
runs="${2:-15}"
$smoke && runs=1
program="$build/app/velmora"
simulator="$build/tools/sim/velmora-sim"
for binary in "$program" "$simulator"; do
  [[ -x "$binary" ]] || { echo "time_to_online: $binary is not built" >&2; exit 2; }
done
command -v curl >/dev/null || { echo "time_to_online: curl is missing" >&2; exit 2; }

work="$(mktemp -d)"
phone=13800000000
password=velmora-demo
"$simulator" --settings "$work/settings.json" --network own-portal --demo-account "$phone:$password" \
  >"$work/sim.log" 2>&1 &
sim_pid=$!
trap 'kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 100); do
  [[ -s "$work/settings.json" ]] && break
  sleep 0.1
done
[[ -s "$work/settings.json" ]] || { echo "time_to_online: the simulator did not start" >&2; exit 1; }

# The simulator's ports, as its settings tell the program.
http_port="$(grep -o '":80:127.0.0.1:[0-9]*"' "$work/settings.json" | grep -o '[0-9]*"$' | tr -d '"')"
https_port="$(grep -o '":443:127.0.0.1:[0-9]*"' "$work/settings.json" | grep -o '[0-9]*"$' | tr -d '"')"
# The program trusts the system's authorities and the simulator's: so does curl.
cat /etc/ssl/certs/ca-certificates.crt "$work/ca.pem" >"$work/authorities.pem"
curl_to=(curl --silent --noproxy '*' --connect-to "::127.0.0.1:$http_port" --cacert "$work/authorities.pem")
curl_tls=(curl --silent --noproxy '*' --connect-to "::127.0.0.1:$https_port" --cacert "$work/authorities.pem")
portal=wlan.vlmportal.test
probe=http://ws.velmora.test/ping

now() { date +%s%N; }
load() { cut -d' ' -f1-3 /proc/loadavg; }
# Runs "$@", adding its CPU time (user and system, children included) in ms to the file $cpu_file.
TIMEFORMAT='%U %S'
timed_cpu() {
  local status=0
  { time "$@" 2>>"$work/stderr"; } 2>"$work/time" || status=$?
  awk '{ printf "%d\n", ($1 + $2) * 1000 }' "$work/time" >>"$cpu_file"
  return "$status"
}
logoff() { "${curl_tls[@]}" -o /dev/null -X POST "https://$portal/wispr/logoff"; }

run_program() {
  rm -rf "$work/home"
  mkdir -p "$work/home"
  VELMORA_SETTINGS="$work/settings.json" VELMORA_HOME="$work/home" "$program" --headless --join Velmora --timeout 20 \
    >"$work/program.out" </dev/null
}

run_curl() {
  local redirect login status
  redirect="$("${curl_to[@]}" -L -o /dev/null -w '%{url_effective}' -A 'Velmora/1.0' "$probe")"
  "${curl_to[@]}" -o "$work/redirect.xml" -A 'wispr!Tessaro' -H 'Accept: application/xml' "$redirect"
  login="$(sed -n 's:.*<LoginURL>\([^<]*\)</LoginURL>.*:\1:p' "$work/redirect.xml")"
  "${curl_tls[@]}" -o /dev/null -A 'wispr!Tessaro' -H 'Accept: application/xml' \
    --data-urlencode "UserName=$phone" --data-urlencode "Client=bench-device" \
    --data-urlencode "Password=$password" "$login"
  status="$("${curl_to[@]}" -o /dev/null -w '%{http_code}' "$probe")"
  [[ "$status" == 204 ]]
}

echo "load average at the start (1, 5, 15 min): $(load)"
program_ms=()
curl_ms=()
: >"$work/program.cpu"
: >"$work/curl.cpu"
for _ in $(seq "$runs"); do
  logoff
  start=$(now)
  cpu_file="$work/program.cpu"
  timed_cpu run_program || { echo "time_to_online: the program did not get online" >&2; cat "$work/program.out" "$work/stderr" >&2; exit 1; }
  program_ms+=($(( ($(now) - start) / 1000000 )))
  $smoke && continue
  logoff
  start=$(now)
  cpu_file="$work/curl.cpu"
  timed_cpu run_curl || { echo "time_to_online: the curl script did not get online" >&2; exit 1; }
  curl_ms+=($(( ($(now) - start) / 1000000 )))
done

if $smoke; then
  echo "time to online (smoke run): program ${program_ms[0]} ms (CPU $(cat "$work/program.cpu") ms)"
  echo "load average at the end (1, 5, 15 min): $(load)"
  exit 0
fi

stats() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { printf "%d %d", v[1], v[int((NR + 1) / 2)] }'; }
read -r program_min program_median <<<"$(stats "${program_ms[@]}")"
read -r curl_min curl_median <<<"$(stats "${curl_ms[@]}")"
read -r _ program_cpu <<<"$(stats $(cat "$work/program.cpu"))"
read -r _ curl_cpu <<<"$(stats $(cat "$work/curl.cpu"))"
verdict="$(awk -v pm="$program_min" -v pd="$program_median" -v cm="$curl_min" -v cd="$curl_median" \
  -v pc="$program_cpu" -v cc="$curl_cpu" -v n="$runs" 'BEGIN {
  printf "time to online over %d runs (ms, min / median of the wall clock; median CPU time)\n", n
  printf "  program     %5d / %5d   CPU %5d\n", pm, pd, pc
  printf "  curl script %5d / %5d   CPU %5d\n", cm, cd, cc
  printf "  ratio (median) %.2f, (min) %.2f\n", pd / cd, pm / cm
  limit = 1.2 * cd + 100
  printf "  %-6s at most 1.2 x curl + 100 ms = %d ms (the program %d ms)\n", pd <= limit ? "met" : "missed", limit, pd
}')"
echo "$verdict"
echo "load average at the end (1, 5, 15 min): $(load)"
if grep -q '^  missed' <<<"$verdict"; then
  echo "1 target missed"
  exit 1
fi
echo "every target met"

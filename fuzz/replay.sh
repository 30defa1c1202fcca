#!/usr/bin/env bash
# Replays a fuzz target's corpus in a temporary folder of its own, and fails when the target leaves
# anything there: a harness that keeps files must remove them when it exits.
# Arguments: the replay program and its corpus.
set -uo pipefail
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
TMPDIR="$tmp" "$@" || exit
left="$(ls -A "$tmp")"
if [[ -n "$left" ]]; then
  echo "left in the temporary folder: $left"
  exit 1
fi

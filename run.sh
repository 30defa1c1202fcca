#!/usr/bin/env bash
# Installs what is missing, builds, starts the local simulator of the operator's services and runs
# the program against it.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target velmora
exec build/default/app/velmora "$@"

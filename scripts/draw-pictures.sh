#!/usr/bin/env bash
# Draws the image catalogue's pictures at the densities the application uses into
# resources/images/drawn, where the application reads them instead of drawing them at launch. Run it
# after changing a picture or the catalogue's pictures (NamedImagesTest says when one is missing).
# Usage: scripts/draw-pictures.sh [BUILD_DIR]   (default build/default, configured with its preset)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/default}"
cmake --build "$build" --target velmora-draw-pictures
VELMORA_RESOURCES="$root/resources" "$build/tools/pictures/velmora-draw-pictures" "$root/resources/images/drawn"

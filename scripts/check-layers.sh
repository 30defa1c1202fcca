#!/usr/bin/env bash
# Every include of the product points down: a file includes its own folder and the folders on lower
# levels only. Folders on one level are siblings and never include each other; a folder missing from
# the list fails, so a new one gets its place here (and in docs/ARCHITECTURE.md) when it is made.
# The product never includes tools/, tests/, bench/ or fuzz/. Usage: scripts/check-layers.sh [ROOT]
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

# Lowest first.
levels='
platform/core
platform/text
platform/storage
platform/graphics
platform/net
platform/media
platform/system
platform/ui
platform/web
module/common
module/account
module/webservice
module/resources
module/statistics
module/devices
module/login
module/evaluation
module/advertising
module/promotions
module/finance
module/fm
module/city
module/portal
module/hotspots
captive
ui/common
ui/wifi
ui/city ui/finance ui/fm ui/portal ui/personal
ui/main
app
'

mapfile -t files < <(find platform module captive ui app -type f \( -name '*.h' -o -name '*.cpp' \) | sort)

printf '%s\n' "$levels" | awk -v levels_done=0 '
    # The level list comes first on standard input, then the sources as files.
    FNR == NR {
        if (NF == 0) next
        level++
        for (i = 1; i <= NF; i++) { rank[$i] = level; names[$i] = 1 }
        next
    }
    # The folder a path belongs to: the longest listed prefix.
    function folderOf(path,    best, f) {
        best = ""
        for (f in names)
            if (index(path, f "/") == 1 && length(f) > length(best)) best = f
        return best
    }
    FNR == 1 {
        own = folderOf(FILENAME)
        if (own == "") { printf "%s: its folder has no level in scripts/check-layers.sh\n", FILENAME; bad++ }
    }
    /^[ \t]*#[ \t]*include[ \t]*"/ {
        target = $0
        sub(/^[^"]*"/, "", target); sub(/".*$/, "", target)
        if (target ~ /^(tools|tests|bench|fuzz)\//) {
            printf "%s:%d: includes %s, which is not part of the product\n", FILENAME, FNR, target; bad++
            next
        }
        if (own == "" || target !~ /^(platform|module|captive|ui|app)\//) next
        other = folderOf(target)
        if (other == "" || other == own) next
        if (rank[other] > rank[own]) {
            printf "%s:%d: includes %s from %s, a higher level than %s\n", FILENAME, FNR, target, other, own; bad++
        } else if (rank[other] == rank[own]) {
            printf "%s:%d: includes %s from %s, a sibling of %s\n", FILENAME, FNR, target, other, own; bad++
        }
    }
    END {
        if (bad) { printf "check-layers: %d include(s) against the layers\n", bad; exit 1 }
    }
' - "${files[@]}"
echo "check-layers: every include points down"

#!/usr/bin/env bash
# The page in the real window with real textures: the 38 largest PNG textures of Debian's
# bzflag-data in four folders (or, with a count, that many of them: hard links spread over 40
# folders), picked through the folder chooser of quillmoor-texmint under a private X server;
# click to next frame with the rows grouped by folder and not, the web process's CPU per
# click and its memory.
# Usage: bash bench/page/window.sh [build folder] [clicks per action] [textures, e.g. 5000]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
clicks=${2:-10}
program=$(realpath "$build/bin/quillmoor-texmint")
source_dir=/usr/share/games/bzflag
if [[ ! -d $source_dir ]]; then
    echo "window.sh: $source_dir is missing (package bzflag-data)" >&2
    exit 1
fi

work=$(mktemp -d)
xvfb_pid=""
cleanup() {
    if [[ -n $xvfb_pid ]]; then kill "$xvfb_pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

count=${3:-}
mkdir -p "$work/originals" "$work/textures"
find "$source_dir" -maxdepth 1 -type f -name '*.png' -printf '%s %p\n' | sort -rn | head -n 38 |
    cut -d' ' -f2- | while read -r file; do cp "$file" "$work/originals/"; done
mapfile -t originals < <(ls "$work/originals")
if [[ -z $count ]]; then
    for i in "${!originals[@]}"; do
        folder="$work/textures/folder_$((i % 4))"
        mkdir -p "$folder"
        cp "$work/originals/${originals[$i]}" "$folder/"
    done
else
    for ((i = 0; i < count; i++)); do
        folder="$work/textures/folder_$((i % 40))"
        mkdir -p "$folder"
        ln "$work/originals/${originals[$((i % ${#originals[@]}))]}" "$folder/t${i}_${originals[$((i % ${#originals[@]}))]}"
    done
fi

source scripts/lib/private-x.sh
start_private_x "$work"
export GSETTINGS_BACKEND=memory
# The program draws its page without accelerated compositing (its own setting): through
# software OpenGL, as under Xvfb or on a machine without a GPU, compositing would cost far more
# per frame than the page's own work.
timeout --kill-after=10 3600 node bench/page/window.mjs "$program" "$work/textures" "$clicks"

#!/usr/bin/env bash
# Start-up time and memory of quillmoor-texmint beside a blank WebKitGTK window, in a
# private X server. Usage: bash bench/startup/run.sh [build folder] [runs]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
runs=${2:-5}
program=$(realpath "$build/bin/quillmoor-texmint")

work=$(mktemp -d)
xvfb_pid=""
cleanup() {
    if [[ -n $xvfb_pid ]]; then kill "$xvfb_pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

cc -O2 -o "$work/texmint-blank-window" bench/startup/blank_window.c \
    $(pkg-config --cflags --libs gtk+-3.0 webkit2gtk-4.1)
source scripts/lib/private-x.sh
start_private_x "$work"
timeout --kill-after=10 900 node bench/startup/bench.mjs "$program" "$work/texmint-blank-window" "$runs"

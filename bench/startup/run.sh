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
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do
    [[ -s $work/display ]] && break
    sleep 0.1
done
export DISPLAY=":$(head -n1 "$work/display")"
timeout --kill-after=10 900 node bench/startup/bench.mjs "$program" "$work/texmint-blank-window" "$runs"

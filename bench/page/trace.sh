#!/usr/bin/env bash
# Records the progress trace the page's time-left estimate is tested against (see trace.mjs).
# Usage: bash bench/page/trace.sh [build folder] [resized|kept]
set -euo pipefail
cd "$(dirname "$0")/../.."
program=$(realpath "${1:-build}/bin/quillmoor-texmint")
work=$(mktemp -d)
xvfb_pid=""
cleanup() {
    if [[ -n $xvfb_pid ]]; then kill "$xvfb_pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT
source scripts/lib/private-x.sh
start_private_x "$work"
export GSETTINGS_BACKEND=memory
TEXMINT_BIN=$program timeout --kill-after=10 600 node bench/page/trace.mjs "$work" "${2:-resized}"

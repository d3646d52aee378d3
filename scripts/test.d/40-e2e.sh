#!/usr/bin/env bash
# End to end: the real program in a private X server (Xvfb), driven through WebKit's
# WebDriver by node's test runner (tests/e2e). Screenshots go to tests/artifacts/e2e.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)

bin="$root/${TEXMINT_BUILD_DIR:-build}/bin/quillmoor-texmint"
if [[ ! -x $bin ]]; then
    echo "40-e2e: $bin is missing (the desktop program did not build)"
    exit 1
fi

work=$(mktemp -d)
xvfb_pid=""
cleanup() {
    if [[ -n $xvfb_pid ]]; then kill "$xvfb_pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

cc -O1 -o "$work/x11_helper" tests/e2e/x11_helper.c $(pkg-config --cflags --libs gtk+-3.0 x11)

# The X server picks a free display number and writes it to file descriptor 3.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
    [[ -s $work/display ]] && break
    sleep 0.1
done
if [[ ! -s $work/display ]]; then
    echo "40-e2e: Xvfb did not start"
    cat "$work/xvfb.log"
    exit 1
fi
export DISPLAY=":$(head -n1 "$work/display")"

export TEXMINT_BIN="$bin"
export X11_HELPER="$work/x11_helper"
export E2E_ARTIFACTS="$root/tests/artifacts/e2e"
# No session bus here: keep the choosers' settings in memory.
export GSETTINGS_BACKEND=memory
mkdir -p "$E2E_ARTIFACTS"
# Each WebDriver round trip is bounded in the tests; the whole run is bounded here.
timeout --kill-after=10 600 node --test --test-concurrency=1 tests/e2e/window.test.mjs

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

source scripts/lib/private-x.sh
start_private_x "$work"

# A temporary directory of the run's own: the suites count the program's work folders there,
# which other programs converting on the same machine would otherwise add to.
mkdir -p "$work/tmp"
export TMPDIR="$work/tmp"
export TEXMINT_BIN="$bin"
export X11_HELPER="$work/x11_helper"
export E2E_ARTIFACTS="$root/tests/artifacts/e2e"
# No session bus here: keep the choosers' settings in memory.
export GSETTINGS_BACKEND=memory
mkdir -p "$E2E_ARTIFACTS"
# Every suite in tests/e2e (*.test.mjs) runs, one after another. Each WebDriver round trip is
# bounded in the tests; the whole run is bounded here.
timeout --kill-after=10 1200 node --test --test-concurrency=1 tests/e2e/

#!/usr/bin/env bash
# The page with 5,000 records from a scripted bridge, in Debian's Chromium through
# Playwright: scan answer to painted rows, input to next frame for a row tick, a filter,
# a row select and a bulk apply, and the page's memory, with a reference frame.
# Usage: bash bench/page/run.sh [records] [rounds]
set -euo pipefail
cd "$(dirname "$0")/../.."
if [[ ! -d tests/ui/node_modules/playwright-core ]]; then
    (cd tests/ui && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
fi
timeout --kill-after=10 1800 node bench/page/bench.mjs "${1:-5000}" "${2:-7}"

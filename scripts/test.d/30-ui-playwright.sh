#!/usr/bin/env bash
# The page in a real browser: Playwright (playwright-core, no browser download)
# drives Debian's Chromium against the page served on 127.0.0.1, in browser
# mode and with a scripted desktop bridge.
set -euo pipefail
cd "$(dirname "$0")/../../tests/ui"
if ! command -v npm >/dev/null; then
    echo "30-ui-playwright: npm is missing (it comes with the nodejs package)" >&2
    exit 1
fi
if [[ ! -x /usr/bin/chromium ]]; then
    echo "30-ui-playwright: /usr/bin/chromium is missing (package chromium)" >&2
    exit 1
fi
export PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1
timeout 300 npm ci --no-audit --no-fund --loglevel=error
timeout 900 node --test --test-concurrency=1 --test-timeout=180000 browser/

#!/usr/bin/env bash
# The page's model: node's test runner over the pure modules under ui/js.
set -euo pipefail
cd "$(dirname "$0")/../../tests/ui"
timeout 300 node --test --test-timeout=60000 unit/

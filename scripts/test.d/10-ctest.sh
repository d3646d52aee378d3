#!/usr/bin/env bash
# The C++ suites (GoogleTest through ctest) of the native side and the engine.
set -euo pipefail
cd "$(dirname "$0")/../.."
ctest --test-dir build --output-on-failure -j"$(nproc)"

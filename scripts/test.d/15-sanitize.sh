#!/usr/bin/env bash
# The C++ suites once more, built with AddressSanitizer and UndefinedBehaviorSanitizer and with
# asserts on (the Release build of the first stage drops them). Any report fails the test.
# Warnings are errors in the Release build; not here, where the instrumentation makes GCC's
# flow warnings (maybe-uninitialized inside the standard library) unreliable.
set -euo pipefail
cd "$(dirname "$0")/../.."
dir=${TEXMINT_SANITIZE_DIR:-build-sanitize}
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Debug -DTEXMINT_SANITIZE=ON -DTEXMINT_WERROR=OFF \
    -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DCMAKE_C_FLAGS_DEBUG="-g -O1" > /dev/null
cmake --build "$dir" -j"$(nproc)"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$dir" --output-on-failure -j"$(nproc)"

#!/usr/bin/env bash
# Configures and builds everything into build/ (executables in build/bin). Extra arguments go to
# CMake's configure step (the test script adds -DTEXMINT_WERROR=ON).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release "$@"
cmake --build build -j"$(nproc)"

#!/usr/bin/env bash
# texmint ytd list, pack and fit against zlib over the same bytes (see bench.py), on the real
# dictionaries in tests/ytd/samples. Builds texmint first when build/ has none.
set -euo pipefail
cd "$(dirname "$0")/../.."
if [[ ! -x build/bin/texmint ]]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release > /dev/null
  cmake --build build -j"$(nproc)" --target texmint texconv
fi
python3 bench/ytd/bench.py --texmint build/bin/texmint --samples tests/ytd/samples "$@"

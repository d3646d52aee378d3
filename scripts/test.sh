#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test suite: each stage is a
# script in scripts/test.d, run in name order. All stages run; the exit code is
# non-zero when any of them failed.
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh || exit 1
# Warnings are errors here: a change that adds one does not land.
bash scripts/build.sh -DTEXMINT_WERROR=ON || exit 1

failed=()
for stage in scripts/test.d/*.sh; do
    echo "=== ${stage##*/}"
    if ! bash "$stage"; then failed+=("${stage##*/}"); fi
done
if ((${#failed[@]})); then
    echo "failed stages: ${failed[*]}"
    exit 1
fi
echo "all test stages passed"

#!/usr/bin/env bash
# The Windows executables: cross-built with MinGW-w64 into build-win, their GoogleTest
# suites run under Wine through ctest, then texmint.exe with texconv.exe end to end.
# Adds about 15 minutes from clean on two shared cores (nearly all compiling), about
# 90 seconds when the build is up to date.
set -euo pipefail
cd "$(dirname "$0")/../.."
dir=build-win

cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release
cmake --build "$dir" -j"$(nproc)"

# Linked statically: the programs need no DLL beyond those every Windows has.
for exe in texmint texconv; do
    extra=$(x86_64-w64-mingw32-objdump -p "$dir/bin/$exe.exe" | sed -n 's/.*DLL Name: //p' |
        grep -viE '^(kernel32|user32|gdi32|shell32|advapi32|ole32|oleaut32|comdlg32|shlwapi|bcrypt|ws2_32|msvcrt|ucrtbase|api-ms-win-[a-z0-9-]+)\.dll$' || true)
    if [[ -n $extra ]]; then
        echo "$exe.exe needs DLLs that Windows does not have: $extra"
        exit 1
    fi
done

# One Wine prefix inside the build folder, its server kept running for the whole
# stage (otherwise each program waits seconds for a server to start and stop) and
# stopped at the end.
export WINEPREFIX="$PWD/$dir/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine=/usr/lib/wine/wine64
[[ -x $wine ]] || wine=wine
mkdir -p "$WINEPREFIX"
trap 'wineserver -k 2>/dev/null || true' EXIT
wineserver -p
"$wine" cmd /c exit >/dev/null 2>&1 || true  # creates the prefix on first use

# Wine now and then fails to bring up a new process (seen once in CI: the child gave
# no output and no exit code, and the same test passed in every run here). A test that
# fails is run once more, and so is the end-to-end run; the failed attempt's output
# stays in the log above the rerun.
ctest --test-dir "$dir" --output-on-failure -j"$(nproc)" --repeat until-pass:2
if ! node tests/windows/e2e_win.mjs "$dir"; then
    echo "50-windows: the end-to-end run failed (above); running it once more"
    node tests/windows/e2e_win.mjs "$dir"
fi

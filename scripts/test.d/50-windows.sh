#!/usr/bin/env bash
# The Windows executables: cross-built with MinGW-w64 into build-win, their GoogleTest
# suites run under Wine through ctest (in a private X server, for the window's suites),
# then texmint.exe with texconv.exe end to end, and "Quillmoor Texmint.exe" and its
# dialogs as far as Wine reaches (no WebView2 runtime there; docs/windows-check.md lists
# what only Windows can show). Adds about 17 minutes from clean on two shared cores
# (nearly all compiling), about two minutes when the build is up to date.
set -euo pipefail
cd "$(dirname "$0")/../.."
dir=build-win

cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release \
    -DTEXMINT_BUILD_APP=ON
cmake --build "$dir" -j"$(nproc)"

# Linked statically: the programs need no DLL beyond those every Windows has.
for exe in texmint texconv "Quillmoor Texmint"; do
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
work=$(mktemp -d)
xvfb_pid=""
cleanup() {
    wineserver -k 2>/dev/null || true
    if [[ -n $xvfb_pid ]]; then kill "$xvfb_pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT
# The window's suites and dialogs need a display: a private X server, no window manager.
source scripts/lib/private-x.sh
start_private_x "$work"
wineserver -p
# A new prefix is set up by wineboot, which may still be filling it when its first program
# has returned: wait until a program of ours starts (seen in a clean clone: the first test
# programs failed to load kernel32.dll).
"$wine" wineboot --init >/dev/null 2>&1 || true
for attempt in $(seq 30); do
    if "$wine" "$dir/bin/texmint.exe" --version >/dev/null 2>&1; then break; fi
    echo "50-windows: Wine is not ready yet (attempt $attempt)"
    sleep 2
done

# Wine now and then fails to bring up a new process (seen once in CI: the child gave
# no output and no exit code, and the same test passed in every run here). A test that
# fails is run once more, and so is the end-to-end run; the failed attempt's output
# stays in the log above the rerun.
ctest --test-dir "$dir" --output-on-failure -j"$(nproc)" --repeat until-pass:2
if ! node tests/windows/e2e_win.mjs "$dir"; then
    echo "50-windows: the end-to-end run failed (above); running it once more"
    node tests/windows/e2e_win.mjs "$dir"
fi
export BUILD_WIN="$dir"
if ! timeout --kill-after=10 300 node --test --test-concurrency=1 tests/windows/window_win.mjs; then
    echo "50-windows: the window's run under Wine failed (above); running it once more"
    timeout --kill-after=10 300 node --test --test-concurrency=1 tests/windows/window_win.mjs
fi

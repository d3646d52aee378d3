#!/usr/bin/env bash
# The budget's cost: `texmint budget --json` over the scan benchmark's tree of 100,000 files
# against `texmint scan --json` of the same tree (the reference), in interleaved rounds on a
# warm cache. The budget scans too, then reads the pixels of the files whose header cannot
# tell their transparency, side by side. Prints per round the wall-clock and CPU (user +
# system) ratios, then their median and spread. Goal: the wall-clock ratio 2.00 or less.
# usage: bench/budget/run.sh [path/to/texmint] [file count] [rounds]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
texmint=${1:-$here/../../build/bin/texmint}
count=${2:-100000}
rounds=${3:-7}

[[ -x $texmint ]] || { echo "texmint not found at $texmint (build first)" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "/usr/bin/time is missing (Debian package time)" >&2; exit 1; }
tree=$(mktemp -d "${TMPDIR:-/tmp}/texmint-budget-bench.XXXXXX")
trap 'rm -rf "$tree"' EXIT

echo "generating $count files under $tree"
python3 "$here/../scan/make_tree.py" "$tree" "$count"

# "wall cpu" seconds of one run, output discarded. The tree's files hold headers and little
# else, so scan and budget find some of them unreadable and exit with status 1 by design.
measure() {
    /usr/bin/time -f '%e %U %S' -o "$tree.time" "$@" > /dev/null 2>&1 || [[ $? -eq 1 ]]
    # The figures are the last line (time puts "Command exited with non-zero status" above).
    tail -n 1 "$tree.time" | awk '{ printf "%s %.3f\n", $1, $2 + $3 }'
}

# Warm the cache once with each.
"$texmint" scan --json "$tree" > /dev/null 2>&1 || [[ $? -eq 1 ]]
"$texmint" budget --json "$tree" > /dev/null 2>&1 || [[ $? -eq 1 ]]
folders=$({ "$texmint" budget --json "$tree" 2>/dev/null || true; } | grep -o '"folder":' | wc -l)
echo "folders (texture dictionaries): $folders"

ratios=()
printf '%-6s %10s %10s %10s %10s %8s %8s\n' round scan-wall budget-wall scan-cpu budget-cpu wall-x cpu-x
for ((r = 1; r <= rounds; r++)); do
    read -r scan_wall scan_cpu < <(measure "$texmint" scan --json "$tree")
    read -r budget_wall budget_cpu < <(measure "$texmint" budget --json "$tree")
    line=$(awk -v r="$r" -v sw="$scan_wall" -v bw="$budget_wall" -v sc="$scan_cpu" -v bc="$budget_cpu" \
        'BEGIN { printf "%-6d %10.3f %10.3f %10.3f %10.3f %8.2f %8.2f", r, sw, bw, sc, bc, bw / sw, bc / sc }')
    echo "$line"
    ratios+=("$(awk '{ print $6, $7 }' <<< "$line")")
done
rm -f "$tree.time"

printf '%s\n' "${ratios[@]}" | awk '
    { wall[NR] = $1; cpu[NR] = $2 }
    function median(a, n,   i, j, t) {
        for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
        return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
    }
    END {
        n = NR
        mw = median(wall, n); mc = median(cpu, n)
        printf "ratio budget / scan, wall clock: median %.2f, spread %.2f to %.2f  (goal: 2.00 or less)\n", mw, wall[1], wall[n]
        printf "ratio budget / scan, CPU time:   median %.2f, spread %.2f to %.2f\n", mc, cpu[1], cpu[n]
    }'

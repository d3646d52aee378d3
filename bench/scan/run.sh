#!/usr/bin/env bash
# Scan speed: `texmint scan --json`, and the same scan as the window makes it (the dispatcher's
# scan_paths, through `texmint invoke`), over a generated tree of 100,000 files, against a plain
# walk that stats every file (find -printf '%s'), all on a warm cache, interleaved in one run;
# the detailed scan (scan_paths with detail: true, which the window's page calls) beside them,
# and, given a reference texmint (another build), its scan --json in the same rounds.
# usage: bench/scan/run.sh [path/to/texmint] [file count] [path/to/reference/texmint]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
texmint=${1:-$here/../../build/bin/texmint}
count=${2:-100000}
reference=${3:-}
runs=5

[[ -x $texmint ]] || { echo "texmint not found at $texmint (build first)" >&2; exit 1; }
tree=$(mktemp -d "${TMPDIR:-/tmp}/texmint-scan-bench.XXXXXX")
trap 'rm -rf "$tree"' EXIT

echo "generating $count files under $tree"
python3 "$here/make_tree.py" "$tree" "$count"

# Best of $runs wall-clock nanoseconds for one command, output discarded.
best_of() {
    local best=0 start took
    for ((i = 0; i < runs; i++)); do
        start=$(date +%s%N)
        "$@" > /dev/null
        took=$(($(date +%s%N) - start))
        if ((best == 0 || took < best)); then best=$took; fi
    done
    echo "$best"
}

# Warm the cache once with each.
find "$tree" -type f -printf '%s\n' > /dev/null
"$texmint" scan --json "$tree" > /dev/null

files=$(find "$tree" -type f | wc -l)
textures=$("$texmint" scan --json "$tree" | grep -o '"ext":' | wc -l)
arguments=$(printf '{"paths":["%s"]}' "$tree")
detailed=$(printf '{"paths":["%s"],"detail":true}' "$tree")
"$texmint" invoke scan_paths "$arguments" > /dev/null
[[ -n $reference ]] && "$reference" scan --json "$tree" > /dev/null

# Interleaved rounds: each round times all three once; the best of each is kept, and the spread
# of the ratios over the rounds is printed with them.
walk=0 scan=0 invoke=0 detail=0 ref=0 ratios_scan="" ratios_invoke="" ratios_detail=""
ratios_ref=""
for ((round = 0; round < runs; round++)); do
    w=$(runs=1 best_of find "$tree" -type f -printf '%s\n')
    s=$(runs=1 best_of "$texmint" scan --json "$tree")
    v=$(runs=1 best_of "$texmint" invoke scan_paths "$arguments")
    d=$(runs=1 best_of "$texmint" invoke scan_paths "$detailed")
    ((walk == 0 || w < walk)) && walk=$w
    ((scan == 0 || s < scan)) && scan=$s
    ((invoke == 0 || v < invoke)) && invoke=$v
    ((detail == 0 || d < detail)) && detail=$d
    ratios_scan+="$(awk -v a="$s" -v b="$w" 'BEGIN { printf "%.2f ", a / b }')"
    ratios_invoke+="$(awk -v a="$v" -v b="$w" 'BEGIN { printf "%.2f ", a / b }')"
    ratios_detail+="$(awk -v a="$d" -v b="$w" 'BEGIN { printf "%.2f ", a / b }')"
    if [[ -n $reference ]]; then
        r=$(runs=1 best_of "$reference" scan --json "$tree")
        ((ref == 0 || r < ref)) && ref=$r
        ratios_ref+="$(awk -v a="$s" -v b="$r" 'BEGIN { printf "%.2f ", a / b }')"
    fi
done

awk -v files="$files" -v textures="$textures" -v walk="$walk" -v scan="$scan" -v invoke="$invoke" \
    -v detail="$detail" -v ref="$ref" -v rs="$ratios_scan" -v ri="$ratios_invoke" \
    -v rd="$ratios_detail" -v rr="$ratios_ref" 'BEGIN {
    printf "files in tree:            %d (%d textures)\n", files, textures
    printf "plain walk (find):        %8.3f s  %10.0f files/s\n", walk / 1e9, files / (walk / 1e9)
    printf "texmint scan --json:      %8.3f s  %10.0f files/s\n", scan / 1e9, files / (scan / 1e9)
    printf "texmint invoke scan_paths:%8.3f s  %10.0f files/s\n", invoke / 1e9, files / (invoke / 1e9)
    printf "ratio scan / walk:        %8.2f  (goal: 2.00 or less; rounds: %s)\n", scan / walk, rs
    printf "ratio invoke / walk:      %8.2f  (goal: 2.00 or less; rounds: %s)\n", invoke / walk, ri
    printf "ratio detailed / walk:    %8.2f  (goal: 2.00 or less; rounds: %s)\n", detail / walk, rd
    if (ref > 0) printf "ratio scan / reference:   %8.2f  (rounds: %s)\n", scan / ref, rr
}'

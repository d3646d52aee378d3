#!/usr/bin/env bash
# A batch as a modder converts it: 44 textures of mixed sizes (64² to 4096², opaque and with
# alpha) converted by `texmint convert` (textures side by side, one per core), against the same
# engine runs one after another (a shell loop), and against `xargs -P <cores>` running the same
# engine command lines side by side. Interleaved rounds on a warm cache; the best of each is
# compared, and the ratios of every round are printed as the spread.
# usage: bench/batch/run.sh [build/bin] [rounds]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=${1:-$here/../../build/bin}
rounds=${2:-3}
texmint=$bin/texmint texconv=$bin/texconv
[[ -x $texmint && -x $texconv ]] || { echo "build texmint and texconv first ($bin)" >&2; exit 1; }
command -v convert > /dev/null || { echo "ImageMagick (convert) is needed" >&2; exit 1; }

corpus=${TEXMINT_BATCH_CORPUS:-${TMPDIR:-/tmp}/texmint-batch-corpus}
bash "$here/make_corpus.sh" "$corpus"
work=$(mktemp -d "${TMPDIR:-/tmp}/texmint-batch-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cores=$(nproc)

# The engine command line texmint gives each texture, with the format it decides (from one run's
# report), so that the loop and xargs do exactly the same work.
"$texmint" convert --json --output-dir "$work/probe" "$corpus" > "$work/report.json"
python3 - "$work/report.json" "$work/lines" << 'PY'
import json, sys
report = json.load(open(sys.argv[1]))
with open(sys.argv[2], "w") as out:
    for output in report["outputs"]:
        fmt = "BC1_UNORM" if output["compression"].startswith("DXT1") else "BC3_UNORM"
        out.write(fmt + "\t" + output["source"] + "\n")
PY
count=$(wc -l < "$work/lines")

engine_line() {  # format source outdir
    "$texconv" -nologo -ft dds -f "$1" -if CUBIC -m 0 -y -o "$3" "$2" > /dev/null
}
export -f engine_line
export texconv

run_texmint() { rm -rf "$work/a"; "$texmint" convert --output-dir "$work/a" "$corpus" > /dev/null; }
run_loop() {
    rm -rf "$work/b"; mkdir -p "$work/b"
    while IFS=$'\t' read -r format source; do engine_line "$format" "$source" "$work/b"; done < "$work/lines"
}
run_xargs() {
    rm -rf "$work/c"; mkdir -p "$work/c"
    tr '\t' '\n' < "$work/lines" |
        xargs -d '\n' -n 2 -P "$cores" bash -c 'engine_line "$0" "$1" "'"$work/c"'"'
}
timed() { local start; start=$(date +%s%N); "$@"; echo $(($(date +%s%N) - start)); }

best_t=0 best_l=0 best_x=0 spread_l="" spread_x=""
for ((round = 0; round < rounds; round++)); do
    t=$(timed run_texmint) l=$(timed run_loop) x=$(timed run_xargs)
    ((best_t == 0 || t < best_t)) && best_t=$t
    ((best_l == 0 || l < best_l)) && best_l=$l
    ((best_x == 0 || x < best_x)) && best_x=$x
    spread_l+=$(awk -v a="$l" -v b="$t" 'BEGIN { printf "%.2f ", a / b }')
    spread_x+=$(awk -v a="$t" -v b="$x" 'BEGIN { printf "%.2f ", a / b }')
done

# The engine uses every core for one texture already: what the loop leaves idle bounds what
# any way of running the batch can gain. Its CPU time over the cores is the least wall time.
cpu=$( { /usr/bin/time -f '%U %S' bash -c "$(declare -f run_loop engine_line); work='$work' texconv='$texconv' run_loop" ; } 2>&1 >/dev/null | tail -1 | awk '{ print ($1 + $2) * 1e9 }')

awk -v n="$count" -v cores="$cores" -v t="$best_t" -v l="$best_l" -v x="$best_x" -v cpu="$cpu" \
    -v sl="$spread_l" -v sx="$spread_x" 'BEGIN {
    printf "textures:                          %d (%d cores)\n", n, cores
    printf "texmint convert:                   %7.2f s\n", t / 1e9
    printf "engine runs one after another:     %7.2f s\n", l / 1e9
    printf "engine runs by xargs -P %d:         %7.2f s\n", cores, x / 1e9
    printf "loop / texmint:                    %7.2f  (goal: 1.50 or more; rounds: %s)\n", l / t, sl
    printf "texmint / xargs:                   %7.2f  (goal: 1.00 or less; rounds: %s)\n", t / x, sx
    printf "the batch'"'"'s CPU time:              %7.2f s; over %d cores at least %.2f s: texmint takes %.2f of that\n", cpu / 1e9, cores, cpu / cores / 1e9, t / (cpu / cores)
    printf "loop / (CPU time / cores):         %7.2f  (the most any way of running the batch can gain on the loop)\n", l / (cpu / cores)
}'

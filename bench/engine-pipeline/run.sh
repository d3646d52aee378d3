#!/usr/bin/env bash
# The engine's whole pipeline on a 4096x4096 PNG to a BC1 DDS with full mipmaps (decode, mips,
# encode, write), against stb_image + stb_dxt doing the same work in one process. Prints the
# best of three wall times of each, their ratio, and texconv's peak memory (maxrss) as a ratio
# of the decoded 8-bit image (64 MiB).
#
# Usage: bench/engine-pipeline/run.sh [build dir, default build]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../../build}"
texconv="$(cd "$build" && pwd)/bin/texconv"
[[ -x $texconv ]] || { echo "no texconv at $texconv: build first" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
g++ -O2 -std=c++17 -I/usr/include/stb "$here/stb_pipeline.cpp" -o "$work/stb_pipeline"

# A texture-like image: smooth colour structure with fine noise, and full-entropy-ish PNG size.
convert -size 4096x4096 -seed 7 plasma:fractal -attenuate 0.3 +noise Gaussian \
    -alpha off PNG24:"$work/in.png"
echo "input: $(du -h "$work/in.png" | cut -f1) PNG, 4096x4096"

best() {  # best of three wall times in seconds with its CPU seconds, and the peak RSS in KiB
    local best_time="" best_cpu="" peak=0 t user sys rss
    for _ in 1 2 3; do
        rm -f "$work"/out/* "$work"/stb.dds
        /usr/bin/time -f "%e %U %S %M" -o "$work/time" "$@" > /dev/null
        read -r t user sys rss < "$work/time"
        if ((rss > peak)); then peak=$rss; fi
        if [[ -z $best_time ]] || awk "BEGIN{exit !($t < $best_time)}"; then
            best_time=$t
            best_cpu=$(awk "BEGIN{print $user + $sys}")
        fi
    done
    echo "$best_time $best_cpu $peak"
}

mkdir -p "$work/out"
read -r ours ours_cpu ours_rss < <(best "$texconv" -nologo -ft dds -f BC1_UNORM -if CUBIC -m 0 -y -o "$work/out" "$work/in.png")
read -r ref ref_cpu ref_rss < <(best "$work/stb_pipeline" "$work/in.png" "$work/stb.dds")
decoded_kib=$((4096 * 4096 * 4 / 1024))
echo "texconv (libspng + BC1 encoder, all cores): ${ours} s wall, ${ours_cpu} s CPU, maxrss $((ours_rss / 1024)) MiB"
echo "stb_image + stb_dxt (one thread):          ${ref} s wall, ${ref_cpu} s CPU, maxrss $((ref_rss / 1024)) MiB"
awk -v a="$ours" -v b="$ref" 'BEGIN { printf "wall time ratio texconv / stb: %.2f (below 1: texconv is faster)\n", a / b }'
awk -v a="$ours_cpu" -v b="$ref_cpu" 'BEGIN { printf "CPU time ratio texconv / stb: %.2f\n", a / b }'
awk -v m="$ours_rss" -v d="$decoded_kib" 'BEGIN { printf "peak memory ratio texconv / decoded image: %.2f (goal: at most about 3)\n", m / d }'


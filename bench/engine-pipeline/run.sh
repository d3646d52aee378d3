#!/usr/bin/env bash
# The engine's whole pipeline (read, decode, mipmaps, encode, write) against stb_image + stb_dxt
# doing the same work in one process on one thread (stb_pipeline.cpp):
#   1. one 4096x4096 PNG to a BC1 DDS with full mipmaps: wall and CPU time, and texconv's peak
#      memory (maxrss) as a ratio of the decoded 8-bit image (64 MiB);
#   2. a folder of 40 real textures of mixed sizes as a modder's folder is (64x64 to 4096x4096,
#      small ones in the majority; PNG, JPEG and TGA; opaque ones to BC1, those with alpha to BC3),
#      one texconv process per file with the program's own arguments, against one stb_pipeline
#      process converting them all;
#   3. the same folder with the mipmaps made at full precision (-srgb, and -keepcoverage 0.5 for
#      BC3): its CPU time against the plain mipmaps' of item 2.
# Rounds alternate texconv and the reference; the best round of each counts, and the spread
# (slowest / fastest round) is printed beside it. Wall times need an idle machine: on a shared
# one, compare the CPU times.
#
# The folder is made once from Debian's extremetuxracer-data (terrain, object and sky textures)
# and gnome-backgrounds (two 4096x4096 wood photographs), downloaded into $TEXMINT_BENCH_CACHE
# (default /tmp/texmint-bench-cache, shared with bench/engine/run_bc_bench.sh).
#
# Usage: bench/engine-pipeline/run.sh [build dir, default build] [rounds, default 5]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../../build}"
rounds="${2:-5}"
texconv="$(cd "$build" && pwd)/bin/texconv"
[[ -x $texconv ]] || { echo "no texconv at $texconv: build first" >&2; exit 1; }
cache="${TEXMINT_BENCH_CACHE:-/tmp/texmint-bench-cache}"

need=()
for pkg in libstb-dev imagemagick time g++; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "ok installed" || need+=("$pkg")
done
if ((${#need[@]})); then
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}"
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
g++ -O2 -std=c++17 -isystem /usr/include/stb "$here/stb_pipeline.cpp" -o "$work/stb_pipeline"

# --- the textures -----------------------------------------------------------------------------
mkdir -p "$cache"
if [ ! -d "$cache/x/usr/share/games/etr" ] || [ ! -d "$cache/x/usr/share/backgrounds" ]; then
    (cd "$cache" && apt-get download extremetuxracer-data gnome-backgrounds)
    for deb in "$cache"/*.deb; do dpkg-deb -x "$deb" "$cache/x"; done
fi
folder="$cache/folder"
if [ ! -f "$folder/list.txt" ]; then
    rm -rf "$folder" && mkdir -p "$folder/in"
    etr="$cache/x/usr/share/games/etr"
    wood="$cache/x/usr/share/backgrounds/gnome"
    n=0
    add() {  # source, convert options, extension
        convert "$1" $2 "$folder/in/t$n.$3"
        n=$((n + 1))
    }
    sized() {  # width height files...: the files of that size
        local w=$1 h=$2
        shift 2
        for f in "$@"; do
            [ "$(identify -format '%w %h' "$f[0]")" = "$w $h" ] && echo "$f"
        done | sort
    }
    mapfile -t small < <(sized 64 64 "$etr"/textures/*.png "$etr"/objects/*.png)
    mapfile -t mid < <(sized 128 128 "$etr"/textures/*.png "$etr"/objects/*.png)
    mapfile -t terrain < <(sized 256 256 "$etr"/terrains/*.png)
    mapfile -t alpha256 < <(sized 256 256 "$etr"/textures/*.png "$etr"/objects/*.png |
        while read -r f; do
            [ "$(identify -format '%[opaque]' "$f[0]" | tr A-Z a-z)" = false ] && echo "$f"
        done)
    mapfile -t big < <(sized 512 512 "$etr"/textures/*.png "$etr"/objects/*.png)
    mapfile -t sky < <(sized 1024 1024 "$etr"/env/*/*/*.png)
    for f in "${small[@]:0:11}"; do add "$f" "" png; done                       # 11 x 64
    for f in "${mid[@]:0:3}"; do add "$f" "" png; done                          # 3 x 128
    for f in "${terrain[@]:20:3}"; do add "$f" "-resize 128x128" png; done      # 3 x 128
    for f in "${terrain[@]:0:7}"; do add "$f" "" png; done                      # 7 x 256
    for f in "${terrain[@]:7:3}"; do add "$f" "-quality 90" jpg; done           # 3 x 256
    for f in "${alpha256[@]:0:2}"; do add "$f" "" tga; done                     # 2 x 256
    for f in "${big[@]:0:5}"; do add "$f" "" png; done                          # 5 x 512
    for f in "${sky[@]:0:3}"; do add "$f" "" png; done                          # 3 x 1024
    add "$wood/wood-l.webp" "-resize 2048x2048" png                              # 2048
    add "$wood/wood-d.webp" "-resize 2048x2048 -quality 92" jpg                  # 2048
    add "$wood/wood-d.webp" "" png                                               # 4096
    for f in "$folder"/in/*; do
        opaque=$(identify -format '%[opaque]' "$f[0]" | tr A-Z a-z)
        echo "$f $([ "$opaque" = true ] && echo bc1 || echo bc3)"
    done > "$folder/list.txt"
fi
count=$(wc -l < "$folder/list.txt")

# --- timing -----------------------------------------------------------------------------------
# Runs a command and prints its wall seconds, CPU seconds (all processes) and peak RSS in KiB.
timed() {
    /usr/bin/time -f "%e %U %S %M" -o "$work/time" "$@" > /dev/null
    read -r t user sys rss < "$work/time"
    echo "$t $(awk "BEGIN{print $user + $sys}") $rss"
}

# Every texture as the program converts it: one texconv run each.
ours_folder() {
    while read -r file format; do
        "$texconv" -ft dds -f "${format^^}_UNORM" -if CUBIC -m 0 -y -o "$work/out" "$file"
    done < "$folder/list.txt"
}
# The same with the mipmaps made at full precision, as the program asks for them: colour in linear
# light, and the coverage of textures with alpha kept (-keepcoverage costs what -nmap-mips does).
mips_folder() {
    while read -r file format; do
        local keep=""
        [ "$format" = bc3 ] && keep="-keepcoverage 0.5"
        "$texconv" -ft dds -f "${format^^}_UNORM" -if CUBIC -m 0 -srgb $keep -y -o "$work/out" "$file"
    done < "$folder/list.txt"
}
export -f ours_folder mips_folder
export texconv folder work

declare -A wall cpu rss
run_round() {  # name command...
    local name=$1
    shift
    rm -rf "$work/out" && mkdir -p "$work/out"
    read -r t c m < <(timed "$@")
    wall[$name]+="$t "
    cpu[$name]+="$c "
    rss[$name]+="$m "
}

convert -size 4096x4096 -seed 7 plasma:fractal -attenuate 0.3 +noise Gaussian \
    -alpha off PNG24:"$work/in.png"
echo "input 1: $(du -h "$work/in.png" | cut -f1) PNG, 4096x4096 (plasma with noise)"
echo "input 2: $count textures, $(du -sh "$folder/in" | cut -f1): $(
    cut -d' ' -f1 "$folder/list.txt" | xargs -n1 identify -format '%w\n' | sort -n | uniq -c |
        awk '{printf "%s%d x %d", (NR > 1 ? ", " : ""), $1, $2}')"
echo "$rounds rounds, texconv and the reference alternating; load average: $(cut -d' ' -f1-3 /proc/loadavg)"

for ((r = 0; r < rounds; ++r)); do
    run_round big_ours "$texconv" -nologo -ft dds -f BC1_UNORM -if CUBIC -m 0 -y -o "$work/out" "$work/in.png"
    run_round big_stb "$work/stb_pipeline" "$work/in.png" "$work/out/stb.dds"
    run_round folder_ours bash -c ours_folder
    run_round folder_stb "$work/stb_pipeline" --list "$folder/list.txt" "$work/out"
    run_round folder_mips bash -c mips_folder
done

# best, worst/best of a list of numbers
summary() { tr ' ' '\n' <<< "$1" | awk 'NF { if (!n++ || $1 < lo) lo = $1; if ($1 > hi) hi = $1 }
    END { printf "%.3f %.2f\n", lo, hi / lo }'; }
peak() { tr ' ' '\n' <<< "$1" | awk 'NF && $1 > m { m = $1 } END { print m }'; }

report() {  # title ours stb goal
    read -r ow ows < <(summary "${wall[$2]}")
    read -r sw sws < <(summary "${wall[$3]}")
    read -r oc ocs < <(summary "${cpu[$2]}")
    read -r sc scs < <(summary "${cpu[$3]}")
    echo
    echo "$1"
    printf "  texconv:             %7.3f s wall (spread %.2f), %7.3f s CPU (spread %.2f), maxrss %d MiB\n" \
        "$ow" "$ows" "$oc" "$ocs" $(($(peak "${rss[$2]}") / 1024))
    printf "  stb_image + stb_dxt: %7.3f s wall (spread %.2f), %7.3f s CPU (spread %.2f), maxrss %d MiB\n" \
        "$sw" "$sws" "$sc" "$scs" $(($(peak "${rss[$3]}") / 1024))
    awk -v a="$ow" -v b="$sw" -v g="$4" \
        'BEGIN { printf "  wall time ratio texconv / stb: %.2f (goal: at most %s)\n", a / b, g }'
    awk -v a="$oc" -v b="$sc" 'BEGIN { printf "  CPU time ratio texconv / stb: %.2f\n", a / b }'
}
report "4096x4096 PNG to BC1 with mipmaps (texconv: all cores; stb: one thread)" big_ours big_stb 0.8
awk -v m="$(peak "${rss[big_ours]}")" -v d=$((4096 * 4096 * 4 / 1024)) \
    'BEGIN { printf "  peak memory ratio texconv / decoded image: %.2f\n", m / d }'
report "$count textures, one texconv run per file (as the program runs it) against one stb process" \
    folder_ours folder_stb 1.0
read -r mc mcs < <(summary "${cpu[folder_mips]}")
read -r oc ocs < <(summary "${cpu[folder_ours]}")
echo
echo "The same textures with mipmaps at full precision (-srgb; -keepcoverage 0.5 for BC3)"
printf "  texconv:             %7.3f s CPU (spread %.2f)\n" "$mc" "$mcs"
awk -v a="$mc" -v b="$oc" \
    'BEGIN { printf "  CPU time ratio to the plain mipmaps: %.3f (goal: at most 1.10)\n", a / b }'


#!/usr/bin/env bash
# Mipmaps that hold up at a distance, level by level: our engine with the options that fit each
# kind of texture (cutouts: -srgb -keepcoverage 0.5 to BC3; normal maps: -nmap-mips to BC1;
# colour: -srgb to BC1, or BC3 with alpha), the same engine's plain chain (no option: the chain
# before those options), and NVIDIA Texture Tools' nvcompress 2.0.8 (Debian's libnvtt-bin:
# -alpha for textures with alpha, -normal for normal maps) on the same files. Each chain is also
# written uncompressed (R8G8B8A8; nvcompress -rgb) for the figures before block compression.
#
# The textures come from Debian's game data, downloaded once into $TEXMINT_BENCH_CACHE (default
# /tmp/texmint-bench-cache, shared with the other engine benchmarks): cube2-data (normal maps,
# grass, fonts, particles), extremetuxracer-data (trees), bzflag-data (fonts, mountains),
# minetest-data; pick_corpus.sh chooses them from their pixels (cutouts, normal maps, high-contrast
# colour; power-of-two sizes from 64 to 1024), and five opaque particle textures of cube2's are
# added to the colour by name (flames and flashes on black). mip_stats.cpp computes the figures
# and checks the goals; the cost goal is bench/engine-pipeline's.
#
# Usage: bench/mips/run.sh [build dir, default build]   (TEXMINT_MIPS_FILTER: our -if, default
# FANT, the box filter the goals' averages are; CUBIC shows the program's filter of today)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$here/../.."
build="${1:-$root/build}"
texconv="$(cd "$build" && pwd)/bin/texconv"
[[ -x $texconv ]] || { echo "no texconv at $texconv: build first" >&2; exit 1; }
cache="${TEXMINT_BENCH_CACHE:-/tmp/texmint-bench-cache}"
filter="${TEXMINT_MIPS_FILTER:-FANT}"

need=()
for pkg in libnvtt-bin libstb-dev g++; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "ok installed" || need+=("$pkg")
done
if ((${#need[@]})); then
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}"
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
g++ -O2 -std=c++20 -I "$root/engine" -isystem /usr/include/stb "$here/mip_stats.cpp" \
    "$root/engine/bc/decode.cpp" "$root/engine/bc/decode_bc7.cpp" -o "$work/mip_stats"

# --- the textures -----------------------------------------------------------------------------
mkdir -p "$cache/mips-x"
for package in cube2-data extremetuxracer-data bzflag-data minetest-data; do
    if [ ! -f "$cache/mips-x/.$package" ]; then
        (cd "$cache" && ls ${package}_*.deb >/dev/null 2>&1 || apt-get download "$package")
        dpkg-deb -x "$cache"/${package}_*.deb "$cache/mips-x"
        touch "$cache/mips-x/.$package"
    fi
done
if [ ! -f "$cache/mips-classify.txt" ]; then
    find "$cache/mips-x" -type f \( -iname '*.png' -o -iname '*.jpg' -o -iname '*.tga' \) -print0 |
        sort -z | xargs -0 -n 50 "$work/mip_stats" --classify > "$cache/mips-classify.tmp"
    mv "$cache/mips-classify.tmp" "$cache/mips-classify.txt"
fi
bash "$here/pick_corpus.sh" 12 < "$cache/mips-classify.txt" > "$work/corpus.txt"
# Opaque high-contrast colour named here whatever the pick chooses: bright flames, a glowing ball
# and muzzle flashes on black, whose blocks' colours turn a corner of the colour cube (white,
# yellow, orange, dark red), which BC1's palette lines cut through darker browns. The colour
# goal after BC is measured on them too.
for name in flames.png ball2.png muzzleflash1.jpg muzzleflash2.jpg muzzleflash3.jpg; do
    path="$cache/mips-x/usr/share/games/cube2/packages/particles/$name"
    grep -qxF "colour $path" "$work/corpus.txt" || echo "colour $path" >> "$work/corpus.txt"
done
echo "corpus: $(cut -d' ' -f1 "$work/corpus.txt" | sort | uniq -c | awk '{printf "%s%d %s", (NR > 1 ? ", " : ""), $1, $2}')"
echo "our filter: $filter; load average: $(cut -d' ' -f1-3 /proc/loadavg)"

# --- the chains -------------------------------------------------------------------------------
has_alpha() {  # binary share and coverage both 1: every texel opaque
    ! grep -F "$1 " "$cache/mips-classify.txt" | awk '{ exit !($4 == 1 && $5 == 1) }'
}
i=0
while read -r kind file; do
    out="$work/$i"
    mkdir -p "$out"
    alpha=false
    has_alpha "$file" && alpha=true
    case $kind in
        cutout) ours="-srgb -keepcoverage 0.5"; block=BC3; nv="-alpha" ;;
        normal) ours="-nmap-mips"; block=BC1; nv="-normal" ;;
        colour) ours="-srgb"; block=$($alpha && echo BC3 || echo BC1); nv=$($alpha && echo -alpha || echo -color) ;;
    esac
    nv_block=$([ $block = BC3 ] && echo -bc3 || echo -bc1)
    for label in ours plain; do
        options=$([ $label = ours ] && echo "$ours" || echo "")
        for stage in before after; do
            format=$([ $stage = before ] && echo R8G8B8A8_UNORM || echo ${block}_UNORM)
            "$texconv" -nologo -ft dds -f $format -if "$filter" -m 0 $options -y -o "$out/$label-$stage" \
                "$file" > /dev/null
            echo "$kind $file $label $stage $(ls "$out/$label-$stage"/*.dds)"
        done
    done
    nvcompress $nv -rgb "$file" "$out/nv-before.dds" > /dev/null 2>&1
    nvcompress $nv $nv_block "$file" "$out/nv-after.dds" > /dev/null 2>&1
    echo "$kind $file nvcompress before $out/nv-before.dds"
    echo "$kind $file nvcompress after $out/nv-after.dds"
    i=$((i + 1))
done < "$work/corpus.txt" > "$work/list.txt"

# --- the modes texmint convert picks ----------------------------------------------------------
# Every texture of the corpus through texmint convert with --mips auto (the window's default):
# the mode each output names against the kind the corpus took it for.
texmint="$(cd "$build" && pwd)/bin/texmint"
if [[ -x $texmint ]]; then
    "$texmint" convert --json --output-dir "$work/auto" $(cut -d' ' -f2 "$work/corpus.txt") \
        > "$work/auto.json" 2> /dev/null || true
    python3 - "$work/corpus.txt" "$work/auto.json" > "$work/modes.txt" <<'PY'
import json, sys
kinds = dict(reversed(line.split()[:2]) for line in open(sys.argv[1]))
outputs = json.load(open(sys.argv[2]))["outputs"]
wrong = [(kinds[o["source"]], o["mips"], o["source"]) for o in outputs if o["mips"] != kinds[o["source"]]]
for kind, mode, source in wrong:
    print(f"  {source}: taken as {mode}, meant as {kind}")
print(f"texmint convert --mips auto: {len(outputs) - len(wrong)} of {len(kinds)} textures get their kind's mode"
      f" (goal: all: {'met' if not wrong and len(outputs) == len(kinds) else 'NOT met'})")
PY
fi

"$work/mip_stats" "$work/list.txt" > "$work/report.txt"
# Per-level lines to a file beside the cache (they are long); the summary and goals here.
cp "$work/report.txt" "$cache/mips-report-$filter.txt"
echo "per-level figures: $cache/mips-report-$filter.txt"
sed -n '/^Summary/,$p' "$work/report.txt"
if [[ -f $work/modes.txt ]]; then cat "$work/modes.txt"; fi

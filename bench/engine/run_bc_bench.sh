#!/usr/bin/env bash
# Block encoder benchmark: builds the bench program, prepares a corpus of real textures from
# Debian packages, runs nvcompress on it, then prints the comparison table.
#
# Corpus (downloaded once into $TEXMINT_BENCH_CACHE, default /tmp/texmint-bench-cache):
#   colour: extremetuxracer-data's terrain textures and sky boxes (photo-like snow, rock, ice,
#           grass, sky), plus the photo wallpapers of gnome-backgrounds scaled to 1024x1024;
#   alpha:  extremetuxracer-data's images with real alpha (trees, shrubs, flags, signs) plus the
#           terrain textures with their luminance as alpha.
# usage: bench/engine/run_bc_bench.sh [THREADS]   (default 2)
set -euo pipefail
cd "$(dirname "$0")/../.."
threads="${1:-2}"
cache="${TEXMINT_BENCH_CACHE:-/tmp/texmint-bench-cache}"
build="${TEXMINT_BENCH_BUILD:-build-bench}"

need=()
for pkg in libsquish-dev libstb-dev libnvtt-bin imagemagick bc cmake g++; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "ok installed" || need+=("$pkg")
done
if ((${#need[@]})); then
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}"
fi

mkdir -p "$cache"
if [ ! -d "$cache/x/usr/share/games/etr" ] || [ ! -d "$cache/x/usr/share/backgrounds" ]; then
    (cd "$cache" && apt-get download extremetuxracer-data gnome-backgrounds)
    for deb in "$cache"/*.deb; do dpkg-deb -x "$deb" "$cache/x"; done
fi

corpus="$cache/corpus"
if [ ! -f "$corpus/colour.txt" ]; then
    rm -rf "$corpus" && mkdir -p "$corpus/colour" "$corpus/alpha"
    etr="$cache/x/usr/share/games/etr"
    n=0
    for f in "$etr"/terrains/*.png "$etr"/env/*/*/*.png; do
        convert "$f" -alpha off "PNG32:$corpus/colour/$n.png" && n=$((n + 1))
    done
    for f in "$cache"/x/usr/share/backgrounds/gnome/wood-*.webp; do
        convert "$f" -resize 1024x1024 -alpha off "PNG32:$corpus/colour/$n.png" && n=$((n + 1))
    done
    ls "$corpus"/colour/*.png | sort -V > "$corpus/colour.txt"
    m=0
    for f in "$etr"/objects/*.png "$etr"/textures/*.png "$etr"/terrains/*.png; do
        # Images with real alpha keep it; the opaque terrain textures get their luminance as alpha.
        if [ "$(identify -format "%[opaque]" "$f" | tr A-Z a-z)" = "false" ]; then
            convert "$f" "PNG32:$corpus/alpha/$m.png" && m=$((m + 1))
        elif [[ "$f" == */terrains/* ]]; then
            convert "$f" \( +clone -colorspace gray \) -alpha off -compose copy_opacity -composite \
                "PNG32:$corpus/alpha/$m.png" && m=$((m + 1))
        fi
    done
    ls "$corpus"/alpha/*.png | sort -V > "$corpus/alpha.txt"
fi

cmake -S bench/engine -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target texmint_bc_bench -j2 >/dev/null

# nvcompress runs as a process per image; its time includes loading the PNG.
nv_run() {  # format list outdir [extra nvcompress options]
    local i=0
    mkdir -p "$3"
    local start end
    start=$(date +%s.%N)
    while read -r f; do
        nvcompress "-$1" -nomips "${@:4}" "$f" "$3/$i.dds" >/dev/null 2>&1
        i=$((i + 1))
    done < "$2"
    end=$(date +%s.%N)
    echo "$end - $start" | bc -l
}
nv1=$(nv_run bc1 "$corpus/colour.txt" "$corpus/nv-bc1")
nv3=$(nv_run bc3 "$corpus/alpha.txt" "$corpus/nv-bc3" -alpha)

"$build/bin/texmint_bc_bench" "$threads" "$corpus/colour.txt" "$corpus/alpha.txt" \
    "$corpus/nv-bc1" "$nv1" "$corpus/nv-bc3" "$nv3"

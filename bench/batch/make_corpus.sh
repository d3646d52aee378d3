#!/usr/bin/env bash
# Writes a batch of 44 textures of mixed sizes (64² to 4096², small ones in the majority, as in a
# resource folder), opaque and with alpha, PNG, TGA and JPEG, with ImageMagick.
# usage: make_corpus.sh DIR
set -euo pipefail
dir=$1
mkdir -p "$dir"
# edge count
sizes=(64 12 128 10 256 8 512 6 1024 4 2048 3 4096 1)
n=0
for ((i = 0; i < ${#sizes[@]}; i += 2)); do
    edge=${sizes[i]}
    for ((k = 0; k < sizes[i + 1]; k++)); do
        n=$((n + 1))
        case $((n % 4)) in
        0) ext=png alpha=1 ;;
        1) ext=png alpha=0 ;;
        2) ext=tga alpha=1 ;;
        3) ext=jpg alpha=0 ;;
        esac
        out="$dir/tex_${n}_${edge}.$ext"
        [[ -f $out ]] && continue
        # A smooth field with some detail, seeded per file so every texture differs.
        args=(-size "${edge}x${edge}" -seed "$n" plasma:fractal -blur 0x1)
        if ((alpha)); then
            args+=(\( -size "${edge}x${edge}" -seed "$((n + 1000))" plasma:fractal -colorspace gray \)
                -alpha off -compose CopyOpacity -composite)
        else
            args+=(-alpha off)
        fi
        convert "${args[@]}" "$out"
    done
done
echo "$n textures in $dir"

#!/usr/bin/env bash
# Picks the mip benchmark's textures from the pixel figures of `mip_stats --classify` (read on
# standard input, one line per file: path width height binary-alpha-share coverage
# unit-vector-share mean-blue luminance-deviation) and prints "<kind> <path>" lines:
#   normal: named as normal maps (_n, _nm, _nrm, _normal, _nor, "normals") and confirmed by the
#           pixels (at least 3 texels in 4 near unit length, mean blue at least 0.7);
#   cutout: at least 3 texels in 4 with alpha 0 or 255, between 3% and 97% of them covered
#           (foliage, fences, text; interface art left out);
#   colour: every other texture with high contrast (linear luminance deviation at least 0.2),
#           opaque or with soft alpha, except data named as such (specular, mask, gloss, height,
#           dudv maps).
# Only square or oblong power-of-two sizes from 64 to 1024 are taken (the figures compare each
# level with exact averages of the top level's footprints), at most N of each kind, spread over
# the folders they come from. usage: pick_corpus.sh [N, default 12] < classify.txt
set -euo pipefail
n="${1:-12}"
awk -v n="$n" '
function pow2(v,   p) { for (p = 64; p < v; p *= 2) {} return p == v && v <= 1024 }
{
    path = $1; w = $2; h = $3; binary = $4; coverage = $5; unit = $6; blue = $7; contrast = $8
    if (!pow2(w) || !pow2(h)) next
    name = tolower(path); sub(/.*\//, "", name); sub(/\.[^.]*$/, "", name)
    folder = path; sub(/\/[^\/]*$/, "", folder)
    kind = ""
    if (name ~ /(_n|_nm|_nrm|_normal|_nor|normals?)$/ && unit >= 0.75 && blue >= 0.7) kind = "normal"
    else if (binary >= 0.75 && coverage >= 0.03 && coverage <= 0.97) kind = "cutout"
    else if (contrast >= 0.2 && name !~ /(_n|_nm|_nrm|_normal|_nor|normals?|_spec|_mask|_gloss|_height|dudv)$/) kind = "colour"
    if (kind == "") next
    # Interface art (icons, menus, cursors, logos) is drawn at its own size, without mipmaps.
    if (kind != "normal" && path ~ /(icon|hud|gui|logo|cursor|menu|title|btn|button|frame|arrow|mapshot|\/pack\/)/) next
    # At most two of a kind from one folder, so that no one set of textures decides the figures.
    if (taken[kind, folder] >= 2 || count[kind] >= n) next
    taken[kind, folder]++; count[kind]++
    print kind, path
}'

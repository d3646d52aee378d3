#!/usr/bin/env bash
# Conversion driver overhead: a batch of small textures through `texmint invoke
# convert_textures` against the same engine runs from a plain shell loop, in one run,
# best of several. Prints the driver's overhead per texture and both throughputs.
# usage: bench/convert/run.sh [build/bin folder] [texture count] [edge in pixels]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=${1:-$here/../../build/bin}
count=${2:-200}
size=${3:-64}
runs=3

for program in texmint texconv; do
    [[ -x $bin/$program ]] || { echo "$program not found in $bin (build first)" >&2; exit 1; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/texmint-convert-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
export TMPDIR=$work/tmp
mkdir -p "$TMPDIR" "$work/loop"

echo "generating $count textures of ${size}x${size} under $work"
python3 "$here/make_textures.py" "$work/src" "$count" "$size" "$work/driver" > "$work/args.json"

driver_batch() {
    "$bin/texmint" invoke convert_textures - < "$work/args.json" > "$work/report.json"
}
# What the driver asks the engine for each of these opaque textures, without the driver.
shell_loop() {
    local file
    for file in "$work"/src/*.bmp; do
        "$bin/texconv" -ft dds -f BC1_UNORM -if CUBIC -m 0 -y -o "$work/loop" "$file" > /dev/null
    done
}

# Best of $runs wall-clock nanoseconds.
best_of() {
    local best=0 start took
    for ((i = 0; i < runs; i++)); do
        start=$(date +%s%N)
        "$@"
        took=$(($(date +%s%N) - start))
        if ((best == 0 || took < best)); then best=$took; fi
    done
    echo "$best"
}

# The same comparison with a minimal engine (it only writes an empty DDS), so that what
# remains of the difference is the driver's own work.
mkdir -p "$work/stub" "$work/stubloop"
cp "$bin/texmint" "$work/stub/texmint"
cat > "$work/stub/texconv" <<'STUB'
#!/bin/sh
for a; do o=$p; p=$a; done
n=${p##*/}
: > "$o/${n%.*}.dds"
STUB
chmod +x "$work/stub/texconv"
stub_batch() {
    "$work/stub/texmint" invoke convert_textures - < "$work/args.json" > /dev/null
}
stub_loop() {
    local file
    for file in "$work"/src/*.bmp; do
        "$work/stub/texconv" -ft dds -f BC1_UNORM -if CUBIC -m 0 -y -o "$work/stubloop" "$file"
    done
}

driver_batch  # warm the cache
grep -q "\"$count converted" "$work/report.json" || { echo "the batch did not convert everything" >&2; cat "$work/report.json" >&2; exit 1; }
loop=$(best_of shell_loop)
driver=$(best_of driver_batch)
stub_driver=$(best_of stub_batch)
stub_loop_ns=$(best_of stub_loop)
leftover=$(find "$TMPDIR/QuillmoorTexmint/convert" -mindepth 1 | wc -l)

awk -v n="$count" -v px=$((size * size)) -v loop="$loop" -v driver="$driver" -v left="$leftover" \
    -v sloop="$stub_loop_ns" -v sdriver="$stub_driver" 'BEGIN {
    mpix = n * px / 1e6
    printf "textures:                      %d of %dx%d (%.2f MPix)\n", n, sqrt(px), sqrt(px), mpix
    printf "engine from a shell loop:      %8.3f s  %8.1f textures/s  %8.2f MPix/s\n", loop / 1e9, n / (loop / 1e9), mpix / (loop / 1e9)
    printf "texmint invoke convert:        %8.3f s  %8.1f textures/s  %8.2f MPix/s\n", driver / 1e9, n / (driver / 1e9), mpix / (driver / 1e9)
    printf "ratio driver / loop:           %8.3f\n", driver / loop
    printf "driver overhead per texture:   %8.3f ms  (goal: under 5 ms)\n", (driver - loop) / n / 1e6
    printf "with a minimal engine:         loop %.3f s, driver %.3f s, ratio %.3f\n", sloop / 1e9, sdriver / 1e9, sdriver / sloop
    printf "driver overhead per texture:   %8.3f ms  (minimal engine)\n", (sdriver - sloop) / n / 1e6
    printf "work folders left behind:      %d\n", left
}'

#!/usr/bin/env bash
# `lumetra render` of a 10-million-hit DiSP file (the built-in page, 1600 x 900 PNG) against
# loading the same file (`bench_load load`): runs taken in turns, medians. Goal: within 1.3x.
set -euo pipefail
: "${AE_BUILD:?run through bench/run render}"
. "$(dirname "$0")/lib.sh"
hits=${AE_BENCH_HITS:-10000000}
runs=${AE_BENCH_RUNS:-7}
lumetra=$AE_BUILD/apps/lumetra/lumetra
file=$AE_BENCH_DATA/plots-disp-$hits.dat
[ -f "$file" ] || "$lumetra" synth --format disp --hits "$hits" --channels 16 --seed 7 "$file"
out=$AE_BENCH_DATA/render-$hits.png
cat "$file" > /dev/null   # both read from the page cache
load=() render=()
for _ in $(seq "$runs"); do
    warm_memory
    load+=("$("$AE_BUILD/bench/bench_load" load "$file" | sed 's/.*seconds=\([0-9.]*\).*/\1/')")
    warm_memory
    render+=("$(seconds "$lumetra" render "$file" --png "$out")")
done
l=$(printf '%s\n' "${load[@]}" | median) r=$(printf '%s\n' "${render[@]}" | median)
awk -v l="$l" -v r="$r" 'BEGIN{ printf "render %.3f s   load %.3f s   ratio %.2f (goal <= 1.3)\n", r, l, r / l }'
row "render (ref: load)" "$r" "$l" - > /dev/null

#!/usr/bin/env bash
# `lumetra render` of a 10-million-hit DiSP file (the built-in page, 1600 x 900 PNG) against
# loading the same file (`bench_load load`): runs taken in turns, medians, and the median of
# each render against the load next to it. Goal: within 1.3x. Fifteen pairs: on a virtual
# machine both swing by a tenth from one minute to the next.
set -euo pipefail
: "${AE_BUILD:?run through bench/run render}"
. "$(dirname "$0")/lib.sh"
hits=${AE_BENCH_HITS:-10000000}
runs=${AE_BENCH_RUNS:-15}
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
q=$(for i in "${!load[@]}"; do awk -v l="${load[$i]}" -v r="${render[$i]}" 'BEGIN{ print r / l }'; done | median)
awk -v l="$l" -v r="$r" -v q="$q" -v n="$runs" \
    'BEGIN{ printf "render %.3f s   load %.3f s   ratio %.2f (median of pairs %.2f; goal <= 1.3; %d runs)\n", r, l, r / l, q, n }'
row "render (ref: load)" "$r" "$l" - > /dev/null

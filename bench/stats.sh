#!/usr/bin/env bash
# The statistics computation on 10 million hits with 8 frames holding every hit once, against
# a bare loop over the same framed hits, same run. Goal: within 25x of the bare loop.
set -euo pipefail
: "${AE_BUILD:?run through bench/run stats}"
hits=${AE_BENCH_HITS:-10000000}
file=$AE_BENCH_DATA/stats-disp-$hits.dat
[ -f "$file" ] || "$AE_BUILD/apps/lumetra/lumetra" synth --format disp --hits "$hits" --seed 7 "$file"
echo "synth file:  $("$AE_BUILD/bench/bench_stats" "$file")"
echo "in memory:   $("$AE_BUILD/bench/bench_stats" -n "$hits")"

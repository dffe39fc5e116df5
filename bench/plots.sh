#!/usr/bin/env bash
# Plot drawing on 10 million hits of a synth file against bare loops over the same hits, same
# run: point-plot main pass within 2x, line-graph binning within 1.5x, a page of six plots
# within 8x of one point-plot pass.
set -euo pipefail
: "${AE_BUILD:?run through bench/run plots}"
root=$(cd "$(dirname "$0")/.." && pwd)
hits=${AE_BENCH_HITS:-10000000}
file=$AE_BENCH_DATA/plots-disp-$hits.dat
[ -f "$file" ] || "$AE_BUILD/apps/lumetra/lumetra" synth --format disp --hits "$hits" --channels 16 --seed 7 "$file"
QT_QPA_PLATFORM=offscreen "$AE_BUILD/bench/bench_plots" "$file" "$root/samples/demo_diagrams.xml"

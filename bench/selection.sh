#!/usr/bin/env bash
# Frame application and OR grouping on 10 million hits against a bare loop over the same
# records (goal: within 2x), and an amplitude histogram pass with the event scan against the
# same pass without it (goal: within 1.5x), same run.
set -euo pipefail
: "${AE_BUILD:?run through bench/run selection}"
hits=${AE_BENCH_HITS:-10000000}
file=$AE_BENCH_DATA/selection-disp-$hits.dat
[ -f "$file" ] || "$AE_BUILD/apps/lumetra/lumetra" synth --format disp --hits "$hits" --seed 7 "$file"
echo "== synth file"
"$AE_BUILD/bench/bench_selection" "$file"
echo "== in memory"
"$AE_BUILD/bench/bench_selection" -n "$hits"

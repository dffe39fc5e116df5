#!/usr/bin/env bash
# The statistics computation on 10 million hits with 8 frames holding every hit once, against
# a bare loop over the same framed hits, same run, medians. Goal: within 25x of the bare loop.
set -euo pipefail
: "${AE_BUILD:?run through bench/run stats}"
. "$(dirname "$0")/lib.sh"
hits=${AE_BENCH_HITS:-10000000}
file=$AE_BENCH_DATA/stats-disp-$hits.dat
[ -f "$file" ] || "$AE_BUILD/apps/lumetra/lumetra" synth --format disp --hits "$hits" --seed 7 "$file"
for what in "synth file" "in memory"; do
    case $what in "synth file") out=$("$AE_BUILD/bench/bench_stats" "$file") ;;
                  *) out=$("$AE_BUILD/bench/bench_stats" -n "$hits") ;; esac
    echo "$what: $out"
    v() { sed "s/.* $1=\([0-9.]*\)s.*/\1/" <<<"$out"; }
    row "stats ($what)" "$(v stats)" "$(v bare)" - > /dev/null
done

#!/usr/bin/env bash
# Plot drawing on 10 million hits of a synth file against bare loops over the same hits, same
# run, medians: point-plot main pass (one thread) within 1.5x of the row-pointer loop,
# line-graph binning within 1.5x, a page of six plots (on the cores) within 2x of one
# point-plot pass.
set -euo pipefail
: "${AE_BUILD:?run through bench/run plots}"
. "$(dirname "$0")/lib.sh"
root=$(cd "$(dirname "$0")/.." && pwd)
hits=${AE_BENCH_HITS:-10000000}
file=$AE_BENCH_DATA/plots-disp-$hits.dat
[ -f "$file" ] || "$AE_BUILD/apps/lumetra/lumetra" synth --format disp --hits "$hits" --channels 16 --seed 7 "$file"
out=$(QT_QPA_PLATFORM=offscreen "$AE_BUILD/bench/bench_plots" "$file" "$root/samples/demo_diagrams.xml")
echo "$out"
s() { awk -v k="$1" 'BEGIN{ printf "%.4f", k / 1000 }'; }
read -r p b < <(sed -n 's/^point plot main pass: *\([0-9.]*\) ms *bare loop *\([0-9.]*\) ms.*/\1 \2/p' <<<"$out")
row "plots point main pass" "$(s "$p")" "$(s "$b")" - > /dev/null
read -r p b < <(sed -n 's/^line graph binning pass: *\([0-9.]*\) ms *bare loop *\([0-9.]*\) ms.*/\1 \2/p' <<<"$out")
row "plots line binning pass" "$(s "$p")" "$(s "$b")" - > /dev/null
read -r p b < <(sed -n 's/^page of .* plots: *\([0-9.]*\) ms *one point pass *\([0-9.]*\) ms.*/\1 \2/p' <<<"$out")
row "plots page (ref: one point pass)" "$(s "$p")" "$(s "$b")" - > /dev/null

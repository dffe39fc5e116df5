#!/usr/bin/env bash
# The Veltan window on 10 million hits of a synth file: a whole start that opens the file and
# paints the first page against `lumetra info` on it (goal: within 1.5x), runs taken in turns,
# medians of 7; and a page of six plots repainted in the window against one point-plot pass
# (the plots benchmark's goal: within 2x).
set -euo pipefail
: "${AE_BUILD:?run through bench/run veltan}"
. "$(dirname "$0")/lib.sh"
root=$(cd "$(dirname "$0")/.." && pwd)
hits=${AE_BENCH_HITS:-10000000}
lumetra=$AE_BUILD/apps/lumetra/lumetra
bench=$AE_BUILD/bench/bench_veltan
folder=$AE_BUILD/apps/veltan/
file=$AE_BENCH_DATA/plots-disp-$hits.dat
[ -f "$file" ] || "$lumetra" synth --format disp --hits "$hits" --channels 16 --seed 7 "$file"
# The program opens only names with a data-file extension.
named=$AE_BENCH_DATA/veltan-disp-$hits.dta
ln -sf "$file" "$named"
file=$named
cat "$file" > /dev/null   # every run reads from the page cache
export QT_QPA_PLATFORM=offscreen
now() { date +%s.%N; }
window=() info=()
for run in 1 2 3 4 5 6 7; do
    t0=$(now); "$bench" open "$file" "$folder" > /dev/null; t1=$(now)
    window+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN{print b-a}')")
    t0=$(now); "$lumetra" info "$file" > /dev/null; t1=$(now)
    info+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN{print b-a}')")
done
w=$(printf '%s\n' "${window[@]}" | median) i=$(printf '%s\n' "${info[@]}" | median)
awk -v w="$w" -v i="$i" -v h="$hits" 'BEGIN{
    printf "open %d hits in the window: %.3f s   lumetra info: %.3f s   ratio %.2f (goal <= 1.5)\n", h, w, i, w / i }'
row "veltan open (ref: lumetra info)" "$w" "$i" - > /dev/null
"$bench" repaint "$file" "$folder" "$root/samples/demo_diagrams.xml"

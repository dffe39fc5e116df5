#!/usr/bin/env bash
# Loading 1- and 10-million-hit DiSP files from Python next to `lumetra info` on the same files:
# medians of interleaved runs, wall time and peak memory (GNU time).
set -euo pipefail
: "${AE_BUILD:?run through bench/run python}"
. "$(dirname "$0")/lib.sh"
lumetra=$AE_BUILD/apps/lumetra/lumetra
export PYTHONPATH=$AE_BUILD/python
runs=${AE_BENCH_RUNS:-5}
for hits in 1000000 10000000; do
    file=$AE_BENCH_DATA/python-disp-$hits.dta
    [ -f "$file" ] || "$lumetra" synth --format disp --hits "$hits" --seed 7 "$file" >/dev/null
    cat "$file" > /dev/null
    : > /tmp/ae-py-info; : > /tmp/ae-py-load; : > /tmp/ae-py-rec
    for _ in $(seq "$runs"); do
        measure "$lumetra" info "$file" >> /tmp/ae-py-info
        measure /usr/bin/python3 -c 'import lumetra, sys; lumetra.load(sys.argv[1])' "$file" >> /tmp/ae-py-load
        measure /usr/bin/python3 -c 'import lumetra, sys; lumetra.load(sys.argv[1]).records' "$file" >> /tmp/ae-py-rec
    done
    for step in info load rec; do
        t=$(cut -d' ' -f1 /tmp/ae-py-$step | median); m=$(cut -d' ' -f2 /tmp/ae-py-$step | median)
        case $step in info) what="lumetra info";; load) what="python load";; rec) what="python load + .records";; esac
        printf '%-9s hits  %-24s %6.3f s  peak %7.1f MiB\n' "$hits" "$what" "$t" "$(awk -v k="$m" 'BEGIN{print k/1024}')"
        [ "$step" = info ] && ref=$t
        [ "$step" != info ] && row "$what $hits (ref: lumetra info)" "$t" "$ref" "$(awk -v k="$m" 'BEGIN{ printf "%.1f", k / 1024 }')" > /dev/null
    done
done
rm -f /tmp/ae-py-info /tmp/ae-py-load /tmp/ae-py-rec

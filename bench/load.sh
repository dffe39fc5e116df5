#!/usr/bin/env bash
# Loading 10-million-hit DiSP and Spartan 3000 files against the reference loop, same run.
# Goals: load within 1.5x of the reference; peak memory at most 44 bytes a record + 32 MiB.
set -euo pipefail
: "${AE_BUILD:?run through bench/run load}"
hits=${AE_BENCH_HITS:-10000000}
lumetra=$AE_BUILD/apps/lumetra/lumetra
bench=$AE_BUILD/bench/bench_load
for format in disp spartan; do
    file=$AE_BENCH_DATA/load-$format-$hits.dat
    [ -f "$file" ] || "$lumetra" synth --format "$format" --hits "$hits" --seed 7 "$file"
    records=$("$lumetra" info "$file" | sed -n 's/^Records: //p')
    cat "$file" > /dev/null   # both runs read from the page cache
    best_load=999; best_ref=999; peak=0
    for run in 1 2 3; do
        out=$("$bench" load "$file")
        s=$(sed 's/.*seconds=\([0-9.]*\).*/\1/' <<<"$out")
        k=$(sed 's/.*peak_kib=\([0-9]*\).*/\1/' <<<"$out")
        best_load=$(awk -v a="$best_load" -v b="$s" 'BEGIN{print (b<a)?b:a}')
        peak=$k
        out=$("$bench" "ref-$format" "$file" "$records")
        s=$(sed 's/.*seconds=\([0-9.]*\).*/\1/' <<<"$out")
        best_ref=$(awk -v a="$best_ref" -v b="$s" 'BEGIN{print (b<a)?b:a}')
    done
    awk -v f="$format" -v r="$records" -v l="$best_load" -v x="$best_ref" -v k="$peak" 'BEGIN{
        limit = 44 * r / 1024 + 32 * 1024;
        printf "%-8s records=%d load=%.3fs reference=%.3fs ratio=%.2f (goal <= 1.5)  peak=%.1f MiB (limit %.1f MiB, %.1f B/record)\n",
               f, r, l, x, l / x, k / 1024, limit / 1024, (k - 0) * 1024 / r }'
done

#!/usr/bin/env bash
# Loading 10-million-hit DiSP and Spartan 3000 files against the near-limit reference loop:
# medians of interleaved runs. Goals: load within 1.3x of the reference; peak memory at most
# 40 bytes a record + 32 MiB. Then `lumetra list --csv` of both files.
set -euo pipefail
: "${AE_BUILD:?run through bench/run load}"
. "$(dirname "$0")/lib.sh"
hits=${AE_BENCH_HITS:-10000000}
runs=${AE_BENCH_RUNS:-5}
lumetra=$AE_BUILD/apps/lumetra/lumetra
bench=$AE_BUILD/bench/bench_load
field() { sed "s/.*$1=\([0-9.]*\).*/\1/"; }
for format in disp spartan; do
    file=$AE_BENCH_DATA/load-$format-$hits.dat
    [ -f "$file" ] || "$lumetra" synth --format "$format" --hits "$hits" --seed 7 "$file"
    records=$("$lumetra" info "$file" | sed -n 's/^Records: //p')
    cat "$file" > /dev/null   # both runs read from the page cache
    load=() ref=() peak=() loadcpu=() refcpu=()
    for _ in $(seq "$runs"); do
        warm_memory
        out=$("$bench" load "$file")
        load+=("$(field seconds <<<"$out")") peak+=("$(field peak_kib <<<"$out")") loadcpu+=("$(field cpu <<<"$out")")
        warm_memory
        out=$("$bench" "ref-$format" "$file" "$records")
        ref+=("$(field seconds <<<"$out")") refcpu+=("$(field cpu <<<"$out")")
    done
    l=$(printf '%s\n' "${load[@]}" | median) x=$(printf '%s\n' "${ref[@]}" | median)
    lc=$(printf '%s\n' "${loadcpu[@]}" | median) xc=$(printf '%s\n' "${refcpu[@]}" | median)
    k=$(printf '%s\n' "${peak[@]}" | median)
    awk -v f="$format" -v r="$records" -v l="$l" -v x="$x" -v lc="$lc" -v xc="$xc" -v k="$k" 'BEGIN{
        limit = 40 * r / 1024 + 32 * 1024;
        printf "%-8s records=%d load=%.3fs reference=%.3fs ratio=%.2f (goal <= 1.3; processor time %.3fs / %.3fs = %.2f)  peak=%.1f MiB (limit %.1f MiB, %.1f B/record)\n",
               f, r, l, x, l / x, lc, xc, lc / xc, k / 1024, limit / 1024, k * 1024 / r }'
    row "load $format" "$l" "$x" "$(awk -v k="$k" 'BEGIN{ printf "%.1f", k / 1024 }')" > /dev/null
done

# The whole listing as CSV, written to /dev/null. Goal: 10 million hits in at most 1.5 s.
for format in disp spartan; do
    file=$AE_BENCH_DATA/load-$format-$hits.dat
    csv=()
    for _ in $(seq "$runs"); do csv+=("$(seconds "$lumetra" list --csv "$file")"); done
    c=$(printf '%s\n' "${csv[@]}" | median)
    k=$(measure "$lumetra" list --csv "$file" | cut -d' ' -f2)
    printf '%-8s list --csv=%.3fs (goal <= 1.5 s for 10 M hits)  peak=%.1f MiB\n' "$format" "$c" "$(awk -v k="$k" 'BEGIN{ print k / 1024 }')"
    row "list --csv $format" "$c" - "$(awk -v k="$k" 'BEGIN{ printf "%.1f", k / 1024 }')" > /dev/null
done

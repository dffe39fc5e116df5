#!/usr/bin/env bash
# Converting 10-million-hit A-Line PCI and Spartan 3000 files into DiSP against copying the
# same file with cp: medians of interleaved runs. Goals: at most 3x the copy; peak memory at
# most 32 MiB.
set -euo pipefail
: "${AE_BUILD:?run through bench/run convert}"
. "$(dirname "$0")/lib.sh"
hits=${AE_BENCH_HITS:-10000000}
runs=${AE_BENCH_RUNS:-5}
lumetra=$AE_BUILD/apps/lumetra/lumetra
for format in aline-pci spartan; do
    case $format in
        aline-pci) kind=aline; ext=aln ;;
        spartan) kind=spartan; ext=dtt ;;
    esac
    src=$AE_BENCH_DATA/convert-$format-$hits.$ext
    [ -f "$src" ] || "$lumetra" synth --format "$format" --hits "$hits" --seed 7 "$src"
    copy=$AE_BENCH_DATA/convert-$format-copy.$ext
    dst=$AE_BENCH_DATA/convert-$format-out.dta
    cat "$src" > /dev/null   # both commands read from the page cache
    "$lumetra" convert "$kind" "$src" "$dst" > /dev/null   # warm-up
    cps=() cvs=()
    for _ in $(seq "$runs"); do
        cps+=("$(seconds cp "$src" "$copy")")
        cvs+=("$(seconds "$lumetra" convert "$kind" "$src" "$dst")")
    done
    cp=$(printf '%s\n' "${cps[@]}" | median) cv=$(printf '%s\n' "${cvs[@]}" | median)
    peak=$(measure "$lumetra" convert "$kind" "$src" "$dst" | cut -d' ' -f2)
    size=$(stat -c %s "$src")
    out=$(stat -c %s "$dst")
    awk -v f="$format" -v s="$size" -v o="$out" -v k="$peak" -v cp="$cp" -v cv="$cv" '
        BEGIN { printf "%-9s source=%.0f MiB dest=%.0f MiB  cp=%.3fs convert=%.3fs ratio=%.2f (goal <= 3)  peak=%.1f MiB (goal <= 32)\n",
                     f, s / 1048576, o / 1048576, cp, cv, cv / cp, k / 1024 }'
    row "convert $format (ref: cp)" "$cv" "$cp" "$(awk -v k="$peak" 'BEGIN{ printf "%.1f", k / 1024 }')" > /dev/null
    rm -f "$copy" "$dst"
done

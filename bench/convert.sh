#!/usr/bin/env bash
# Converting 10-million-hit A-Line PCI and Spartan 3000 files into DiSP against copying the
# same file with cp, same run. Goals: at most 3x the copy; peak memory at most 32 MiB.
set -euo pipefail
: "${AE_BUILD:?run through bench/run convert}"
hits=${AE_BENCH_HITS:-10000000}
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
    csv=$AE_BENCH_DATA/convert-$format.csv
    cat "$src" > /dev/null   # both commands read from the page cache
    hyperfine --style none --warmup 1 --runs "${AE_BENCH_RUNS:-5}" --export-csv "$csv" \
        -n cp "cp '$src' '$copy'" \
        -n convert "'$lumetra' convert $kind '$src' '$dst'" > /dev/null
    peak=$( { /usr/bin/time -v "$lumetra" convert "$kind" "$src" "$dst" > /dev/null; } 2>&1 |
            sed -n 's/.*Maximum resident set size (kbytes): //p')
    size=$(stat -c %s "$src")
    out=$(stat -c %s "$dst")
    awk -F, -v f="$format" -v s="$size" -v o="$out" -v k="$peak" '
        $1 == "cp" { cp = $2 } $1 == "convert" { cv = $2 }
        END { printf "%-9s source=%.0f MiB dest=%.0f MiB  cp=%.3fs convert=%.3fs ratio=%.2f (goal <= 3)  peak=%.1f MiB (goal <= 32)\n",
                     f, s / 1048576, o / 1048576, cp, cv, cv / cp, k / 1024 }' "$csv"
    rm -f "$copy" "$dst"
done

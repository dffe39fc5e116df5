#!/usr/bin/env bash
# Converting 10-million-hit A-Line PCI and Spartan 3000 files into DiSP: medians of
# interleaved runs against two yardsticks. The honest one is the near-limit copy loop
# (bench_convert copy) that reads the source and writes as many bytes as the conversion
# does, durably and by the same strategy (temporary file, write-behind, sync, rename); the
# old-style one is cp, which leaves its copy in the page cache unsynced. Goals: at most 1.5x
# the durable copy, peak memory at most 32 MiB.
# AE_BENCH_BASELINE=LUMETRA adds an older lumetra binary to the same interleaved runs.
set -euo pipefail
: "${AE_BUILD:?run through bench/run convert}"
. "$(dirname "$0")/lib.sh"
hits=${AE_BENCH_HITS:-10000000}
runs=${AE_BENCH_RUNS:-7}
lumetra=$AE_BUILD/apps/lumetra/lumetra
copier=$AE_BUILD/bench/bench_convert
baseline=${AE_BENCH_BASELINE:-}
for format in aline-pci spartan; do
    case $format in
        aline-pci) kind=aline; ext=aln ;;
        spartan) kind=spartan; ext=dtt ;;
    esac
    src=$AE_BENCH_DATA/convert-$format-$hits.$ext
    [ -f "$src" ] || "$lumetra" synth --format "$format" --hits "$hits" --seed 7 "$src"
    copy=$AE_BENCH_DATA/convert-$format-copy.$ext
    ref=$AE_BENCH_DATA/convert-$format-ref.dta
    dst=$AE_BENCH_DATA/convert-$format-out.dta
    cat "$src" > /dev/null   # every command reads from the page cache
    "$lumetra" convert "$kind" "$src" "$dst" > /dev/null   # warm-up, and the size to write
    out=$(stat -c %s "$dst")
    "$copier" copy "$src" "$ref" "$out"
    cps=() durs=() cvs=() olds=()
    for _ in $(seq "$runs"); do
        cps+=("$(seconds cp "$src" "$copy")")
        durs+=("$(seconds "$copier" copy "$src" "$ref" "$out")")
        cvs+=("$(seconds "$lumetra" convert "$kind" "$src" "$dst")")
        [ -n "$baseline" ] && olds+=("$(seconds "$baseline" convert "$kind" "$src" "$dst")")
    done
    med() { printf '%s\n' "$@" | median; }
    cp=$(med "${cps[@]}") dur=$(med "${durs[@]}") cv=$(med "${cvs[@]}")
    peak=$(measure "$lumetra" convert "$kind" "$src" "$dst" | cut -d' ' -f2)
    size=$(stat -c %s "$src")
    awk -v f="$format" -v s="$size" -v o="$out" -v k="$peak" -v cp="$cp" -v d="$dur" -v cv="$cv" '
        BEGIN { printf "%-9s source=%.0f MiB dest=%.0f MiB  convert=%.3fs  durable copy=%.3fs ratio=%.2f (goal <= 1.5)  cp=%.3fs ratio=%.2f  peak=%.1f MiB (goal <= 32)\n",
                     f, s / 1048576, o / 1048576, cv, d, cv / d, cp, cv / cp, k / 1024 }'
    if [ -n "$baseline" ]; then
        old=$(med "${olds[@]}")
        awk -v o="$old" -v n="$cv" 'BEGIN { printf "          baseline=%.3fs  this/baseline=%.2f\n", o, n / o }'
    fi
    mib=$(awk -v k="$peak" 'BEGIN{ printf "%.1f", k / 1024 }')
    row "convert $format (ref: durable copy)" "$cv" "$dur" "$mib" > /dev/null
    row "convert $format (ref: cp)" "$cv" "$cp" "$mib" > /dev/null
    rm -f "$copy" "$ref" "$dst"
done

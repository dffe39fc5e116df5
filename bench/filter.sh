#!/usr/bin/env bash
# Filtering 10-million-hit DiSP and Spartan 3000 files as hits, as events and as mechanical
# interferences against copying the same file with cp: medians of interleaved runs. Goals: hits
# and events at most 2x the copy, interferences at most 3x; peak memory at most 32 MiB + 6 B a
# marker hit.
set -euo pipefail
: "${AE_BUILD:?run through bench/run filter}"
. "$(dirname "$0")/lib.sh"
runs=${AE_BENCH_RUNS:-5}
hits=${AE_BENCH_HITS:-10000000}
lumetra=$AE_BUILD/apps/lumetra/lumetra
data=$AE_BENCH_DATA

# One filter per treatment: window A passes channel 1 (the marker hits of treatment 2).
settings() {
    cat > "$data/filter-$1.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<AE_Lumetra_Sarnel Version="4.0">
  <FilterSettings Name="bench $1" TreatmentMethod="$2" IncludeFilter="0" MPT="200" LOCK="1000" Forward="2000" Back="1000" />
  <WindowA><FltMinMax_A Parameter="Channel" MinVal="1" MaxVal="1" /></WindowA>
  <WinExpressions><Record Expession="A" /></WinExpressions>
</AE_Lumetra_Sarnel>
XML
}
settings hits 0
settings events 1
settings mech 2

for format in disp spartan; do
    case $format in disp) ext=dta ;; spartan) ext=dtt ;; esac
    src=$data/filter-$format-$hits.$ext
    [ -f "$src" ] || "$lumetra" synth --format "$format" --hits "$hits" --seed 7 "$src"
    copy=$data/filter-$format-copy.$ext
    dst=$data/filter-$format-out.$ext
    csv=$data/filter-$format.csv
    cat "$src" > /dev/null   # every command reads from the page cache
    filt() { "$lumetra" filter "$data/filter-$1.xml" "$src" "$dst" --no-report; }
    filt hits > /dev/null   # warm-up
    : > "$csv"
    for _ in $(seq "$runs"); do
        printf 'cp,%s\n' "$(seconds cp "$src" "$copy")" >> "$csv"
        for t in hits events mech; do printf '%s,%s\n' "$t" "$(seconds filt "$t")" >> "$csv"; done
    done
    for t in cp hits events mech; do
        printf '%s,%s\n' "$t" "$(awk -F, -v t="$t" '$1 == t { print $2 }' "$csv" | median)"
    done > "$csv.median"
    mv "$csv.median" "$csv"
    # Marker hits: what the hit filter accepts, less the records that are not hits.
    accepted=$("$lumetra" filter "$data/filter-hits.xml" "$src" "$dst" --no-report | awk -F'\t' 'NR == 3 { print $2 + 0 }')
    total=$("$lumetra" info "$src" | sed -n 's/^Records: //p')
    allhits=$("$lumetra" info "$src" | sed -n 's/^Hits: //p')
    markers=$((accepted - (total - allhits)))
    peaks=""
    for t in hits events mech; do
        k=$(measure "$lumetra" filter "$data/filter-$t.xml" "$src" "$dst" --no-report | cut -d' ' -f2)
        peaks="$peaks $k"
    done
    size=$(stat -c %s "$src")
    awk -F, -v f="$format" -v s="$size" -v m="$markers" -v p="$peaks" '
        $1 == "cp" { cp = $2 } $1 == "hits" { h = $2 } $1 == "events" { e = $2 } $1 == "mech" { x = $2 }
        END {
            split(p, k, " ")
            printf "%-8s source=%.0f MiB cp=%.3fs\n", f, s / 1048576, cp
            printf "  hits   %.3fs ratio=%.2f (goal <= 2)  peak=%.1f MiB (goal <= 32)\n", h, h / cp, k[1] / 1024
            printf "  events %.3fs ratio=%.2f (goal <= 2)  peak=%.1f MiB (goal <= 32)\n", e, e / cp, k[2] / 1024
            printf "  mech   %.3fs ratio=%.2f (goal <= 3)  peak=%.1f MiB (goal <= %.1f: 32 MiB + 6 B x %d markers)\n",
                   x, x / cp, k[3] / 1024, 32 + 6 * m / 1048576, m
        }' "$csv"
    set -- $peaks
    for t in hits events mech; do
        row "filter $format $t (ref: cp)" "$(awk -F, -v t="$t" '$1 == t { print $2 }' "$csv")" \
            "$(awk -F, '$1 == "cp" { print $2 }' "$csv")" "$(awk -v k="$1" 'BEGIN{ printf "%.1f", k / 1024 }')" > /dev/null
        shift
    done
    rm -f "$copy" "$dst"
done

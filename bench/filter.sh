#!/usr/bin/env bash
# Filtering 10-million-hit DiSP and Spartan 3000 files as hits, as events and as mechanical
# interferences against the near-limit reference loop (bench_filter), which writes the same
# bytes through the same temporary-file, sync and rename: medians of interleaved runs. Goals:
# hits within 1.5x of the reference, events within 1.8x, interferences within 2.5x; peak
# memory at most 32 MiB (+ 6 B a marker hit for interferences).
set -euo pipefail
: "${AE_BUILD:?run through bench/run filter}"
. "$(dirname "$0")/lib.sh"
runs=${AE_BENCH_RUNS:-5}
hits=${AE_BENCH_HITS:-10000000}
lumetra=$AE_BUILD/apps/lumetra/lumetra
bench=$AE_BUILD/bench/bench_filter
data=$AE_BENCH_DATA

# One filter per treatment: window A passes channel 1 (the marker hits of treatment 2); the
# reference loop has the same filter built in.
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

echo "load of the machine: $(uptime)"
for format in disp spartan; do
    case $format in disp) ext=dta ;; spartan) ext=dtt ;; esac
    src=$data/filter-$format-$hits.$ext
    [ -f "$src" ] || "$lumetra" synth --format "$format" --hits "$hits" --seed 7 "$src"
    dst=$data/filter-$format-out.$ext
    ref=$data/filter-$format-ref.$ext
    csv=$data/filter-$format.csv
    cat "$src" > /dev/null   # every run reads from the page cache
    # "wall,cpu" seconds of one run: the wall time holds the sync, which the disk's other
    # users make noisy; the processor time (user + system) does not.
    timed() {
        local t0 t1 cpu
        t0=$(date +%s.%N); cpu=$(/usr/bin/time -f '%U %S' "$@" 2>&1 >/dev/null | tail -1); t1=$(date +%s.%N)
        awk -v a="$t0" -v b="$t1" -v c="$cpu" 'BEGIN{ split(c, x, " "); printf "%.4f,%.2f", b - a, x[1] + x[2] }'
    }
    "$lumetra" filter "$data/filter-hits.xml" "$src" "$dst" --no-report > /dev/null   # warm-up
    "$bench" "$format" hits "$src" "$ref" > /dev/null
    : > "$csv"
    for _ in $(seq "$runs"); do
        for t in hits events mech; do
            printf '%s,%s,%s\n' "$t" "$(timed "$lumetra" filter "$data/filter-$t.xml" "$src" "$dst" --no-report)" \
                "$(timed "$bench" "$format" "$t" "$src" "$ref")" >> "$csv"
            cmp "$dst" "$ref" || { echo "FAIL: filter $format $t: lumetra and the reference wrote different bytes" >&2; exit 1; }
        done
    done
    # Marker hits: what the hit filter accepts, less the records that are not hits.
    accepted=$("$lumetra" filter "$data/filter-hits.xml" "$src" "$dst" --no-report | awk -F'\t' 'NR == 3 { print $2 + 0 }')
    total=$("$lumetra" info "$src" | sed -n 's/^Records: //p')
    allhits=$("$lumetra" info "$src" | sed -n 's/^Hits: //p')
    markers=$((accepted - (total - allhits)))
    size=$(stat -c %s "$src")
    printf '%-8s source=%.0f MiB, %d runs\n' "$format" "$(awk -v s="$size" 'BEGIN{ print s / 1048576 }')" "$runs"
    for t in hits events mech; do
        case $t in hits) goal=1.5 mem=32 ;; events) goal=1.8 mem=32 ;;
                    mech) goal=2.5 mem=$(awk -v m="$markers" 'BEGIN{ printf "%.1f", 32 + 6 * m / 1048576 }') ;; esac
        # Columns: treatment, project wall and cpu, reference wall and cpu.
        p=$(awk -F, -v t="$t" '$1 == t { print $2 }' "$csv" | median)
        r=$(awk -F, -v t="$t" '$1 == t { print $4 }' "$csv" | median)
        # Same-run ratios: each project run against the reference run next to it.
        q=$(awk -F, -v t="$t" '$1 == t { print $2 / $4 }' "$csv" | median)
        c=$(awk -F, -v t="$t" '$1 == t && $5 > 0 { print $3 / $5 }' "$csv" | median)
        k=$(measure "$lumetra" filter "$data/filter-$t.xml" "$src" "$dst" --no-report | cut -d' ' -f2)
        printf '  %-6s %.3fs reference=%.3fs ratio=%.2f (median of pairs %.2f; goal <= %s; processor time %.2f)  peak=%.1f MiB (goal <= %s)\n' \
               "$t" "$p" "$r" "$(awk -v p="$p" -v r="$r" 'BEGIN{ print p / r }')" "$q" "$goal" "$c" \
               "$(awk -v k="$k" 'BEGIN{ print k / 1024 }')" "$mem"
        row "filter $format $t" "$p" "$r" "$(awk -v k="$k" 'BEGIN{ printf "%.1f", k / 1024 }')" > /dev/null
    done
    echo "  markers=$markers"
    rm -f "$dst" "$ref"
done

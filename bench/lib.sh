# Shared by the benchmark areas: medians and the rows of the table bench/run all prints.
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# row STEP PROJECT_S REFERENCE_S PEAK_MIB: one table row (reference and peak may be "-").
row() {
    local ratio=-
    [ "$3" != "-" ] && ratio=$(awk -v p="$2" -v r="$3" 'BEGIN{ printf "%.2f", p / r }')
    printf '%-34s %10s %10s %7s %10s\n' "$1" "$2" "$3" "$ratio" "$4"
    [ -n "${AE_BENCH_TABLE:-}" ] && printf '%s\t%s\t%s\t%s\t%s\n' "$1" "$2" "$3" "$ratio" "$4" >> "$AE_BENCH_TABLE"
    return 0
}
# "seconds peak_kib" of one run of a command, from GNU time.
measure() { /usr/bin/time -f '%e %M' "$@" 2>&1 >/dev/null | tail -1; }
# Memory the host has backed for the next run: on a virtual machine a page given back to the
# host costs up to ten times its clearing at its next first touch (see LoadBench.cpp), which
# made runs of the same load differ by 0.5 s. Taken before each timed run of the areas that
# fill large stores, project and reference alike.
warm_memory() { "$AE_BUILD/bench/bench_load" warm "${AE_BENCH_WARM_MIB:-1024}"; }
# Wall seconds of one run of a command (output dropped); the shell's clock, so that no clock
# program's start and end fall inside the interval.
seconds() {
    local t0 t1
    t0=${EPOCHREALTIME/,/.}; "$@" > /dev/null; t1=${EPOCHREALTIME/,/.}
    awk -v a="$t0" -v b="$t1" 'BEGIN{ printf "%.4f\n", b - a }'
}

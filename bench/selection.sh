#!/usr/bin/env bash
# Frame application and OR grouping on 10 million hits against a bare loop over the same
# records (goal: within 2x), and an amplitude histogram pass with the event scan against the
# same pass without it (goal: within 1.5x), same run, medians.
set -euo pipefail
: "${AE_BUILD:?run through bench/run selection}"
. "$(dirname "$0")/lib.sh"
hits=${AE_BENCH_HITS:-10000000}
file=$AE_BENCH_DATA/selection-disp-$hits.dat
[ -f "$file" ] || "$AE_BUILD/apps/lumetra/lumetra" synth --format disp --hits "$hits" --seed 7 "$file"
for what in "synth file" "in memory"; do
    echo "== $what"
    case $what in "synth file") out=$("$AE_BUILD/bench/bench_selection" "$file") ;;
                  *) out=$("$AE_BUILD/bench/bench_selection" -n "$hits") ;; esac
    echo "$out"
    t() { sed -n "s/^$1 *\([0-9.]*\)s.*/\1/p" <<<"$out"; }
    row "selection apply frame ($what)" "$(t 'apply frame')" "$(t 'bare loop')" - > /dev/null
    row "selection group OR ($what)" "$(t 'group OR')" "$(t 'bare loop')" - > /dev/null
    row "selection histogram+events ($what)" "$(t 'histogram + events')" "$(t 'histogram')" - > /dev/null
done

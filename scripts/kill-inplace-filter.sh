#!/usr/bin/env bash
# Kills in-place filter runs at random moments and checks that the source's name holds the
# original file or the complete result every time: scripts/kill-inplace-filter.sh BUILD [RUNS] [HITS]
# Run by hand; it writes some hundred MiB into a temporary folder.
set -euo pipefail
build=${1:?usage: kill-inplace-filter.sh BUILD [RUNS] [HITS]}
runs=${2:-20}
hits=${3:-5000000}
lumetra=$build/apps/lumetra/lumetra
work=$(mktemp -d "${TMPDIR:-/tmp}/ae-kill.XXXXXX")
trap 'rm -rf "$work"' EXIT

cat > "$work/filter.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<AE_Lumetra_Sarnel Version="4.0">
  <FilterSettings Name="channel 1" TreatmentMethod="2" IncludeFilter="0" MPT="200" LOCK="1000" Forward="2000" Back="1000" />
  <WindowA><FltMinMax_A Parameter="Channel" MinVal="1" MaxVal="1" /></WindowA>
  <WinExpressions><Record Expession="A" /></WinExpressions>
</AE_Lumetra_Sarnel>
XML
"$lumetra" synth --format disp --hits "$hits" --seed 11 "$work/original.dta"
"$lumetra" filter "$work/filter.xml" "$work/original.dta" "$work/result.dta" --no-report > /dev/null
original=$(sha256sum < "$work/original.dta")
result=$(sha256sum < "$work/result.dta")

# How long a whole run takes, so that the kills fall anywhere in it.
cp "$work/original.dta" "$work/src.dta"
start=$(date +%s.%N)
"$lumetra" filter "$work/filter.xml" "$work/src.dta" --yes --no-report > /dev/null
span=$(awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN { print e - s }')
echo "one in-place run: ${span}s"

held_original=0; held_result=0; lost=0
for i in $(seq 1 "$runs"); do
    rm -f "$work/src.dta" "$work/src.BAK"
    cp "$work/original.dta" "$work/src.dta"
    delay=$(awk -v s="$span" -v r="$RANDOM" 'BEGIN { printf "%.3f", s * 1.1 * r / 32767 }')
    "$lumetra" filter "$work/filter.xml" "$work/src.dta" --yes --no-report > /dev/null &
    pid=$!
    sleep "$delay"
    kill -9 "$pid" 2> /dev/null || true
    wait "$pid" 2> /dev/null || true
    now=$( [ -f "$work/src.dta" ] && sha256sum < "$work/src.dta" || echo missing)
    left=$(find "$work" -name '.src.dta.*' | wc -l)
    if [ "$now" = "$original" ]; then state=original; held_original=$((held_original + 1))
    elif [ "$now" = "$result" ]; then state=result; held_result=$((held_result + 1))
    else state=LOST; lost=$((lost + 1)); fi
    echo "run $i: killed after ${delay}s: source holds the $state; temporary files left: $left"
done
echo "$runs runs: original $held_original, complete result $held_result, anything else $lost"
[ "$lost" -eq 0 ]

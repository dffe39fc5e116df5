#!/usr/bin/env bash
# Regenerates the demo data files in samples/ with lumetra synth:
#   scripts/make-samples.sh [path/to/lumetra]   (default: build/apps/lumetra/lumetra)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
lumetra=${1:-$root/build/apps/lumetra/lumetra}
if [ ! -x "$lumetra" ]; then
    echo "lumetra not found at $lumetra: build it first (scripts/build.sh build)" >&2
    exit 1
fi
out=$root/samples
"$lumetra" synth --format disp      --hits 4000 --channels 8  --seed 11 "$out/demo_disp.dta"
"$lumetra" synth --format spartan   --hits 4000 --channels 8  --seed 12 "$out/demo_spartan.dtt"
"$lumetra" synth --format aline-pci --hits 4000 --channels 12 --seed 13 "$out/demo_aline_pci.ald"
"$lumetra" synth --format aline-isa --hits 3000 --channels 6  --seed 14 "$out/demo_aline_isa.aln"

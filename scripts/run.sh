#!/usr/bin/env bash
# Installs, builds and runs the main job on the bundled demo files.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh
bash scripts/build.sh build
lumetra=build/apps/lumetra/lumetra
for f in samples/*.dta samples/*.dtt samples/*.aln samples/*.ALD; do
    [ -e "$f" ] || continue
    echo "== $f"
    "$lumetra" list "$f" | head -n 12
    echo
done
echo "== samples/demo_disp.dta"
"$lumetra" info samples/demo_disp.dta

#!/usr/bin/env bash
# Installs, builds and runs the main job on the bundled demo files.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh
bash scripts/build.sh build
lumetra=build/apps/lumetra/lumetra
listing=$(mktemp)
trap 'rm -f "$listing"' EXIT
for f in samples/demo_*; do
    case "$f" in *.xml|*.XML) continue ;; esac
    echo "== lumetra list $f (first lines)"
    "$lumetra" list "$f" > "$listing"
    head -n 8 "$listing"
    echo
done
echo "== lumetra info samples/demo_disp.dta"
"$lumetra" info samples/demo_disp.dta

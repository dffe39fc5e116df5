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
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    echo "== veltan samples/demo_disp.dta"
    exec build/apps/veltan/veltan samples/demo_disp.dta
fi
# No display: the demo pages as images instead of the window.
pages=build/demo-pages
mkdir -p "$pages"
for n in 1 2 3; do
    "$lumetra" render samples/demo_disp.dta --diagrams samples/demo_diagrams.xml --page "$n" \
        --size 1366x700 --png "$pages/demo_disp_page$n.png"
done
echo
echo "No display for the Veltan window; the demo pages are drawn into:"
for n in 1 2 3; do echo "    $root/$pages/demo_disp_page$n.png"; done

#!/usr/bin/env bash
# Runs the fuzz targets for RUNS inputs each, seeded with the demo files: fuzz/run.sh BUILD RUNS
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1
runs=${2:-20000}
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
# Seeds: the start of each demo file (whole files are too long for quick mutation).
for f in "$root"/samples/*; do
    [ -f "$f" ] || continue
    case "$f" in *.xml|*.XML|*.ini|*.md) continue ;; esac
    head -c 65536 "$f" > "$corpus/$(basename "$f")"
done
"$build/fuzz/fuzz_datafiles" -runs="$runs" -max_len=65536 -timeout=20 -rss_limit_mb=4096 \
    -print_final_stats=1 "$corpus" 2>&1 | tail -n 15

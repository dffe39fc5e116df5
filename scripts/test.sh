#!/usr/bin/env bash
# Installs, builds and runs every test: the full build, then the core tests under
# AddressSanitizer + UndefinedBehaviorSanitizer, then a short fuzzing run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

echo "== build"
bash scripts/build.sh build -DAE_WERROR=ON
echo "== tests"
ctest --test-dir build --output-on-failure -j"$jobs" --timeout 600

echo "== core tests with AddressSanitizer + UndefinedBehaviorSanitizer"
AE_BUILD_TYPE=Debug bash scripts/build.sh build-asan -DAE_WERROR=ON -DAE_WITH_QT=OFF -DAE_BENCH=OFF \
    -DAE_SANITIZE=address,undefined
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-asan --output-on-failure -j"$jobs" --timeout 900 -L core

if [ -f fuzz/CMakeLists.txt ]; then
    echo "== fuzzing (short run)"
    CXX=clang++ bash scripts/build.sh build-fuzz -DAE_WITH_QT=OFF -DAE_BENCH=OFF -DAE_FUZZ=ON
    bash fuzz/run.sh build-fuzz "${AE_FUZZ_RUNS:-20000}"
fi

#!/usr/bin/env bash
# Installs, builds and runs every test: the full build, then every test (core and windows) under
# AddressSanitizer + UndefinedBehaviorSanitizer, then a short fuzzing run. AE_JOBS=N sets the
# parallel jobs of every build and test step.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh
jobs=${AE_JOBS:-$(nproc)}
export AE_JOBS=$jobs  # scripts/build.sh
export QT_QPA_PLATFORM=offscreen
log=$(mktemp)
trap 'rm -f "$log"' EXIT

echo "== build"
bash scripts/build.sh build -DAE_WERROR=ON
echo "== tests"
ctest --test-dir build --output-on-failure -j"$jobs" --timeout 600 | tee -a "$log"

echo "== core and window tests with AddressSanitizer + UndefinedBehaviorSanitizer"
AE_BUILD_TYPE=Debug bash scripts/build.sh build-asan -DAE_WERROR=ON -DAE_BENCH=OFF -DAE_SANITIZE=address,undefined
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-asan --output-on-failure -j"$jobs" --timeout 900 | tee -a "$log"

echo "== fuzzing (short run)"
CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DAE_WITH_QT=OFF \
    -DAE_BENCH=OFF -DAE_FUZZ=ON > /dev/null
cmake --build build-fuzz -j"$jobs" --target fuzz  # every target and the seeds' lumetra
bash fuzz/run.sh build-fuzz "${AE_FUZZ_RUNS:-20000}"

# One closing line over both test runs.
awk '/tests passed, .* tests failed out of/ { total += $NF; failed += $4 }
     END { printf "tests: %d passed, %d failed\n", total - failed, failed }' "$log"

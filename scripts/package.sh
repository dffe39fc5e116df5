#!/usr/bin/env bash
# Builds the Debian package of the suite: build-pkg/ae-lumetra_VERSION-1_ARCH.deb.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh
AE_BUILD_TYPE=Release bash scripts/build.sh build-pkg -DAE_BENCH=OFF
(cd build-pkg && cpack -G DEB -B "$root/build-pkg" >/dev/null)
rm -rf build-pkg/_CPack_Packages
ls build-pkg/*.deb

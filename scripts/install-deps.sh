#!/usr/bin/env bash
# Installs every Debian package the suite needs to build, test and benchmark. Idempotent.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev libgl-dev zlib1g-dev
    libpugixml-dev libsimpleini-dev libcli11-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    clang libclang-rt-14-dev
    hyperfine time fonts-dejavu-core qt6-translations-l10n
    dpkg-dev file lintian desktop-file-utils shared-mime-info libxml2-utils man-db
    python3-dev python3-numpy python3-pybind11 pybind11-dev
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
# Refresh the package lists only when a package is not known to apt yet.
for p in "${missing[@]}"; do
    if ! apt-cache show "$p" >/dev/null 2>&1; then
        $SUDO apt-get update
        break
    fi
done
if ! $SUDO apt-get install -y --no-install-recommends "${missing[@]}"; then
    $SUDO apt-get update
    $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

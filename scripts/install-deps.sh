#!/usr/bin/env bash
# Installs what the build, the tests and the demo need, from Debian's
# packages. Safe to run again: it installs only what is missing.
set -euo pipefail

packages=(
    firebird3.0-server firebird3.0-utils libfbclient2 firebird-dev
    qt6-base-dev libxcb1-dev xvfb xauth
    cmake ninja-build g++ pkg-config googletest libgtest-dev
    clang libclang-rt-dev clang-format
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi
if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages: ${missing[*]}; run this script as root to install them." >&2
    exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y --no-install-recommends "${missing[@]}"

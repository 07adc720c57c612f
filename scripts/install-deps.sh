#!/usr/bin/env bash
# Installs what is missing from Debian's packages, by group:
#   programs  building and running brenka and brenka-cli, and the local server
#   package   making the Debian package (scripts/package.sh)
#   tests     the tests, the fuzzers and the package check
#   all       every group (what no argument means)
# Safe to run again: it installs only what is missing.
set -euo pipefail

declare -A groups=(
    [programs]="firebird3.0-server firebird3.0-utils libfbclient2 firebird-dev
                qt6-base-dev libxcb1-dev libxau-dev cmake ninja-build g++ pkg-config"
    [package]="dpkg-dev file"
    [tests]="googletest libgtest-dev xvfb xauth clang libclang-rt-dev lintian clang-format
             prometheus systemd acl bash-completion firebird3.0-examples unicode-data"
)

wanted=("$@")
[ ${#wanted[@]} -gt 0 ] || wanted=(all)
packages=()
for group in "${wanted[@]}"; do
    if [ "$group" = all ]; then
        # shellcheck disable=SC2206 # the lists are words
        packages+=(${groups[programs]} ${groups[package]} ${groups[tests]})
    elif [ -n "${groups[$group]:-}" ]; then
        # shellcheck disable=SC2206
        packages+=(${groups[$group]})
    else
        echo "Unknown group '$group': programs, package, tests or all." >&2
        exit 64
    fi
done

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

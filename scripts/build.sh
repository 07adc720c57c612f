#!/usr/bin/env bash
# Builds into build/ (or $BRENKA_BUILD).
#
#   scripts/build.sh [CMAKE-OPTION...]   everything: the programs, the tests,
#                                        the benchmark tools
#   scripts/build.sh --programs          brenka and brenka-cli only
#
# --programs configures only a build folder that has never been configured,
# and then without the tests and the benchmark; a folder configured before
# keeps its choices (Ninja configures again by itself when a CMakeLists
# changes), so that running it after the full build rebuilds nothing and
# configures nothing.
set -euo pipefail
. "$(dirname "$0")/common.sh"

configure() {
    cmake -S "$BRENKA_ROOT" -B "$BRENKA_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
}

if [ "${1:-}" = --programs ]; then
    if [ ! -f "$BRENKA_BUILD/build.ninja" ]; then
        configure -DBRENKA_BUILD_TESTS=OFF -DBRENKA_BUILD_BENCH=OFF
    fi
    cmake --build "$BRENKA_BUILD" -j "$(nproc)" --target brenka brenka-cli
else
    configure -DBRENKA_BUILD_TESTS=ON -DBRENKA_BUILD_BENCH=ON "$@"
    cmake --build "$BRENKA_BUILD" -j "$(nproc)"
fi

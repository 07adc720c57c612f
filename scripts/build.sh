#!/usr/bin/env bash
# Configures and builds the project into build/ (or $BRENKA_BUILD).
set -euo pipefail
. "$(dirname "$0")/common.sh"

cmake -S "$BRENKA_ROOT" -B "$BRENKA_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build "$BRENKA_BUILD" -j "$(nproc)"

#!/usr/bin/env bash
# Fails when a C++ file under src/, tests/, fuzz/ or bench/ differs from the
# project's .clang-format; `clang-format -i FILE` mends one.
set -euo pipefail
. "$(dirname "$0")/common.sh"

cd "$BRENKA_ROOT"
find src tests fuzz bench -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | xargs -0 clang-format --dry-run -Werror

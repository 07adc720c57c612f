#!/usr/bin/env bash
# The test command: installs what is missing, builds, starts the local
# server and runs every test. Exits non-zero when any test fails.
set -euo pipefail
here=$(dirname "$0")
. "$here/common.sh"

bash "$here/setup.sh"
brenka_load_credentials
ctest --test-dir "$BRENKA_BUILD" --output-on-failure -j 2 --timeout 600

#!/usr/bin/env bash
# The test command: installs what is missing, builds, starts the local
# server, checks the layout, runs every test, makes and checks the Debian
# package, runs the fuzzers briefly and the sanitizer build. Exits non-zero
# when any of them fails.
set -euo pipefail
here=$(dirname "$0")
. "$here/common.sh"

bash "$here/setup.sh"
bash "$here/check-format.sh"
brenka_load_credentials
ctest --test-dir "$BRENKA_BUILD" --output-on-failure -j "$BRENKA_TEST_JOBS" --timeout 600

# The package, made from the build above and checked.
bash "$here/package.sh"
bash "$here/check-package.sh"

# The parsers fuzzed for a short while, then the whole suite again under
# AddressSanitizer and UndefinedBehaviorSanitizer.
bash "$here/fuzz.sh" "${BRENKA_FUZZ_SECONDS:-20}"
bash "$here/test-sanitize.sh"

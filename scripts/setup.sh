#!/usr/bin/env bash
# Everything a fresh Debian machine needs before a run: the packages, the
# build and a running local server.
#
#   scripts/setup.sh             for the tests: every package, every target
#   scripts/setup.sh --programs  for the demo: what brenka and brenka-cli need
set -euo pipefail
here=$(dirname "$0")

if [ "${1:-}" = --programs ]; then
    bash "$here/install-deps.sh" programs
    bash "$here/build.sh" --programs
else
    bash "$here/install-deps.sh" all
    bash "$here/build.sh"
fi
bash "$here/start-firebird.sh"

#!/usr/bin/env bash
# Everything a fresh Debian machine needs before a run: the packages, the
# build and a running local server.
set -euo pipefail
here=$(dirname "$0")

bash "$here/install-deps.sh"
bash "$here/build.sh"
bash "$here/start-firebird.sh"

#!/usr/bin/env bash
# Stops the local Firebird server that start-firebird.sh started.
set -euo pipefail

pkill -x fbguard 2>/dev/null || true
pkill -x firebird 2>/dev/null || true
for _ in $(seq 1 50); do
    pgrep -x firebird >/dev/null || exit 0
    sleep 0.1
done
echo "The Firebird server did not stop." >&2
exit 1

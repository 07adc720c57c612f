#!/usr/bin/env bash
# Starts the local Firebird 3 server on 127.0.0.1:3050 under its guardian,
# as the firebird user, and waits until it answers. Leaves a running server
# alone.
set -euo pipefail

port_open() { (exec 3<>/dev/tcp/127.0.0.1/3050) 2>/dev/null; }

if port_open; then
    exit 0
fi
if [ ! -x /usr/sbin/fbguard ]; then
    echo "Firebird is not installed: run scripts/install-deps.sh first." >&2
    exit 1
fi
if ! pgrep -x fbguard >/dev/null; then
    # A lock left by an earlier guardian of another user blocks the new one.
    install -d -o firebird -g firebird -m 0770 /run/firebird3.0
    rm -f /run/firebird3.0/fb_guard
    runuser -u firebird -- /usr/sbin/fbguard -daemon -forever
fi
# Starting takes several seconds; after a stop it can take longer.
for _ in $(seq 1 300); do
    if port_open; then
        exit 0
    fi
    sleep 0.1
done
echo "The Firebird server did not start listening on 127.0.0.1:3050 within 30 s; see /var/log/firebird/firebird3.0.log" >&2
exit 1

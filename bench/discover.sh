#!/usr/bin/env bash
# What --discover costs a scan of a database whose keys are fed by triggers:
# the seven fixed tables and N listed tables of R rows, each listed table
# with a before-insert trigger that sets its key from its generator (the
# pair SYNCTABLEID names too) and a before-update trigger (2N triggers).
# Side by side in one run, report-only scans without and with --discover:
#   - the round trips of each, through the latency relay with no delay,
#     which counts them per connection;
#   - the time of each over the relay holding each chunk DELAY_MS each way
#     (a round trip of 2 x DELAY_MS), RUNS times, alternating; the medians
#     and their ratio.
#
#   bash bench/discover.sh           (N=300, R=10, RUNS=9, DELAY_MS=5)
set -euo pipefail
. "$(dirname "$0")/lib.sh"

N=${N:-300}
R=${R:-10}
RUNS=${RUNS:-9}
DELAY_MS=${DELAY_MS:-5}

bench_start
db=$(bench_trigger_db "$N" "$R")

work=$(mktemp -d /tmp/brenka-discover-XXXXXX)
trap 'bench_relay_stop; rm -rf "$work"' EXIT
log=$work/relay.log

# scan [--discover]: one report-only scan through the relay.
scan() { "$BENCH_CLI" --format tsv "$@" "\\\\127.0.0.1/$BENCH_RELAY_PORT\\$db" >/dev/null || [ $? -eq 1 ]; }

# exchanges [--discover]: the round trips of one scan.
exchanges() {
    local before
    before=$(wc -l <"$log")
    scan "$@"
    bench_relay_wait "$log" $((before + 1))
    sleep 0.2
    tail -n +$((before + 1)) "$log" | sed 's/^exchanges=\([0-9]*\).*/\1/' | awk '{ s += $1 } END { print s }'
}

bench_relay_start 0 "$log"
plain_rt=$(exchanges)
discover_rt=$(exchanges --discover)
bench_relay_stop

bench_relay_start "$DELAY_MS" "$log"
scan # warm the server's cache
plain_ms=()
discover_ms=()
for _ in $(seq 1 "$RUNS"); do
    t0=$(now_ms)
    scan
    plain_ms+=($(($(now_ms) - t0)))
    t0=$(now_ms)
    scan --discover
    discover_ms+=($(($(now_ms) - t0)))
done
bench_relay_stop

a=$(printf '%s\n' "${plain_ms[@]}" | median)
b=$(printf '%s\n' "${discover_ms[@]}" | median)
triggers=$(echo "select count(*) from rdb\$triggers where coalesce(rdb\$system_flag, 0) = 0;" |
    isql-fb -q "localhost:$db" | awk 'NF == 1 && $1 ~ /^[0-9]+$/ { print $1 }')
printf 'Scan with and without --discover (%s, %s cores): %d tables, %s triggers, R=%d\n' \
    "$(date -u +%Y-%m-%d)" "$(nproc)" $((N + 7)) "$triggers" "$R"
printf '  round trips:            without %5d   with %5d   more %d\n' "$plain_rt" "$discover_rt" \
    $((discover_rt - plain_rt))
printf '  over %2d ms round trips:  without %5s ms   with %5s ms   ratio %s (medians of %d)\n' \
    $((2 * DELAY_MS)) "$a" "$b" "$(awk -v x="$b" -v y="$a" 'BEGIN { printf "%.3f", x / y }')" "$RUNS"

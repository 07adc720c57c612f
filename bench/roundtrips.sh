#!/usr/bin/env bash
# Counts the round trips (exchanges: the client speaks, the server answers)
# of one report-only scan, through the latency relay with no delay, which
# counts them per connection:
#   - the attach alone (attach and detach as brenka-cli makes them), and
#     isql-fb connecting and quitting, for comparison;
#   - a scan of the seven fixed tables only (SYNCTABLEID empty);
#   - scans of N1 and N2 listed tables (plus the seven fixed ones);
# then the cost of one table (the slope between the two sizes), the rest of
# each scan after the attach, and the bound for it: 4 + one per 127 tables
# (the transaction's start, the catalog statement's prepare, its run with
# the fetch of its rows, the commit, and one read per 127 tables, the most
# one statement takes: kTablesPerRead in src/scan/CheckStatements.h).
#
#   bash bench/roundtrips.sh            (N1=100, N2=200, R=10 rows a table)
set -euo pipefail
. "$(dirname "$0")/lib.sh"

N1=${N1:-100}
N2=${N2:-200}
R=${R:-10}
attach_only=$BRENKA_BUILD/bench/attach_only
[ -x "$attach_only" ] || { echo "Build first: cmake --build build --target attach_only" >&2; exit 1; }

bench_start
db0=$(bench_db 0 "$R")
db1=$(bench_db "$N1" "$R")
db2=$(bench_db "$N2" "$R")

work=$(mktemp -d /tmp/brenka-rt-XXXXXX)
trap 'bench_relay_stop; rm -rf "$work"' EXIT
log=$work/relay.log
bench_relay_start 0 "$log"
: >"$log"
server="127.0.0.1/$BENCH_RELAY_PORT"

# exchanges COMMAND...: runs the command through the relay and prints the
# exchanges of its connections, summed.
exchanges() {
    local before
    before=$(wc -l <"$log")
    "$@" >/dev/null || [ $? -eq 1 ]
    # Every command here makes exactly one connection through the relay.
    bench_relay_wait "$log" $((before + 1))
    sleep 0.2
    tail -n +$((before + 1)) "$log" | sed 's/^exchanges=\([0-9]*\).*/\1/' | awk '{ s += $1 } END { print s }'
}
scan() { exchanges "$BENCH_CLI" --format tsv "\\\\$server\\$1"; }

attach=$(exchanges "$attach_only" "$server" "$db0")
isql_attach=$(echo "QUIT;" | exchanges isql-fb -q "$server:$db0")
s0=$(scan "$db0")
s1=$(scan "$db1")
s2=$(scan "$db2")
t1=$((N1 + 7))
t2=$((N2 + 7))

printf 'Round trips of a report-only scan (%s, %s)\n' "$(date -u +%Y-%m-%d)" "$(basename "$BENCH_CLI")"
printf '  attach + detach alone:        %5d\n' "$attach"
printf '  isql-fb connect + quit:       %5d\n' "$isql_attach"
awk -v a="$attach" -v s0="$s0" -v s1="$s1" -v s2="$s2" -v t1="$t1" -v t2="$t2" 'BEGIN {
    row("  scan of %4d tables:          %5d   after the attach %5d   bound 4 + ceil(N/127) = %2d\n", 7, s0)
    row("  scan of %4d tables:          %5d   after the attach %5d   bound 4 + ceil(N/127) = %2d\n", t1, s1)
    row("  scan of %4d tables:          %5d   after the attach %5d   bound 4 + ceil(N/127) = %2d\n", t2, s2)
    printf "  per table (slope %d to %d):   %7.2f\n", t1, t2, (s2 - s1) / (t2 - t1)
}
# One read per 127 tables, rounded up: 1 to 127 tables take one, 128 to 254 two.
function row(format, tables, total) { printf format, tables, total, total - a, 4 + int((tables + 126) / 127) }'

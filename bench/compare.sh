#!/usr/bin/env bash
# Compares, side by side in one run, ways of checking the same database:
#   (a) brenka-cli scanning without adjusting;
#   (b) the plain course in isql-fb: the catalog query, then per table
#       SELECT MAX(key), SELECT GEN_ID(generator, 0), COMMIT;
#   (c) the bounded floor: isql-fb connecting and running one EXECUTE BLOCK
#       that reads, for every table on the server, the highest key above the
#       generator (through the key's index) and then the generator, and
#       returns the lagging tables' rows;
#   (d) only with BEFORE=PROGRAM: another brenka-cli (say, the build before a
#       change) scanning as (a) does, so that two builds meet on equal terms.
# The database holds the seven fixed tables, N listed tables of R rows and a
# few big listed tables (built once and kept in the cache, see lib.sh). Each
# way runs RUNS times, the ways alternating, first against the local server,
# then through a latency relay holding each chunk DELAY_MS each way (a round
# trip of 2 x DELAY_MS). Printed: medians, a/b, a/c (and with (d): d/c and
# a/d), the same ratios taken pair by pair (a/c~: the median of each run's
# a/c), the peak memory of (a), the exchanges (round trips) each way made
# through the relay, and the pages each way made the server read and fetch
# (one extra run each, local, with the server's cache cold).
#
#   bash bench/compare.sh
#   N=300 BIG="2000000 3000000" RUNS=5 DELAY_MS=5 bash bench/compare.sh
#   PLAIN=0 BEFORE=/tmp/brenka-cli-before RUNS=9 bash bench/compare.sh
#
# Settings: N (200), R (100), BIG (row counts of the big tables,
# "1000000 2000000 3000000"; empty for none), RUNS (5), RELAY_RUNS (RUNS), DELAY_MS (5),
# LOCAL=0 or RELAY=0 to leave one setting out, PLAIN=0 to leave (b) out (it
# takes about 25 s a run through the relay), BEFORE (none), PROBE=0 to have
# brenka-cli reach the local server in the network form (\\127.0.0.1\PATH),
# which skips the probe for a local server that a bare path makes.
set -euo pipefail
. "$(dirname "$0")/lib.sh"

N=${N:-200}
R=${R:-100}
BIG=${BIG-1000000 2000000 3000000}
RUNS=${RUNS:-5}
RELAY_RUNS=${RELAY_RUNS:-$RUNS}
DELAY_MS=${DELAY_MS:-5}
LOCAL=${LOCAL:-1}
RELAY=${RELAY:-1}
PLAIN=${PLAIN:-1}
BEFORE=${BEFORE:-}
PROBE=${PROBE:-1}

ways=(a)
[ "$PLAIN" = 1 ] && ways+=(b)
ways+=(c)
if [ -n "$BEFORE" ]; then
    [ -x "$BEFORE" ] || { echo "BEFORE=$BEFORE is no program" >&2; exit 1; }
    ways+=(d)
fi
has_way() { [[ " ${ways[*]} " == *" $1 "* ]]; }

bench_start
# shellcheck disable=SC2086 # BIG is a list of numbers
db=$(bench_db "$N" "$R" $BIG)

work=$(mktemp -d /tmp/brenka-compare-XXXXXX)
chmod 0777 "$work"
trap 'bench_relay_stop; rm -rf "$work"' EXIT

bench_tables "$db" >"$work/tables"
tables=$(wc -l <"$work/tables")
bench_course_sql "$work/tables" >"$work/course.sql"
bench_floor_sql >"$work/floor.sql"

# run_way WAY CLI_LOCATION ISQL_LOCATION: one run of a way; its output goes
# to $work/out.WAY and the peak memory to $work/rss.
run_way() {
    case $1 in
        a) /usr/bin/time -f %M -o "$work/rss" "$BENCH_CLI" --format tsv "$2" >"$work/out.a" || [ $? -eq 1 ] ;;
        b) /usr/bin/time -f %M -o "$work/rss" isql-fb -q -bail -i "$work/course.sql" "$3" >"$work/out.b" ;;
        c) /usr/bin/time -f %M -o "$work/rss" isql-fb -q -bail -i "$work/floor.sql" "$3" >"$work/out.c" ;;
        d) /usr/bin/time -f %M -o "$work/rss" "$BEFORE" --format tsv "$2" >"$work/out.d" || [ $? -eq 1 ] ;;
    esac
}

# The lagging tables that (a), (c) and (d) report must be the same.
check_same_rows() {
    local a c way
    c=$(awk 'NF == 3 && $1 != "T" && $1 !~ /^=/ { print $1 }' "$work/out.c" | sort | tr '\n' ' ')
    for way in a d; do
        has_way "$way" || continue
        a=$(cut -f1 "$work/out.$way" | sort | tr '\n' ' ')
        if [ "$a" != "$c" ]; then
            echo "brenka-cli ($way) and the floor list different tables:" >&2
            echo "  brenka-cli: $a" >&2
            echo "  floor:      $c" >&2
            exit 1
        fi
    done
}

words_median() { tr ' ' '\n' <<<"$1" | awk NF | median; }
ratio() { awk -v x="$1" -v y="$2" 'BEGIN { printf "%6.2f", x / y }'; }
# pair_ratio TIMES_X TIMES_Y: the median of x/y over the runs, each x with
# the y of its own run. The two ran within a second of each other, so a
# load that comes and goes moves both: steadier than the medians' ratio on
# a busy machine.
pair_ratio() {
    paste -d' ' <(tr ' ' '\n' <<<"$1" | awk NF) <(tr ' ' '\n' <<<"$2" | awk NF) |
        awk '{ print $1 / $2 }' | median | awk '{ printf "%6.2f", $1 }'
}

# The ways in the order of run RUN: each run starts with another, and every
# other run goes the other way round, so that no way always follows the same
# one (the plain course leaves the server busy for a while).
ways_of_run() {
    local n=${#ways[@]} i
    for ((i = 0; i < n; ++i)); do
        if (($1 / n % 2)); then
            echo "${ways[$((($1 - i + n) % n))]}"
        else
            echo "${ways[$((($1 + i) % n))]}"
        fi
    done
}

# measure LABEL RUNS CLI_LOCATION ISQL_LOCATION [RELAY_LOG]
measure() {
    local label=$1 runs=$2 cli_location=$3 isql_location=$4 log=${5:-}
    local -A times=() exchanges=() ms=()
    local rss=() run way t0 seen=0 line
    for run in $(seq 1 "$runs"); do
        for way in $(ways_of_run "$run"); do
            t0=$(now_ms)
            run_way "$way" "$cli_location" "$isql_location"
            times[$way]+="$(($(now_ms) - t0)) "
            [ "$way" = a ] && rss+=("$(cat "$work/rss")")
            if [ -n "$log" ]; then
                seen=$((seen + 1))
                bench_relay_wait "$log" "$seen"
                exchanges[$way]+="$(tail -1 "$log" | sed 's/^exchanges=\([0-9]*\).*/\1/') "
            fi
        done
        [ "$run" -gt 1 ] || check_same_rows
    done
    printf -v line '%-14s' "$label"
    for way in "${ways[@]}"; do
        ms[$way]=$(words_median "${times[$way]}")
        printf -v line '%s %9s' "$line" "${ms[$way]}"
    done
    has_way b && line+=" $(ratio "${ms[a]}" "${ms[b]}")"
    line+=" $(ratio "${ms[a]}" "${ms[c]}")"
    has_way d && line+=" $(ratio "${ms[d]}" "${ms[c]}") $(ratio "${ms[a]}" "${ms[d]}")"
    line+=" $(pair_ratio "${times[a]}" "${times[c]}")"
    has_way d && line+=" $(pair_ratio "${times[d]}" "${times[c]}") $(pair_ratio "${times[a]}" "${times[d]}")"
    printf -v line '%s %8s KB' "$line" "$(printf '%s\n' "${rss[@]}" | sort -n | tail -1)"
    for way in "${ways[@]}"; do
        printf -v line '%s %6s' "$line" "$([ -n "$log" ] && words_median "${exchanges[$way]}" || echo -)"
    done
    echo "$line"
}

big_rows=$(echo "$BIG" | awk '{ for (i = 1; i <= NF; ++i) s += $i; print s + 0 }')
printf 'Comparison: %d tables (%d listed of %d rows, big: %s = %s rows), %s\n' \
    "$tables" "$N" "$R" "${BIG:-none}" "$big_rows" "$(basename "$db")"
printf '%s runs local, %s through the relay; %s cores; load %s; %s\n' "$RUNS" "$RELAY_RUNS" "$(nproc)" \
    "$(cut -d' ' -f1-3 /proc/loadavg)" "$(date -u '+%Y-%m-%d %H:%M UTC')"
[ -z "$BEFORE" ] || echo "d: $BEFORE"
printf -v header '%-14s' setting
for way in "${ways[@]}"; do printf -v header '%s %9s' "$header" "$way (ms)"; done
has_way b && printf -v header '%s %6s' "$header" a/b
printf -v header '%s %6s' "$header" a/c
has_way d && printf -v header '%s %6s %6s' "$header" d/c a/d
printf -v header '%s %6s' "$header" "a/c~"
has_way d && printf -v header '%s %6s %6s' "$header" "d/c~" "a/d~"
printf -v header '%s %11s' "$header" "a max RSS"
for way in "${ways[@]}"; do printf -v header '%s %6s' "$header" "rt $way"; done
echo "$header"

if [ "$LOCAL" = 1 ]; then
    if [ "$PROBE" = 1 ]; then
        measure local "$RUNS" "$db" "localhost:$db"
    else
        measure "local, no probe" "$RUNS" "\\\\127.0.0.1\\$db" "localhost:$db"
    fi
fi
if [ "$RELAY" = 1 ]; then
    bench_relay_start "$DELAY_MS" "$work/relay.log"
    : >"$work/relay.log"
    measure "relay $((2 * DELAY_MS)) ms" "$RELAY_RUNS" "\\\\127.0.0.1/$BENCH_RELAY_PORT\\$db" \
        "127.0.0.1/$BENCH_RELAY_PORT:$db" "$work/relay.log"
    bench_relay_stop
fi

if [ "$LOCAL" = 1 ]; then
    # Pages read with the server's cache cold (the file system's may be warm).
    line="pages read/fetched (local, server cache cold):"
    for way in "${ways[@]}"; do
        case $way in
            a) stats=$("$BENCH_PAGE_READS" "$db" "$BENCH_CLI" --format tsv "$db" | tail -1 || true) ;;
            b) stats=$("$BENCH_PAGE_READS" "$db" isql-fb -q -bail -i "$work/course.sql" "localhost:$db" | tail -1) ;;
            c) stats=$("$BENCH_PAGE_READS" "$db" isql-fb -q -bail -i "$work/floor.sql" "localhost:$db" | tail -1) ;;
            d) stats=$("$BENCH_PAGE_READS" "$db" "$BEFORE" --format tsv "$db" | tail -1 || true) ;;
        esac
        line+=" $way $(echo "$stats" | sed 's/reads=\([0-9-]*\) fetches=\([0-9-]*\)/\1\/\2/')"
    done
    echo "$line"
fi

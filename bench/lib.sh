# Shared parts of the benchmark scripts; sourced, not run.
# shellcheck shell=bash

. "$(dirname "${BASH_SOURCE[0]}")/../scripts/common.sh"

BENCH_DIR=$BRENKA_ROOT/bench
BENCH_CLI=$BRENKA_BUILD/src/cli/brenka-cli
BENCH_MAKER=$BRENKA_BUILD/bench/make_bench_db
BENCH_RELAY=$BRENKA_BUILD/bench/latency_relay
BENCH_PAGE_READS=$BRENKA_BUILD/bench/page_reads
# Generated databases are kept here between runs: building millions of rows
# takes a while. Remove the folder to start afresh.
BENCH_CACHE=${BENCH_CACHE:-/tmp/brenka-bench-cache}

# The fixed tables every database has, as TABLE:KEY:GENERATOR, in the order
# brenka-cli checks them (src/scan/FixedTables.h).
BENCH_FIXED_TABLES=(
    JEDTL:JEDETAILNO:JEDTLNO_GENERATOR
    SYNCCHANGELOG:SYNCCHANGELOGNO:SYNCCHANGELOGNO_GEN
    SYNCDBGUID:SYNCDBGUIDNO:SYNCDBGUIDNO_GEN
    SYNCDELETELOG:SYNCDELETELOGNO:SYNCDELETELOGNO_GEN
    SYNCEXPHISTORY:SYNCEXPHISTORYNO:SYNCEXPHISTORYNO_GEN
    SYNCIMPHISTORY:SYNCIMPHISTORYNO:SYNCIMPHISTORYNO_GEN
    SYNCUNRESOLVEDLOG:SYNCUNRESOLVEDLOGNO:SYNCUNRESOLVEDLOGNO_GEN
)

# The listed tables with their key columns and generators: the table list's
# own query, whose rows brenka-cli reads within its one catalog statement.
BENCH_CATALOG_QUERY="select I1.rdb\$relation_name TABLENAME, S1.rdb\$field_name FIELDNAME, st.GENERATORNAME
from rdb\$indices I1 join SYNCTABLEID st on cast(I1.rdb\$relation_name as varchar(93) character set none)=st.tablename
left join rdb\$relation_constraints C on I1.rdb\$index_name=C.rdb\$index_name
left join rdb\$index_segments S1 on I1.rdb\$index_name=S1.rdb\$index_name
where st.ENABLED='Y' and st.GENERATORNAME<>'' and st.GENERATORNAME IS NOT NULL and
C.rdb\$constraint_type='PRIMARY KEY' order by 1, 2"

bench_start() {
    command -v /usr/bin/time >/dev/null || { [ "$(id -u)" -eq 0 ] && apt-get install -y time >/dev/null; }
    bash "$BRENKA_ROOT/scripts/start-firebird.sh"
    brenka_load_credentials
    local tool
    for tool in "$BENCH_CLI" "$BENCH_MAKER" "$BENCH_RELAY" "$BENCH_PAGE_READS"; do
        [ -x "$tool" ] || {
            echo "Build first: cmake --build build --target brenka-cli make_bench_db latency_relay page_reads" >&2
            exit 1
        }
    done
    mkdir -p "$BENCH_CACHE"
    chmod 0777 "$BENCH_CACHE"
}

now_ms() { echo $(($(date +%s%N) / 1000000)); }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# bench_db N R [BIG_ROWS...]: prints the path of a database of the fixed
# tables, N listed tables of R rows and big listed tables of the given row
# counts, building it first unless a finished one of the same shape (and the
# same version of make_bench_db's source) is in the cache.
bench_db() {
    local n=$1 r=$2
    shift 2
    local version big
    version=$(sha1sum "$BENCH_DIR/make_bench_db.cpp" | cut -c1-8)
    big=$(IFS=-; echo "${*:-none}")
    local db="$BENCH_CACHE/kelda-n$n-r$r-big$big-$version.fdb"
    (
        flock 9
        if [ ! -e "$db" ]; then
            local part="$db.part" t0
            rm -f "$part"
            t0=$(now_ms)
            "$BENCH_MAKER" "$part" "$n" "$r"
            if [ $# -gt 0 ]; then
                # Without forced writes while filling: several times faster.
                gfix -write async "localhost:$part"
                "$BENCH_MAKER" --big "$part" "$@"
                gfix -write sync "localhost:$part"
            fi
            mv "$part" "$db"
            echo "built $db in $(($(now_ms) - t0)) ms" >&2
        fi
    ) 9>"$BENCH_CACHE/.lock"
    echo "$db"
}

# bench_trigger_db N R: prints the path of a database of the fixed tables and
# N listed tables of R rows, each listed table with two triggers (before
# insert: its key from its generator; before update: another column), built
# first unless it is in the cache.
bench_trigger_db() {
    local n=$1 r=$2 version
    version=$(sha1sum "$BENCH_DIR/make_bench_db.cpp" | cut -c1-8)
    local db="$BENCH_CACHE/kelda-n$n-r$r-triggers-$version.fdb"
    (
        flock 9
        if [ ! -e "$db" ]; then
            local part="$db.part" t0
            rm -f "$part"
            t0=$(now_ms)
            "$BENCH_MAKER" "$part" "$n" "$r"
            "$BENCH_MAKER" --triggers "$part" "$n"
            mv "$part" "$db"
            echo "built $db in $(($(now_ms) - t0)) ms" >&2
        fi
    ) 9>"$BENCH_CACHE/.lock"
    echo "$db"
}

# bench_tables DATABASE: the tables a scan checks, one TABLE:KEY:GENERATOR a
# line: the fixed ones, then the listed ones in the catalog's order.
bench_tables() {
    printf '%s\n' "${BENCH_FIXED_TABLES[@]}"
    isql-fb -q "localhost:$1" <<SQL | awk 'NF == 3 && $1 != "TABLENAME" && $1 !~ /^=/ { print $1 ":" $2 ":" $3 }'
$BENCH_CATALOG_QUERY;
SQL
}

# bench_course_sql TABLES_FILE: the statements of the plain course as an isql
# script: the catalog query, then per table MAX, GEN_ID and COMMIT.
bench_course_sql() {
    echo "$BENCH_CATALOG_QUERY;"
    echo "COMMIT;"
    local table field gen
    while IFS=: read -r table field gen; do
        # shellcheck disable=SC2016 # rdb$database is SQL, not a variable
        printf 'SELECT MAX(%s) FROM %s;\nSELECT GEN_ID(%s, 0) FROM rdb$database;\nCOMMIT;\n' "$field" "$table" "$gen"
    done <"$1"
}

# bench_floor_sql: the bounded floor as an isql script: one request on the
# server reads the catalog and, per table, the highest key above the
# generator (through the key's index) and then the generator, returning the
# lagging tables' rows.
bench_floor_sql() {
    local fixed="" entry table field gen
    for entry in "${BENCH_FIXED_TABLES[@]}"; do
        IFS=: read -r table field gen <<<"$entry"
        fixed+="    SELECT '$table', '$field', '$gen' FROM rdb\$database UNION ALL
"
    done
    cat <<SQL
SET TERM ^;
EXECUTE BLOCK RETURNS (T VARCHAR(31), MX INTEGER, G INTEGER) AS
DECLARE F VARCHAR(31);
DECLARE GN VARCHAR(31);
BEGIN
  FOR SELECT TRIM(TABLENAME), TRIM(FIELDNAME), TRIM(GENERATORNAME) FROM (
$fixed    SELECT * FROM (
$BENCH_CATALOG_QUERY
  )) AS L (TABLENAME, FIELDNAME, GENERATORNAME) INTO :T, :F, :GN DO
  BEGIN
    EXECUTE STATEMENT 'SELECT MAX(' || F || ') FROM ' || T || ' WHERE ' || F || ' > GEN_ID(' || GN || ', 0)' INTO :MX;
    EXECUTE STATEMENT 'SELECT GEN_ID(' || GN || ', 0) FROM rdb\$database' INTO :G;
    IF (MX > G) THEN SUSPEND;
  END
END^
SET TERM ;^
SQL
}

# bench_relay_start DELAY_MS LOG: starts a latency relay in front of the
# local server; sets BENCH_RELAY_PID and BENCH_RELAY_PORT.
bench_relay_start() {
    local out
    out=$(mktemp /tmp/brenka-relay-XXXXXX)
    "$BENCH_RELAY" --delay "$1" --log "$2" >"$out" &
    BENCH_RELAY_PID=$!
    for _ in $(seq 1 50); do
        BENCH_RELAY_PORT=$(head -1 "$out")
        [ -n "$BENCH_RELAY_PORT" ] && break
        sleep 0.1
    done
    rm -f "$out"
    [ -n "$BENCH_RELAY_PORT" ] || { echo "The latency relay did not start" >&2; exit 1; }
}

bench_relay_stop() {
    if [ -n "${BENCH_RELAY_PID:-}" ]; then
        kill "$BENCH_RELAY_PID" 2>/dev/null || true
        wait "$BENCH_RELAY_PID" 2>/dev/null || true
        BENCH_RELAY_PID=
    fi
}

# bench_relay_wait LOG LINES: waits until the relay has logged that many
# finished connections (the client may exit before the relay sees the close).
bench_relay_wait() {
    for _ in $(seq 1 100); do
        [ "$(wc -l <"$1")" -ge "$2" ] && return 0
        sleep 0.05
    done
    echo "The latency relay did not see the connection end" >&2
    return 1
}

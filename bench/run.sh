#!/usr/bin/env bash
# The scan benchmark. For each N it builds a database of the seven fixed
# tables plus N listed tables of R rows (every third generator lagging), then
# alternates, RUNS times each:
#   (a) brenka-cli scanning without adjusting,
#   (b) isql-fb running the same statements from a script
#       (the catalog query, then per table MAX, GEN_ID, COMMIT),
#   (c) the server's floor: one EXECUTE BLOCK doing the same reads for all
#       tables in one request,
# and prints the medians, a/b, a/c and the peak memory of (a).
#
#   bash bench/run.sh [N...]        (default: 100 1000 5000; R=100, RUNS=7)
set -euo pipefail
. "$(dirname "$0")/lib.sh"

R=${R:-100}
RUNS=${RUNS:-7}
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(100 1000 5000)

command -v /usr/bin/time >/dev/null || { [ "$(id -u)" -eq 0 ] && apt-get install -y time >/dev/null; }
bash "$BRENKA_ROOT/scripts/start-firebird.sh"
brenka_load_credentials
cli="$BRENKA_BUILD/src/cli/brenka-cli"
maker="$BRENKA_BUILD/bench/make_bench_db"
[ -x "$cli" ] && [ -x "$maker" ] || { echo "Build first: bash scripts/build.sh" >&2; exit 1; }

work=$(mktemp -d /tmp/brenka-bench-XXXXXX)
chmod 0777 "$work"
trap 'rm -rf "$work"' EXIT

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

catalog_query=$BENCH_CATALOG_QUERY

printf '%s\n' "Scan benchmark, R=$R, $RUNS runs each, $(nproc) cores, $(date -u +%Y-%m-%d)"
printf '%6s %10s %10s %10s %7s %7s %10s\n' N "a (ms)" "b (ms)" "c (ms)" a/b a/c "a max RSS"
for n in "${sizes[@]}"; do
    db="$work/bench-$n.fdb"
    "$maker" "$db" "$n" "$R"

    # (b): the statements of a scan, as an isql script.
    {
        echo "$catalog_query;"
        echo "COMMIT;"
        for t in JEDTL:JEDETAILNO:JEDTLNO_GENERATOR SYNCCHANGELOG:SYNCCHANGELOGNO:SYNCCHANGELOGNO_GEN \
                 SYNCDBGUID:SYNCDBGUIDNO:SYNCDBGUIDNO_GEN SYNCDELETELOG:SYNCDELETELOGNO:SYNCDELETELOGNO_GEN \
                 SYNCEXPHISTORY:SYNCEXPHISTORYNO:SYNCEXPHISTORYNO_GEN SYNCIMPHISTORY:SYNCIMPHISTORYNO:SYNCIMPHISTORYNO_GEN \
                 SYNCUNRESOLVEDLOG:SYNCUNRESOLVEDLOGNO:SYNCUNRESOLVEDLOGNO_GEN; do
            IFS=: read -r table field gen <<<"$t"
            printf 'SELECT MAX(%s) FROM %s;\nSELECT GEN_ID(%s, 0) FROM rdb$database;\nCOMMIT;\n' "$field" "$table" "$gen"
        done
        for i in $(seq 1 "$n"); do
            printf 'SELECT MAX(BT%dNO) FROM BT%d;\nSELECT GEN_ID(BT%d_GEN, 0) FROM rdb$database;\nCOMMIT;\n' "$i" "$i" "$i"
        done
    } > "$work/scan.sql"

    # (c): every read in one request on the server.
    cat > "$work/floor.sql" <<SQL
SET TERM ^;
EXECUTE BLOCK RETURNS (T VARCHAR(31), MX INTEGER, G INTEGER) AS
DECLARE F VARCHAR(31);
DECLARE GN VARCHAR(31);
BEGIN
  FOR SELECT TRIM(TABLENAME), TRIM(FIELDNAME), TRIM(GENERATORNAME) FROM (
$catalog_query
  ) INTO :T, :F, :GN DO
  BEGIN
    EXECUTE STATEMENT 'SELECT MAX(' || F || ') FROM ' || T INTO :MX;
    EXECUTE STATEMENT 'SELECT GEN_ID(' || GN || ', 0) FROM rdb\$database' INTO :G;
    IF (G < MX) THEN SUSPEND;
  END
END^
SET TERM ;^
SQL

    a=() b=() c=() rss=()
    for _ in $(seq 1 "$RUNS"); do
        t0=$(now_ms)
        /usr/bin/time -f %M -o "$work/rss" "$cli" --format tsv "$db" >/dev/null || [ $? -eq 1 ]
        t1=$(now_ms); a+=($((t1 - t0))); rss+=("$(cat "$work/rss")")
        isql-fb -q -i "$work/scan.sql" "localhost:$db" >/dev/null
        t2=$(now_ms); b+=($((t2 - t1)))
        isql-fb -q -i "$work/floor.sql" "localhost:$db" >/dev/null
        t3=$(now_ms); c+=($((t3 - t2)))
    done
    ma=$(printf '%s\n' "${a[@]}" | median)
    mb=$(printf '%s\n' "${b[@]}" | median)
    mc=$(printf '%s\n' "${c[@]}" | median)
    mr=$(printf '%s\n' "${rss[@]}" | sort -n | tail -1)
    awk -v n="$n" -v a="$ma" -v b="$mb" -v c="$mc" -v r="$mr" \
        'BEGIN { printf "%6d %10s %10s %10s %7.2f %7.2f %8s KB\n", n, a, b, c, a / b, a / c, r }' 
done

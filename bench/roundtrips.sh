#!/usr/bin/env bash
# Counts the round trips to the server that one scan makes per table: the
# client's reads from its server socket, for databases of 100 and 200 listed
# tables; the difference over 100 is the cost of one table.
#
#   bash bench/roundtrips.sh
set -euo pipefail
. "$(dirname "$0")/../scripts/common.sh"

command -v strace >/dev/null || { [ "$(id -u)" -eq 0 ] && apt-get install -y strace >/dev/null; }
bash "$BRENKA_ROOT/scripts/start-firebird.sh"
brenka_load_credentials
cli="$BRENKA_BUILD/src/cli/brenka-cli"
maker="$BRENKA_BUILD/bench/make_bench_db"

work=$(mktemp -d /tmp/brenka-rt-XXXXXX)
chmod 0777 "$work"
trap 'rm -rf "$work"' EXIT

reads() { # database -> number of reads from the network
    strace -f -c -e trace=recvfrom -o "$work/counts" "$cli" --format tsv "$1" >/dev/null || [ $? -eq 1 ]
    awk '$NF == "recvfrom" { print $4 }' "$work/counts"
}

"$maker" "$work/a.fdb" 100 10
"$maker" "$work/b.fdb" 200 10
a=$(reads "$work/a.fdb")
b=$(reads "$work/b.fdb")
awk -v a="$a" -v b="$b" 'BEGIN { printf "round trips: %d for 107 tables, %d for 207; %.2f per table\n", a, b, (b - a) / 100 }'

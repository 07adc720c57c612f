#!/usr/bin/env bash
# The demo: sets up this machine for the two programs (their packages, their
# build, the local server), creates a small KELDA database on the local
# server and scans it with brenka-cli. The tests' packages and targets are
# left to scripts/test.sh. Run it again at will: it builds only what changed
# and starts from a fresh demo database each time.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

bash "$here/setup.sh" --programs
. "$here/common.sh"
brenka_load_credentials

demo_dir=${BRENKA_DEMO_DIR:-/var/tmp/brenka-demo}
demo_db=$demo_dir/kelda-demo.fdb
cli=$BRENKA_BUILD/src/cli/brenka-cli

# The server, which runs as its own user, creates and owns the file.
mkdir -p "$demo_dir"
chmod 0777 "$demo_dir"
if [ -e "$demo_db" ]; then
    echo "DROP DATABASE;" | isql-fb -q -b "localhost:$demo_db" >/dev/null 2>&1 || rm -f "$demo_db"
fi
{
    printf "SET SQL DIALECT 1;\nCREATE DATABASE 'localhost:%s';\n" "${demo_db//\'/\'\'}"
    cat "$here/demo-database.sql"
} | isql-fb -q -b
echo "Created the demo database $demo_db"
echo

echo "\$ brenka-cli $demo_db"
status=0
"$cli" "$demo_db" || status=$?
echo
case $status in
    0) echo "No generator lags behind its table." ;;
    1) echo "The generators above lag behind their tables' highest keys." ;;
    *) echo "The scan failed (exit status $status)." >&2; exit "$status" ;;
esac

cat <<EOT

To set the lagging generators to their tables' highest keys, with the
credentials of the local server in the environment:

    set -a; . /etc/firebird/3.0/SYSDBA.password; set +a
    $cli --adjust $demo_db

Other formats for scripts: --format tsv, --format json. Exit status:
0 nothing lagging, 1 lagging generators listed, 2 the run failed.

To open the window on the same database (on a desktop, or under xvfb-run):

    $BRENKA_BUILD/src/gui/brenka

then type $demo_db as "DB Path", the user name SYSDBA and the
password from /etc/firebird/3.0/SYSDBA.password, and press "Run Scan".
EOT

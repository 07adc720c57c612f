#!/usr/bin/env bash
# Checks the hourly check's systemd units with systemd-analyze verify, as
# they would run with the given brenka-cli and man pages, and the shell's
# completion of brenka-cli's options.
#
#   scripts/check-units.sh UNIT_FOLDER BRENKA_CLI MAN_PAGE COMPLETION
#
# UNIT_FOLDER holds brenka-check.service and .timer; their ExecStart names
# /usr/bin/brenka-cli, which is taken from BRENKA_CLI here, and the man page
# brenka-cli(1), which is MAN_PAGE (brenka-cli.1 or brenka-cli.1.gz).
set -euo pipefail
units=$1 cli=$2 page=$3 completion=$4
failures=0
fail() {
    echo "FAILED: $*" >&2
    failures=$((failures + 1))
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
man=$scratch/man
mkdir -p "$man/man1"
cp "$page" "$man/man1/"
for unit in brenka-check.service brenka-check.timer; do
    [ -f "$units/$unit" ] || fail "no $units/$unit"
    sed "s|/usr/bin/brenka-cli|$cli|g" "$units/$unit" >"$scratch/$unit"
done
if ! command -v systemd-analyze >/dev/null; then
    fail "systemd-analyze is missing: run scripts/install-deps.sh tests"
elif ! output=$(MANPATH=$man systemd-analyze verify "$scratch/brenka-check.service" \
    "$scratch/brenka-check.timer" 2>&1) || [ -n "$output" ]; then
    fail "systemd-analyze verify: $output"
else
    echo "systemd-analyze verify: both units pass"
fi

# What the service needs of its settings is in the unit, never a password.
service=$units/brenka-check.service
grep -qx 'EnvironmentFile=/etc/brenka/credentials' "$service" || fail "the credentials are not the EnvironmentFile"
grep -q -- '--databases-from /etc/brenka/databases' "$service" || fail "the databases are not /etc/brenka/databases"
grep -q -- '--output /var/lib/prometheus/node-exporter/' "$service" || fail "the metrics miss the collector's folder"
grep -qi 'password' <(grep '^Exec' "$service") && fail "a password on the command line"
grep -q '^\[Install\]' "$service" && fail "the service is enabled on its own; the timer is"

# The completion, as bash offers it.
complete_words() {
    bash -c '. /usr/share/bash-completion/bash_completion; . "$1"; shift
        COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
        _brenka_cli brenka-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
        printf "%s\n" "${COMPREPLY[@]}" | sort' _ "$completion" "$@"
}
if [ ! -f /usr/share/bash-completion/bash_completion ]; then
    fail "bash-completion is missing: run scripts/install-deps.sh tests"
else
    [ "$(complete_words brenka-cli --format '')" = "$(printf '%s\n' json openmetrics sql table tsv)" ] ||
        fail "--format completes to '$(complete_words brenka-cli --format '')'"
    [ "$(complete_words brenka-cli --format o)" = openmetrics ] || fail "--format o does not complete"
    [ "$(complete_words brenka-cli --da)" = --databases-from ] || fail "--da does not complete"
    [ "$(complete_words brenka-cli --o)" = --output ] || fail "--o does not complete"
    [ "$(complete_words brenka-cli --pa)" = --password-file ] || fail "--pa does not complete"
    echo "completion: formats and options offered"
fi

[ "$failures" -eq 0 ] || exit 1

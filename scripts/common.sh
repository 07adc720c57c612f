# Shared settings for the project's scripts; sourced, not run.
# shellcheck shell=bash

BRENKA_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BRENKA_BUILD=${BRENKA_BUILD:-$BRENKA_ROOT/build}
FIREBIRD_PASSWORD_FILE=/etc/firebird/3.0/SYSDBA.password
# Tests at once in a ctest run: most of them wait on the server, a child or
# a time-out rather than use a core, and each works in a database and a
# folder of its own (the one that restarts the server runs alone).
BRENKA_TEST_JOBS=${BRENKA_TEST_JOBS:-$(($(nproc) * 4))}

# Exports ISC_USER and ISC_PASSWORD from the password file that Debian's
# package writes, unless the caller already set them.
brenka_load_credentials() {
    if [ -n "${ISC_USER:-}" ] && [ -n "${ISC_PASSWORD:-}" ]; then
        export ISC_USER ISC_PASSWORD
        return 0
    fi
    if [ ! -r "$FIREBIRD_PASSWORD_FILE" ]; then
        echo "Cannot read $FIREBIRD_PASSWORD_FILE: set ISC_USER and ISC_PASSWORD for the local server." >&2
        return 1
    fi
    local key value
    while IFS='=' read -r key value; do
        value=${value%\"}; value=${value#\"}
        case "$key" in
            ISC_USER) [ -n "${ISC_USER:-}" ] || ISC_USER=$value ;;
            ISC_PASSWORD) [ -n "${ISC_PASSWORD:-}" ] || ISC_PASSWORD=$value ;;
        esac
    done < "$FIREBIRD_PASSWORD_FILE"
    export ISC_USER ISC_PASSWORD
}

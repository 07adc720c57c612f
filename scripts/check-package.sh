#!/usr/bin/env bash
# Checks the Debian package that scripts/package.sh made (or the one given):
# its control fields, that it holds every file of packaging/contents.txt and
# nothing else but man pages, that each program unpacked from it into a
# scratch root runs, and that lintian finds no error in it.
#
#   scripts/check-package.sh [PACKAGE.deb]
set -euo pipefail
here=$(dirname "$0")
. "$here/common.sh"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BRENKA_BUILD/CMakeCache.txt" 2>/dev/null || true)
deb=${1:-$BRENKA_BUILD/brenka_${version}_$(dpkg --print-architecture).deb}
if [ ! -f "$deb" ]; then
    echo "No package at $deb: make it with scripts/package.sh." >&2
    exit 1
fi
failures=0
fail() {
    echo "FAILED: $*" >&2
    failures=$((failures + 1))
}

echo "== $deb"

# The control fields. The package's version is the changelog's newest.
field() { dpkg-deb --field "$deb" "$1"; }
pkg_version=$(field Version)
changelog_version=$(sed -n '1s/^brenka (\([^)]*\)).*/\1/p' "$BRENKA_ROOT/packaging/changelog")
[ "$(field Package)" = brenka ] || fail "Package is '$(field Package)', not brenka"
[ "$(field Version)" = "$changelog_version" ] ||
    fail "Version $(field Version) is not the changelog's newest, $changelog_version (packaging/changelog)"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture is '$(field Architecture)'"
[ "$(basename "$deb")" = "brenka_$(field Version)_$(field Architecture).deb" ] ||
    fail "the file name is not brenka_<version>_<arch>.deb"
grep -Eq '(^|, )libfbclient2( |,|$)' <<<"$(field Depends)" || fail "Depends lacks libfbclient2: $(field Depends)"
grep -Eq '(^|, )firebird3.0-server( |,|$)' <<<"$(field Suggests)" || fail "Suggests lacks firebird3.0-server"
echo "Depends: $(field Depends)"
echo "Suggests: $(field Suggests)"

# The files: every one listed, and nothing else but man pages.
declare -A held=() listed=()
while read -r file; do
    held[$file]=1
done < <(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }')
while read -r file; do
    listed[$file]=1
done < <(grep -v -e '^#' -e '^$' "$BRENKA_ROOT/packaging/contents.txt")
for file in "${!listed[@]}"; do
    [ -n "${held[$file]:-}" ] || fail "the package lacks $file"
done
man_pages=()
for file in "${!held[@]}"; do
    if [[ $file == usr/share/man/* ]]; then
        man_pages+=("$file")
    elif [ -z "${listed[$file]:-}" ]; then
        fail "the package holds $file, which packaging/contents.txt does not list"
    fi
done
echo "Files: ${#held[@]}, of them man pages: ${#man_pages[@]}"
[ ${#man_pages[@]} -eq 0 ] || printf '  %s\n' "${man_pages[@]}" | sort

# Each program, unpacked as dpkg would install it, runs. The window answers
# --version without a display; it is started offscreen too, and must still
# be running (waiting for its user) when timeout ends it.
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg -x "$deb" "$root"
# expect_output PATTERN COMMAND...: the command succeeds and prints one line
# that the extended regular expression matches whole.
expect_output() {
    local pattern=$1 actual
    shift
    if actual=$("$@" 2>&1); then
        grep -Eqx "$pattern" <<<"$actual" || fail "$* printed '$actual'"
    else
        fail "$* failed: $actual"
    fi
}
expect_output "brenka-cli ${pkg_version//./\\.}" "$root/usr/bin/brenka-cli" --version
expect_output "brenka [0-9]+(\\.[0-9]+)+" env QT_QPA_PLATFORM=offscreen "$root/usr/bin/brenka" --version
status=0
QT_QPA_PLATFORM=offscreen timeout 5 "$root/usr/bin/brenka" >"$root/window.log" 2>&1 || status=$?
[ "$status" -eq 124 ] || fail "the window stopped by itself (status $status): $(cat "$root/window.log")"
echo "Unpacked programs: brenka-cli --version, brenka --version, the window offscreen: checked"

# The hourly check's units, as they run the unpacked brenka-cli, and the
# completion the package holds.
bash "$here/check-units.sh" "$root/usr/lib/systemd/system" "$root/usr/bin/brenka-cli" \
    "$root/usr/share/man/man1/brenka-cli.1.gz" "$root/usr/share/bash-completion/completions/brenka-cli" ||
    fail "the hourly check's units or the completion"

# lintian, from Debian's packages; an error (E:) fails the check. Its
# warnings and notes are shown for the reader.
if ! command -v lintian >/dev/null; then
    fail "lintian is missing: run scripts/install-deps.sh tests"
else
    # Exit status 2: errors found (--fail-on error); 1: lintian itself failed.
    lintian_status=0
    lintian_output=$(lintian --fail-on error "$deb" 2>&1) || lintian_status=$?
    echo "lintian:"
    sed 's/^/  /' <<<"$lintian_output"
    if [ "$lintian_status" -eq 1 ]; then
        fail "lintian could not check the package"
    elif [ "$lintian_status" -ne 0 ] || grep -q '^E:' <<<"$lintian_output"; then
        fail "lintian reports errors"
    fi
fi

if [ "$failures" -ne 0 ]; then
    echo "The package check failed ($failures)." >&2
    exit 1
fi
echo "The package check passed."

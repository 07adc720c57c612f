#!/usr/bin/env bash
# Checks the two Debian packages that scripts/package.sh made (or the ones
# given): their control fields, that each holds every file of its
# packaging/contents-<package>.txt and nothing else but man pages, that
# brenka-cli needs neither Qt nor X, that each program unpacked into a
# scratch root runs, that lintian finds no error; then installs and removes
# each package on this machine (as root) and reads the links the
# maintainer scripts leave in /etc/systemd/system: after a remove the timer
# is masked, installing again takes the masks away, after a purge nothing of
# it is left; and under a real systemd (scripts/check-systemd-cycle.sh),
# after remove and install the enabled timer starts its service.
#
#   scripts/check-package.sh [BRENKA-CLI.deb BRENKA.deb]
#
# BRENKA_PACKAGE_INSTALL=0 skips the install and remove (for a machine where
# the packages must not be installed).
set -euo pipefail
here=$(dirname "$0")
. "$here/common.sh"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BRENKA_BUILD/CMakeCache.txt" 2>/dev/null || true)
arch=$(dpkg --print-architecture)
cli_deb=${1:-$BRENKA_BUILD/brenka-cli_${version}_${arch}.deb}
window_deb=${2:-$BRENKA_BUILD/brenka_${version}_${arch}.deb}
for deb in "$cli_deb" "$window_deb"; do
    if [ ! -f "$deb" ]; then
        echo "No package at $deb: make it with scripts/package.sh." >&2
        exit 1
    fi
done
failures=0
fail() {
    echo "FAILED: $*" >&2
    failures=$((failures + 1))
}
changelog_version=$(sed -n '1s/^brenka (\([^)]*\)).*/\1/p' "$BRENKA_ROOT/packaging/changelog")
root=$(mktemp -d)
# Set once this check has installed a package here: whatever happens, it
# then leaves the machine as it found it.
installing=0
cleanup() {
    if [ "$installing" = 1 ]; then
        dpkg -P brenka-cli brenka >/dev/null 2>&1 || true
        rm -f /etc/systemd/system/timers.target.wants/brenka-check.timer \
            /etc/systemd/system/brenka-check.timer /etc/systemd/system/brenka-check.service
        find /var/lib/systemd/deb-systemd-helper-enabled /var/lib/systemd/deb-systemd-helper-masked \
            -name '*brenka-check*' -delete 2>/dev/null || true
    fi
    rm -rf "$root"
}
trap cleanup EXIT

# check_package PACKAGE DEB: the control fields, the files, lintian; the
# package unpacked into $root/PACKAGE.
check_package() {
    local package=$1 deb=$2
    echo "== $deb"
    field() { dpkg-deb --field "$deb" "$1"; }
    [ "$(field Package)" = "$package" ] || fail "Package is '$(field Package)', not $package"
    [ "$(field Version)" = "$changelog_version" ] ||
        fail "$package: Version $(field Version) is not the changelog's newest, $changelog_version (packaging/changelog)"
    [ "$(field Architecture)" = "$arch" ] || fail "$package: Architecture is '$(field Architecture)'"
    [ "$(basename "$deb")" = "${package}_$(field Version)_$(field Architecture).deb" ] ||
        fail "the file name is not ${package}_<version>_<arch>.deb"
    grep -Eq '(^|, )libfbclient2( |,|$)' <<<"$(field Depends)" || fail "$package: Depends lacks libfbclient2: $(field Depends)"
    grep -Eq '(^|, )firebird3.0-server( |,|$)' <<<"$(field Suggests)" || fail "$package: Suggests lacks firebird3.0-server"
    echo "Depends: $(field Depends)"
    echo "Recommends: $(field Recommends 2>/dev/null || true)"
    echo "Suggests: $(field Suggests)"

    # The files: every one listed, and nothing else but man pages.
    local -A held=() listed=()
    local file
    while read -r file; do
        held[$file]=1
    done < <(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }')
    while read -r file; do
        listed[$file]=1
    done < <(grep -v -e '^#' -e '^$' "$BRENKA_ROOT/packaging/contents-$package.txt")
    for file in "${!listed[@]}"; do
        [ -n "${held[$file]:-}" ] || fail "$package lacks $file"
    done
    local man_pages=()
    for file in "${!held[@]}"; do
        if [[ $file == usr/share/man/* ]]; then
            man_pages+=("$file")
        elif [ -z "${listed[$file]:-}" ]; then
            fail "$package holds $file, which packaging/contents-$package.txt does not list"
        fi
    done
    echo "Files: ${#held[@]}, of them man pages: ${#man_pages[@]}"
    [ ${#man_pages[@]} -eq 0 ] || printf '  %s\n' "${man_pages[@]}" | sort

    mkdir -p "$root/$package"
    dpkg -x "$deb" "$root/$package"

    # lintian, from Debian's packages; an error (E:) fails the check. Its
    # warnings and notes are shown for the reader.
    if ! command -v lintian >/dev/null; then
        fail "lintian is missing: run scripts/install-deps.sh tests"
    else
        # Exit status 2: errors found (--fail-on error); 1: lintian itself failed.
        local lintian_status=0 lintian_output
        lintian_output=$(lintian --fail-on error "$deb" 2>&1) || lintian_status=$?
        echo "lintian:"
        sed 's/^/  /' <<<"$lintian_output"
        if [ "$lintian_status" -eq 1 ]; then
            fail "lintian could not check $package"
        elif [ "$lintian_status" -ne 0 ] || grep -q '^E:' <<<"$lintian_output"; then
            fail "lintian reports errors in $package"
        fi
    fi
}

check_package brenka-cli "$cli_deb"
check_package brenka "$window_deb"

# brenka-cli is for monitoring hosts: no Qt and no X, neither in its
# dependencies nor in what the program links; its units' setfacl comes with
# it.
cli_depends=$(dpkg-deb --field "$cli_deb" Depends)
if grep -Eiq '(^|, )(libqt|libx|libxcb|libxau)' <<<"$cli_depends"; then
    fail "brenka-cli depends on Qt or X: $cli_depends"
fi
grep -Eq '(^|, )acl( |,|$)' <<<"$cli_depends" || fail "brenka-cli's Depends lacks acl (setfacl): $cli_depends"
cli_needed=$(objdump -p "$root/brenka-cli/usr/bin/brenka-cli" | awk '$1 == "NEEDED" { print $2 }')
if grep -Eiq '^lib(Qt|X11|xcb|Xau)' <<<"$cli_needed"; then
    fail "brenka-cli links Qt or X: $(tr '\n' ' ' <<<"$cli_needed")"
fi
echo "brenka-cli links: $(tr '\n' ' ' <<<"$cli_needed")"
grep -Eq '(^|, )libqt6widgets6' <<<"$(dpkg-deb --field "$window_deb" Depends)" ||
    fail "brenka's Depends lacks Qt 6 Widgets"

# Each program, unpacked as dpkg would install it, runs. The window answers
# --version without a display; it is started offscreen too, and must still
# be running (waiting for its user) when timeout ends it.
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
expect_output "brenka-cli ${changelog_version//./\\.}" "$root/brenka-cli/usr/bin/brenka-cli" --version
expect_output "brenka [0-9]+(\\.[0-9]+)+" env QT_QPA_PLATFORM=offscreen "$root/brenka/usr/bin/brenka" --version
status=0
QT_QPA_PLATFORM=offscreen timeout 5 "$root/brenka/usr/bin/brenka" >"$root/window.log" 2>&1 || status=$?
[ "$status" -eq 124 ] || fail "the window stopped by itself (status $status): $(cat "$root/window.log")"
echo "Unpacked programs: brenka-cli --version, brenka --version, the window offscreen: checked"

# The hourly check's units, as they run the unpacked brenka-cli, and the
# completion the package holds.
cli_root=$root/brenka-cli
bash "$here/check-units.sh" "$cli_root/usr/lib/systemd/system" "$cli_root/usr/bin/brenka-cli" \
    "$cli_root/usr/share/man/man1/brenka-cli.1.gz" "$cli_root/usr/share/bash-completion/completions/brenka-cli" ||
    fail "the hourly check's units or the completion"

# Install and remove. What systemd would enable or start shows only as links
# in /etc/systemd/system (there need be no running systemd to read them).
units=/etc/systemd/system
# The links under units naming the hourly check, each as "LINK -> TARGET".
unit_links() {
    find "$units" -name 'brenka-check.*' -printf '%P -> %l\n' 2>/dev/null | sort
}
# What deb-systemd-helper keeps of the units.
helper_state() {
    find /var/lib/systemd/deb-systemd-helper-enabled /var/lib/systemd/deb-systemd-helper-masked \
        -name '*brenka-check*' 2>/dev/null | sort
}
install_remove() {
    if [ "$(id -u)" -ne 0 ]; then
        fail "installing the packages needs root (BRENKA_PACKAGE_INSTALL=0 skips it)"
        return
    fi
    local installed
    installed=$(dpkg-query -W -f '${Package} ${Status}\n' brenka brenka-cli 2>/dev/null | grep -c ' installed$' || true)
    if [ "$installed" -ne 0 ] || [ -n "$(unit_links)" ]; then
        fail "brenka or brenka-cli is installed here already, or links of its units are left: not touched"
        return
    fi

    installing=1
    dpkg -i "$cli_deb" >/dev/null || { fail "dpkg -i brenka-cli"; return; }
    [ -z "$(unit_links)" ] || fail "installing brenka-cli enabled something: $(unit_links)"
    # The administrator turns the hourly check on, as systemctl enable does.
    mkdir -p "$units/timers.target.wants"
    ln -s /usr/lib/systemd/system/brenka-check.timer "$units/timers.target.wants/brenka-check.timer"
    # An upgrade in place keeps it on.
    dpkg -i "$cli_deb" >/dev/null || fail "dpkg -i brenka-cli again"
    [ "$(unit_links)" = "timers.target.wants/brenka-check.timer -> /usr/lib/systemd/system/brenka-check.timer" ] ||
        fail "reinstalling changed what is enabled: $(unit_links)"

    dpkg -r brenka-cli >/dev/null || fail "dpkg -r brenka-cli"
    local after_remove
    after_remove=$(unit_links)
    echo "After remove: ${after_remove//$'\n'/; }"
    # Masked: systemd starts neither, whatever links name them.
    grep -qx 'brenka-check.timer -> /dev/null' <<<"$after_remove" || fail "after remove, the timer is not masked"
    grep -qx 'brenka-check.service -> /dev/null' <<<"$after_remove" || fail "after remove, the service is not masked"
    [ ! -e /usr/lib/systemd/system/brenka-check.timer ] || fail "after remove, the timer's unit is still there"

    # Installed again: both masks go, the timer is enabled as before.
    dpkg -i "$cli_deb" >/dev/null || fail "dpkg -i brenka-cli after remove"
    [ "$(unit_links)" = "timers.target.wants/brenka-check.timer -> /usr/lib/systemd/system/brenka-check.timer" ] ||
        fail "installing after a remove left: $(unit_links)"
    dpkg -r brenka-cli >/dev/null || fail "dpkg -r brenka-cli, the second time"

    dpkg -P brenka-cli >/dev/null || fail "dpkg -P brenka-cli"
    [ -z "$(unit_links)" ] || fail "after purge, links are left: $(unit_links)"
    [ -z "$(helper_state)" ] || fail "after purge, deb-systemd-helper's records are left: $(helper_state)"

    # A fresh install after a purge enables nothing either.
    dpkg -i "$cli_deb" >/dev/null || fail "dpkg -i brenka-cli after purge"
    [ -z "$(unit_links)" ] || fail "installing after a purge enabled something: $(unit_links)"
    dpkg -P brenka-cli >/dev/null || fail "dpkg -P brenka-cli, the second time"

    # The same cycle under a real systemd, which runs the units.
    bash "$here/check-systemd-cycle.sh" "$cli_deb" || fail "the remove and install cycle under systemd"

    dpkg -i "$window_deb" >/dev/null || { fail "dpkg -i brenka"; return; }
    [ -x /usr/bin/brenka ] || fail "brenka installed no /usr/bin/brenka"
    dpkg -P brenka >/dev/null || fail "dpkg -P brenka"
    [ ! -e /usr/bin/brenka ] && [ ! -e /usr/share/doc/brenka ] || fail "purging brenka left its files"
    [ -z "$(unit_links)" ] || fail "links are left: $(unit_links)"
    echo "Install, upgrade, remove and purge of each package: checked"
}
if [ "${BRENKA_PACKAGE_INSTALL:-1}" != 0 ]; then
    install_remove
fi

if [ "$failures" -ne 0 ]; then
    echo "The package check failed ($failures)." >&2
    exit 1
fi
echo "The packages' check passed."

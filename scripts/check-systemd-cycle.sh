#!/usr/bin/env bash
# Under a real systemd: brenka-cli installed, its timer enabled, the package
# removed and installed again; the timer must still be enabled and, when it
# elapses, start its service (a mask left by the remove would make systemd
# refuse it: "Unit brenka-check.service is masked.").
#
#   scripts/check-systemd-cycle.sh BRENKA-CLI.deb
#
# Needs root, and brenka-cli not installed. systemd runs as PID 1 of
# namespaces of its own (processes, mounts, network, IPC, host name) with
# /run, /tmp and /var/tmp of its own, started on a target of this check's
# that wants nothing; every boot target and the temporary-file cleaners are
# masked in its /run, so that it starts no unit of the machine's. It is
# ended with SIGKILL only: SIGTERM would make it execute itself again and go
# on to boot. The package itself is installed into this machine's files, as
# the rest of check-package.sh does, and purged at the end.
set -euo pipefail

if [ "$(id -u)" -ne 0 ]; then
    echo "check-systemd-cycle.sh needs root." >&2
    exit 1
fi
for program in unshare nsenter /lib/systemd/systemd systemctl; do
    command -v "$program" >/dev/null || { echo "$program is missing." >&2; exit 1; }
done
if dpkg-query -W -f '${Status}\n' brenka-cli 2>/dev/null | grep -q ' installed$'; then
    echo "brenka-cli is installed here already: not touched." >&2
    exit 1
fi

work=$(mktemp -d)
# systemd's namespace has /tmp, /var/tmp and /run of its own, so the
# package is copied where it sees the machine's files.
debs=$(mktemp -d /var/lib/brenka-systemd-cycle.XXXXXX)
deb=$debs/$(basename "$1")
cp "$1" "$deb"
unshare_pid=
manager=
cleanup() {
    if [ -n "$manager" ]; then
        kill -KILL "$manager" 2>/dev/null || true
    fi
    if [ -n "$unshare_pid" ]; then
        wait "$unshare_pid" 2>/dev/null || true
    fi
    dpkg -P brenka-cli >/dev/null 2>&1 || true
    rm -f /etc/systemd/system/timers.target.wants/brenka-check.timer \
        /etc/systemd/system/brenka-check.timer /etc/systemd/system/brenka-check.service
    find /var/lib/systemd/deb-systemd-helper-enabled /var/lib/systemd/deb-systemd-helper-masked \
        -name '*brenka-check*' -delete 2>/dev/null || true
    rm -rf "$work" "$debs"
}
trap cleanup EXIT

cat >"$work/boot.sh" <<'BOOT'
#!/bin/sh
set -e
for folder in /run /tmp /var/tmp; do
    mount -t tmpfs -o mode=1777 tmpfs "$folder"
done
chmod 0755 /run
mkdir -p /run/lock /run/systemd/system /run/systemd/system.control
cat >/run/systemd/system/brenka-package-check.target <<'TARGET'
[Unit]
Description=The package check's own target, which wants nothing
DefaultDependencies=no
TARGET
# Units here come before /etc's and /lib's (system.control is read first).
# Every service and timer needs sysinit.target: here it wants nothing, and
# each unit that the machine's sysinit.target would pull in is masked.
printf '[Unit]\nDescription=System Initialization, empty here\nDefaultDependencies=no\n' \
    >/run/systemd/system.control/sysinit.target
for wanted in /lib/systemd/system/sysinit.target.wants/* /lib/systemd/system/sysinit.target.requires/* \
    /etc/systemd/system/sysinit.target.wants/* /etc/systemd/system/sysinit.target.requires/*; do
    [ -e "$wanted" ] || [ -L "$wanted" ] || continue
    ln -sf /dev/null "/run/systemd/system.control/${wanted##*/}"
done
for unit in default.target basic.target multi-user.target graphical.target rescue.target \
    emergency.target local-fs.target remote-fs.target timers.target sockets.target paths.target \
    network.target network-online.target getty.target systemd-tmpfiles-setup.service \
    systemd-tmpfiles-setup-dev.service systemd-tmpfiles-clean.service systemd-tmpfiles-clean.timer; do
    ln -sf /dev/null "/run/systemd/system.control/$unit"
done
exec env -i container=brenka-package-check PATH=/usr/sbin:/usr/bin:/sbin:/bin \
    /lib/systemd/systemd --system --unit=brenka-package-check.target --log-target=null
BOOT
chmod +x "$work/boot.sh"

# Its own words when it is killed at the end are of no use.
unshare --pid --fork --kill-child=SIGKILL --mount --propagation private --net --ipc --uts \
    "$work/boot.sh" 2>"$work/unshare.log" &
unshare_pid=$!
for _ in $(seq 1 100); do
    manager=$(pgrep -P "$unshare_pid" -x systemd || true)
    [ -n "$manager" ] && break
    sleep 0.1
done
[ -n "$manager" ] || { echo "systemd did not start." >&2; exit 1; }
inside() { timeout 60 nsenter -t "$manager" -m -p -n -i -u "$@"; }
state=
for _ in $(seq 1 100); do
    state=$(inside systemctl is-system-running 2>/dev/null || true)
    [ "$state" = running ] || [ "$state" = degraded ] && break
    sleep 0.1
done
echo "systemd in namespaces of its own: $state"

failures=0
fail() {
    echo "FAILED: $*" >&2
    failures=$((failures + 1))
}
inside dpkg -i "$deb" >/dev/null || fail "dpkg -i brenka-cli"
inside systemctl enable brenka-check.timer >/dev/null 2>&1 || fail "systemctl enable brenka-check.timer"
inside dpkg -r brenka-cli >/dev/null || fail "dpkg -r brenka-cli"
inside dpkg -i "$deb" >/dev/null || fail "dpkg -i brenka-cli after the remove"

enabled=$(inside systemctl is-enabled brenka-check.timer 2>&1 || true)
[ "$enabled" = enabled ] || fail "after remove and install, the timer is '$enabled', not enabled"
service_load=$(inside systemctl show -p LoadState --value brenka-check.service)
[ "$service_load" = loaded ] || fail "after remove and install, the service is $service_load"

# The timer elapses a second after it starts (as timers.target would start
# it at boot), and starts its service: systemd then checks the service's
# start conditions, whatever they find (here no /etc/brenka/databases).
inside sh -c 'mkdir -p /run/systemd/system/brenka-check.timer.d &&
    printf "[Timer]\nOnActiveSec=1s\nAccuracySec=1ms\nRandomizedDelaySec=0\n" \
        >/run/systemd/system/brenka-check.timer.d/soon.conf &&
    systemctl daemon-reload && systemctl start brenka-check.timer' || fail "starting the timer"
started=0
for _ in $(seq 1 100); do
    condition=$(inside systemctl show -p ConditionTimestampMonotonic --value brenka-check.service)
    inactive_exit=$(inside systemctl show -p InactiveExitTimestampMonotonic --value brenka-check.service)
    if [ "${condition:-0}" != 0 ] || [ "${inactive_exit:-0}" != 0 ]; then
        started=1
        break
    fi
    sleep 0.1
done
triggered=$(inside systemctl show -p LastTriggerUSecMonotonic --value brenka-check.timer)
[ "${triggered:-0}" != 0 ] || fail "the timer did not elapse"
if [ "$started" = 1 ]; then
    echo "After remove and install, the enabled timer started brenka-check.service" \
        "($(inside systemctl show -p ConditionResult,Result brenka-check.service | tr '\n' ' '))"
else
    fail "the enabled timer did not start brenka-check.service: $(inside systemctl status brenka-check.service 2>&1 |
        head -n 5 | tr '\n' ' ')"
fi

[ "$failures" -eq 0 ] || exit 1
echo "The remove and install cycle under systemd: checked"

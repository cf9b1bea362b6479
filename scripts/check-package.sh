#!/usr/bin/env bash
# Checks a built Debian package without installing it: unpacks it into a temporary folder, checks the
# files, their permissions and the control data, the backup units (systemd-analyze verify and security:
# not root, exposure below 5), runs the maintainer scripts on a folder standing for the machine (with
# the commands that change accounts and services written down), validates the desktop entry and the
# AppStream metainfo, then starts the unpacked program through its /usr/bin/lumvard wrapper (which finds the
# program beside itself) offscreen on a fresh program directory (made with the unpacked lumvard-config
# init) and waits until it reaches the login window.
#
#   bash scripts/check-package.sh PACKAGE.deb
set -euo pipefail
deb=${1:?usage: check-package.sh PACKAGE.deb}
tmp=$(mktemp -d /tmp/lumvard-pkg.XXXXXX)
trap 'rm -rf -- "$tmp"' EXIT
root="$tmp/root"
failures=0
passes=0
fail() { echo "check-package: FAILED: $*" >&2; failures=$((failures + 1)); }
pass() { echo "check-package: ok: $*"; passes=$((passes + 1)); }

dpkg-deb -x "$deb" "$root"
dpkg-deb -e "$deb" "$tmp/control"

# Files and their modes.
expect_mode() { # path mode
  local f="$root/$1"
  if [ ! -e "$f" ]; then fail "$1 is missing"; return; fi
  local m; m=$(stat -c %a "$f")
  [ "$m" = "$2" ] && pass "$1 ($m)" || fail "$1 has mode $m, expected $2"
}
expect_mode usr/bin/lumvard 755
expect_mode usr/lib/lumvard/lumvard 755
expect_mode usr/bin/lumvard-config 755
expect_mode usr/bin/lumvard-mkdb 755
expect_mode usr/bin/lumvard-backup 755
backup_units="lumvard-backup.service lumvard-backup.timer lumvard-backup.socket lumvard-backup@.service"
for u in $backup_units; do expect_mode "usr/lib/systemd/system/$u" 644; done
# The units as systemd reads them (the services pointed at the unpacked tool, which must exist).
units="$tmp/units"
mkdir -p "$units"
for u in $backup_units; do
  sed "s|/usr/bin/lumvard-backup|$root/usr/bin/lumvard-backup|" "$root/usr/lib/systemd/system/$u" >"$units/$u"
done
if out=$(cd "$units" && systemd-analyze verify ./lumvard-backup.service ./lumvard-backup.timer ./lumvard-backup.socket 2>&1) \
   && [ -z "$out" ]; then
  pass "the backup timer, socket and services verify"
else
  fail "systemd-analyze verify: $out"
fi
# Neither backup service runs as root or with root's rights, and systemd rates both as well hardened
# (exposure below 5 of 10, --threshold counts in tenths).
for u in lumvard-backup.service lumvard-backup@.service; do
  grep -q '^User=lumvard-backup$' "$units/$u" && ! grep -q '^User=root' "$units/$u" \
    && pass "$u runs as lumvard-backup" || fail "$u does not run as the user lumvard-backup"
  for setting in ProtectSystem=strict NoNewPrivileges=yes PrivateTmp=yes 'ReadWritePaths=/var/lib/lumvard' 'CapabilityBoundingSet='; do
    grep -qx "$setting" "$units/$u" && pass "$u: $setting" || fail "$u lacks $setting"
  done
  if out=$(cd "$units" && systemd-analyze security --offline=yes --threshold=49 "./$u" 2>&1); then
    pass "$u: $(printf '%s\n' "$out" | grep -o 'Overall exposure level.*' | head -n1)"
  else
    fail "$u: systemd-analyze security rates it 5 or worse: $(printf '%s\n' "$out" | tail -n1)"
  fi
done
grep -q '^SocketGroup=lumvard$' "$units/lumvard-backup.socket" && grep -q '^SocketMode=0660$' "$units/lumvard-backup.socket" \
  && pass "only the group lumvard may ask for a backup" || fail "the backup socket is not the lumvard group's alone"
grep -q '^OnCalendar=\*-\*-\* 03:00:00' "$units/lumvard-backup.timer" && grep -q '^Persistent=true' "$units/lumvard-backup.timer" \
  && pass "the timer runs daily at 03:00 and catches up" || fail "the timer is not daily at 03:00 with catch-up"
# The automatic night audit: its tool, its timer and service, verified the same way; it writes the
# database as lumvard-audit, not as root.
expect_mode usr/bin/lumvard-audit 755
for u in lumvard-audit.service lumvard-audit.timer; do
  expect_mode "usr/lib/systemd/system/$u" 644
  sed "s|/usr/bin/lumvard-audit|$root/usr/bin/lumvard-audit|" "$root/usr/lib/systemd/system/$u" >"$units/$u"
done
if out=$(cd "$units" && systemd-analyze verify ./lumvard-audit.service ./lumvard-audit.timer 2>&1) && [ -z "$out" ]; then
  pass "the night audit's timer and service verify"
else
  fail "systemd-analyze verify (night audit): $out"
fi
grep -q '^User=lumvard-audit$' "$units/lumvard-audit.service" && grep -q '^Persistent=true' "$units/lumvard-audit.timer" \
  && pass "the night audit runs as lumvard-audit and catches up" || fail "the night audit's units are not as planned"
if out=$(cd "$units" && systemd-analyze security --offline=yes --threshold=49 ./lumvard-audit.service 2>&1); then
  pass "lumvard-audit.service: $(printf '%s\n' "$out" | grep -o 'Overall exposure level.*' | head -n1)"
else
  fail "lumvard-audit.service: systemd-analyze security rates it 5 or worse: $(printf '%s\n' "$out" | tail -n1)"
fi
expect_mode usr/share/applications/lumvard.desktop 644
expect_mode usr/share/metainfo/io.github.lumvard.Lumvard.metainfo.xml 644
expect_mode usr/share/lumvard/guide/index.html 644
for size in 16 22 24 32 48 64 128 256; do
  expect_mode "usr/share/icons/hicolor/${size}x${size}/apps/lumvard.png" 644
done
expect_mode usr/share/icons/hicolor/scalable/apps/lumvard.svg 644
if find "$root" \( -path "$root/var/*" -o -path "$root/etc/*" \) | grep -q .; then
  fail "the package ships files under /var or /etc (they belong to the installation, made by postinst)"
fi
if file "$root/usr/lib/lumvard/lumvard" | grep -q ELF; then pass "the program is an executable"; else fail "the program is no ELF file"; fi

# Control data: dependencies and maintainer scripts.
control="$tmp/control/control"
grep -q '^Depends:.*fonts-wqy-microhei' "$control" && pass "depends on the Chinese font" || fail "no font dependency"
grep -q '^Depends:.*libqt6sql6-sqlite' "$control" && pass "depends on the SQLite driver" || fail "no SQLite driver dependency"
grep -q '^Depends:.*qt6-translations-l10n' "$control" && pass "depends on Qt's Chinese translations" || fail "no Qt translations dependency"
grep -q '^Depends:.*libqt6widgets6' "$control" && pass "depends on Qt Widgets" || fail "no Qt Widgets dependency"
grep -q '^Depends:.*libsodium' "$control" && pass "depends on libsodium (password hashes)" || fail "no libsodium dependency"
grep -q '^Recommends:.*postgresql-client' "$control" && pass "recommends the PostgreSQL client" || fail "no PostgreSQL client recommendation"
for s in postinst prerm postrm; do
  [ -x "$tmp/control/$s" ] && pass "$s is executable" || fail "$s is missing or not executable"
done

# The maintainer scripts, run on a folder standing for the machine ($DPKG_ROOT), with the commands that
# change accounts, owners and services written down instead of run.
fake="$tmp/fake"
stubs="$tmp/stubs"
calls="$tmp/calls"
mkdir -p "$fake" "$stubs"
: >"$calls"
for c in addgroup adduser delgroup deluser systemctl chown chgrp; do
  printf '#!/bin/sh\necho "%s $*" >>"%s"\n' "$c" "$calls" >"$stubs/$c"
  chmod +x "$stubs/$c"
done
printf '#!/bin/sh\nexit 2\n' >"$stubs/getent" && chmod +x "$stubs/getent" # nothing exists yet
mkdir -p "$fake/var/lib/lumvard/Backup"
touch "$fake/var/lib/lumvard/Backup/Hotel-20261213-030000.mdb"
chmod 2770 "$fake/var/lib/lumvard/Backup"
run_script() { PATH="$stubs:$PATH" DPKG_ROOT="$fake" sh "$tmp/control/$1" "$2" >/dev/null; }
if run_script postinst configure; then
  grep -q '^adduser --system --group .*lumvard-backup$' "$calls" && pass "postinst makes the system user lumvard-backup" \
    || fail "postinst makes no user of the backup's own"
  grep -q "^chown lumvard-backup:lumvard $fake/var/lib/lumvard/Backup$" "$calls" \
    && [ "$(stat -c %a "$fake/var/lib/lumvard/Backup")" = 2750 ] \
    && pass "postinst gives the backup folder to lumvard-backup, readable by the group (2750)" \
    || fail "the backup folder is not lumvard-backup's with mode 2750 ($(stat -c %a "$fake/var/lib/lumvard/Backup"))"
  [ "$(stat -c %a "$fake/var/lib/lumvard/Backup/Hotel-20261213-030000.mdb")" = 640 ] \
    && grep -q "^chown lumvard-backup:lumvard .*Hotel-20261213-030000.mdb" "$calls" \
    && pass "postinst hands the backups already there to lumvard-backup" || fail "postinst leaves the older backups as they were"
  [ "$(stat -c %a "$fake/etc/lumvard-backup.conf")" = 640 ] && grep -q "^chown root:lumvard-backup $fake/etc/lumvard-backup.conf$" "$calls" \
    && pass "postinst makes /etc/lumvard-backup.conf root's, readable by the backup user" || fail "the backup configuration is not root's 0640"
  grep -q '^systemctl enable .*lumvard-backup.timer lumvard-backup.socket' "$calls" \
    && pass "postinst enables the timer and the socket" || fail "postinst does not enable the timer and the socket"
else
  fail "postinst configure failed"
fi
: >"$calls"
mkdir -p "$fake/etc/systemd/system/timers.target.wants" "$fake/etc/systemd/system/sockets.target.wants"
ln -sf /usr/lib/systemd/system/lumvard-backup.timer "$fake/etc/systemd/system/timers.target.wants/lumvard-backup.timer"
ln -sf /usr/lib/systemd/system/lumvard-backup.socket "$fake/etc/systemd/system/sockets.target.wants/lumvard-backup.socket"
touch "$fake/var/lib/lumvard/Hotel.mdb"
if run_script prerm remove && run_script postrm purge; then
  grep -q '^systemctl disable lumvard-backup.timer lumvard-backup.socket' "$calls" \
    && pass "prerm disables the timer and the socket" || fail "prerm leaves the timer enabled"
  [ ! -e "$fake/etc/systemd/system/timers.target.wants/lumvard-backup.timer" ] \
    && [ ! -L "$fake/etc/systemd/system/timers.target.wants/lumvard-backup.timer" ] \
    && [ ! -L "$fake/etc/systemd/system/sockets.target.wants/lumvard-backup.socket" ] \
    && pass "purging removes the timer's and the socket's links" || fail "purging leaves a link of the timer or the socket"
  [ -f "$fake/var/lib/lumvard/Backup/Hotel-20261213-030000.mdb" ] && [ ! -e "$fake/var/lib/lumvard/Hotel.mdb" ] \
    && pass "purging keeps the backups and removes the rest" || fail "purging lost the backups or kept the database"
  grep -q "^chown -R root:root $fake/var/lib/lumvard/Backup$" "$calls" && [ "$(stat -c %a "$fake/var/lib/lumvard/Backup")" = 700 ] \
    && pass "purging hands the backups to root alone" || fail "the kept backups are not root's alone"
  ! grep -q '^delgroup\|^deluser' "$calls" && pass "purging keeps the group and the backup user (no number left to a later one)" \
    || fail "purging removes the group or the user, leaving their numbers on files"
  [ ! -e "$fake/etc/lumvard-backup.conf" ] && pass "purging removes the backup configuration" || fail "purging keeps /etc/lumvard-backup.conf"
else
  fail "prerm remove or postrm purge failed"
fi

# Desktop entry and metainfo.
if command -v desktop-file-validate >/dev/null; then
  if out=$(desktop-file-validate "$root/usr/share/applications/lumvard.desktop" 2>&1) && [ -z "$out" ]; then
    pass "desktop entry validates"
  else
    fail "desktop entry: $out"
  fi
else
  fail "desktop-file-validate is not installed (make deps installs it)"
fi
if command -v appstreamcli >/dev/null; then
  if out=$(appstreamcli validate --no-net "$root/usr/share/metainfo/io.github.lumvard.Lumvard.metainfo.xml" 2>&1); then
    pass "metainfo validates"
  else
    fail "metainfo: $out"
  fi
fi

# The unpacked program, started as a user starts it, through the wrapper: version, help, and a start
# on a fresh program directory up to the login.
wrapper="$root/usr/bin/lumvard"
version=$("$wrapper" --version)
[ "$version" = "lumvard $(dpkg-deb -f "$deb" Version)" ] && pass "--version says $version" || fail "--version says '$version'"
"$wrapper" --help | grep -q 'lumvard-config init' && pass "--help names the set-up" || fail "--help"
"$root/usr/bin/lumvard-config" --help | grep -q '例子' && pass "lumvard-config --help has examples" || fail "lumvard-config --help"

program_dir="$tmp/program"
printf '东湖宾馆\nsecret2026\nsecret2026\nHotel\n' | "$root/usr/bin/lumvard-config" init "$program_dir" >"$tmp/init.log" 2>&1 \
  || { cat "$tmp/init.log"; fail "lumvard-config init"; }
[ -f "$program_dir/Quarn.XIX" ] && [ -f "$program_dir/Hotel.mdb" ] && pass "init wrote a configuration and a database" \
  || fail "init left no configuration or no database"
for fm in Quarn.XIX:640 Hotel.mdb:660; do
  f=${fm%%:*}; want=${fm##*:}
  m=$(stat -c %a "$program_dir/$f" 2>/dev/null || echo none)
  [ "$m" = "$want" ] && pass "init made $f for the group only ($m)" || fail "init made $f with mode $m, expected $want"
done
shots="$tmp/shots"
# Under the administrator's usual umask: what the program creates must still be the group's.
if out=$(cd "$tmp" && umask 022 && QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$tmp" LUMVARD_PROGRAM_DIR="$program_dir" \
           LUMVARD_SETTINGS_FILE="$tmp/settings.ini" LUMVARD_SNAPSHOT_DIR="$shots" LUMVARD_SNAPSHOT_UNTIL=TFPass \
           timeout 60 "$wrapper" 2>"$tmp/run.log") && [ "$out" = "reached TFPass" ]; then
  pass "the unpacked program reaches the login window through the wrapper"
else
  cat "$tmp/run.log" >&2
  fail "the unpacked program did not reach the login window through the wrapper (said: '$out')"
fi
m=$(stat -c %a "$shots" 2>/dev/null || echo none)
[ "$m" = 770 ] && pass "the wrapper's umask leaves new folders to the group only ($m)" \
  || fail "a folder the program made has mode $m, expected 770 (wrapper's umask 007)"

echo "package: $passes passed, $failures failed"
[ "$failures" -eq 0 ]

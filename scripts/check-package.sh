#!/usr/bin/env bash
# Checks a built Debian package without installing it: unpacks it into a temporary folder, checks the
# files, their permissions and the control data, validates the desktop entry and the AppStream
# metainfo, then starts the unpacked program through its /usr/bin/lumvard wrapper (which finds the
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
grep -q '^Recommends:.*postgresql-client' "$control" && pass "recommends the PostgreSQL client" || fail "no PostgreSQL client recommendation"
for s in postinst postrm; do
  [ -x "$tmp/control/$s" ] && pass "$s is executable" || fail "$s is missing or not executable"
done
grep -q 'purge' "$tmp/control/postrm" && pass "postrm handles purge" || fail "postrm ignores purge"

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
printf '东湖宾馆\nsecret\nsecret\nHotel\n' | "$root/usr/bin/lumvard-config" init "$program_dir" >"$tmp/init.log" 2>&1 \
  || { cat "$tmp/init.log"; fail "lumvard-config init"; }
[ -f "$program_dir/Quarn.XIX" ] && [ -f "$program_dir/Hotel.mdb" ] && pass "init wrote a configuration and a database" \
  || fail "init left no configuration or no database"
for f in Quarn.XIX Hotel.mdb; do
  m=$(stat -c %a "$program_dir/$f" 2>/dev/null || echo none)
  [ "$m" = 664 ] && pass "init made $f for the group ($m)" || fail "init made $f with mode $m, expected 664"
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
[ "$m" = 775 ] && pass "the wrapper's umask leaves new folders to the group ($m)" \
  || fail "a folder the program made has mode $m, expected 775 (wrapper's umask 002)"

echo "package: $passes passed, $failures failed"
[ "$failures" -eq 0 ]

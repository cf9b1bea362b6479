#!/usr/bin/env bash
# Prepares a demonstration installation in demo/ (beside this script's repository) and starts the
# program on it: configuration "Quarn.XIX" for the local database, the database file with sample
# floors, categories, rooms and operators, a year of reservations, check-ins and settlements (seeded:
# the same history up to the day it is written), and a few background pictures. A second run keeps
# what is there (delete demo/ to start afresh).
#
#   bash scripts/demo.sh BUILD_DIR [--prepare-only]
#
# Without a display (DISPLAY empty) the program is not started; the script prints how to run it
# under Xvfb instead, since the About box and the login wait for a person.
set -euo pipefail

build=${1:-build}
prepare_only=${2:-}
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
case "$build" in /*) ;; *) build="$repo/$build" ;; esac
demo="$repo/demo"
lumvard="$build/src/lumvard"
config_tool="$build/tools/lumvard-config"
mkdb_tool="$build/tools/lumvard-mkdb"
history_tool="$build/tools/lumvard-demodata"
python=/usr/bin/python3

db_name=Lumvard
org_name="东湖宾馆"
super_password=admin2026

for f in "$lumvard" "$config_tool" "$mkdb_tool" "$history_tool"; do
  [ -x "$f" ] || { echo "demo: $f is missing; build first (make build BUILD=${1:-build})" >&2; exit 1; }
done

# The demo's files are its owner's only (0600): they hold (sample) guests' ID numbers and passwords.
umask 077
mkdir -p "$demo/MainImg"
chmod 700 "$demo"
export LUMVARD_PROGRAM_DIR="$demo"
# Connection settings of this installation stay inside it.
export LUMVARD_SETTINGS_FILE="$demo/settings.ini"

if [ ! -f "$demo/Quarn.XIX" ]; then
  "$config_tool" "$demo/Quarn.XIX" create
  "$config_tool" "$demo/Quarn.XIX" set DBType Access
  "$config_tool" "$demo/Quarn.XIX" set XDBName "$db_name"
  "$config_tool" "$demo/Quarn.XIX" set DanWeiMingCheng "$org_name"
  echo "demo: wrote $demo/Quarn.XIX"
fi

if [ ! -f "$demo/$db_name.mdb" ]; then
  "$mkdb_tool" "$demo/$db_name.mdb"
  # Sample rows, written through Python's sqlite3 module (no sqlite3 command on this machine).
  "$python" - "$demo/$db_name.mdb" "$repo/scripts/demo-operators.tsv" <<'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
c = db.cursor()
c.executemany("insert into LCK (F101_01, F101_02) values (?, ?)",
              [("001", "一楼"), ("002", "二楼"), ("003", "三楼")])
c.executemany("insert into LBK (F102_01, F102_02) values (?, ?)",
              [("001", "标准间"), ("002", "单人间"), ("003", "套房")])
rooms = []
for floor, fname in ((1, "一楼"), (2, "二楼"), (3, "三楼")):
    for n in range(1, 7):
        kind, price = (("标准间", 180.0), ("单人间", 120.0), ("套房", 380.0))[(n - 1) % 3]
        status = "修理中" if (floor, n) == (3, 6) else "空房间"
        rooms.append(("%02d%02d" % (floor, n), kind, fname, status, price))
c.executemany("insert into FJK (F103_01, F103_02, F103_03, F103_04, F103_05) values (?, ?, ?, ?, ?)", rooms)
# The items a charge ("消费入帐") offers: without them its list is empty for a clerk, who may not set
# them up ("消费项目设置" is the manager's).
c.executemany("insert into XFXMK (F113_01, F113_02, F113_03) values (?, ?, ?)",
              [("001", "洗衣", 30.0), ("002", "饮料", 5.0), ("003", "早餐", 25.0), ("004", "迷你吧", 20.0)])
# The operators with their passwords (start-up keeps only their hashes) and rights.
operators = [line.rstrip("\n").split("\t") for line in open(sys.argv[2], encoding="utf-8")
             if line.strip() and not line.startswith("#")]
c.executemany("insert into CZYK (F107_01, F107_02, F107_03, F107_04) values (?, ?, ?, ?)",
              [(int(code), name, password, rights) for code, name, password, _, rights in operators])
db.commit()
db.close()
PY
  echo "demo: wrote $demo/$db_name.mdb with sample floors, categories, rooms and operators"
fi
chmod 600 "$demo/Quarn.XIX" "$demo/$db_name.mdb"
# A year of history up to now, so that every report and chart shows something on the first run
# (a database whose journals already hold rows is left as it is).
"$history_tool" "$demo/$db_name.mdb" --seed 13
# The super operator's password lives in the database, as a hash; the tool reads it on standard input.
# (After the history: opening the database opens today's business day, and the history's payments
# belong to the days they were taken on.)
if ! "$python" -c 'import sqlite3, sys; sys.exit(0 if sqlite3.connect(sys.argv[1]).execute("select count(*) from CJKLK").fetchone()[0] else 1)' "$demo/$db_name.mdb"; then
  printf '%s\n%s\n' "$super_password" "$super_password" | "$config_tool" "$demo/Quarn.XIX" set SuperOperPassword
fi

# Background pictures for the picture show: the program's own drawings.
for p in about login; do
  [ -f "$demo/MainImg/$p.png" ] || cp "$repo/src/resources/$p.png" "$demo/MainImg/$p.png"
done

operators=$("$python" - "$repo/scripts/demo-operators.tsv" <<'PY'
import sys
rows = [line.rstrip("\n").split("\t") for line in open(sys.argv[1], encoding="utf-8")
        if line.strip() and not line.startswith("#")]
print(", ".join("%s|%s (口令 %s, %s)" % (code, name, password, what) for code, name, password, what, _ in rows))
PY
)
cat <<TXT
demo: ready in $demo
  operators: $operators
  super-operator password: $super_password
TXT

[ "$prepare_only" = "--prepare-only" ] && exit 0

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat <<TXT
demo: no display (DISPLAY is empty), so the program is not started. Run it on a desktop with
  LUMVARD_PROGRAM_DIR="$demo" LUMVARD_SETTINGS_FILE="$demo/settings.ini" "$lumvard"
or without one, under a virtual screen, saving a screenshot of every window into demo/shots:
  LUMVARD_PROGRAM_DIR="$demo" LUMVARD_SETTINGS_FILE="$demo/settings.ini" LUMVARD_SNAPSHOT_DIR="$demo/shots" \\
    xvfb-run -a -s '-screen 0 1280x800x24' "$lumvard"
TXT
  exit 0
fi

cd "$demo"
exec "$lumvard"

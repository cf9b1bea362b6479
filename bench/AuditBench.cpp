// Speed of the night audit's close on a 200-room house, every room in use tonight (checked in today,
// staying three nights), with a history of stays before it (stays of three nights and a free night, each
// settled, each night charged by a close, a deposit each, every day closed):
//  - night_audit_200_ratio: CloseBusinessDay of the open day (the checks, tonight's 200 room charges
//    with their calendar nights, the day's totals, the day closed and the next opened), with five years
//    of history, against the engine's own statements inserting the same 200 charge rows and updating the
//    same 200 calendar rows in one transaction;
//  - night_audit_flat_ratio: the same close with five years of history against one month: the close reads
//    through the open documents and the day's indexes, never the history.
// Each time is the best of three closes, of three days in a row. PostgreSQL figures carry "_postgres" and
// are measured when LUMVARD_TEST_PG is set.
#include "data/DM.h"
#include "data/SqlCreateTable.h"
#include "data/audit/AuditChecks.h"
#include "data/audit/NightAudit.h"
#include "data/calendar/RoomNights.h"
#include "foundation/Clock.h"
#include "platform/Command.h"

#include "Bench.h"
#include "BenchTools.h"

#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <string>

using namespace lumvard;
using namespace lumvard::platform;
using namespace lumvard::bench;

namespace {

// History nights count from this date. With kFiveYears of them the open day is 2027-01-01 (365 +
// 365 + 366 + 365 + 365 = 1826); with kOneMonth it is 2022-01-31.
const QDate kFirstNight(2022, 1, 1);
const int kFiveYears = 1826;
const int kOneMonth = 30;
// This matches the ten floors of twenty rooms that fill builds, and closeThreeDays requires every
// close to post exactly this many nights.
const int kRooms = 200;

// The open day after `days` days of history.
QDate openDayAfter(int days) {
    // History covers nights 0 to days - 1, so the returned date is the first with no history:
    // openDayAfter(30) is 2022-01-31.
    return kFirstNight.addDays(days);
}

// Builds the tables, writes the 200 rooms, the history and today's stays in one transaction, then
// refreshes the planner's statistics. The SQL differs by engine only in date arithmetic, padding
// and the number series.
void fill(Connection &conn, int days) {
    for (const char *table :
         {"LCK", "FJK", "RZK", "KRXFK", "KRYDK", "YDDK", "FJRQK", "SKLSK", "XFRZK", "YYRK"}) {
        QStringList statements;
        BuildCreateStatements(QString::fromLatin1(table), conn.engine(), statements);
        for (const QString &sql : statements)
            Command::run(conn, sql);
    }
    // Everything up to t.commit() is one transaction, so the many single-row inserts below share
    // one commit.
    Transaction t(conn);
    // Room numbers are the floor and the room, each padded to two digits: floor 3, room 7 gives
    // "0307".
    for (int floor = 1; floor <= 10; ++floor)
        for (int r = 1; r <= 20; ++r)
            Command::run(
                conn,
                QStringLiteral("insert into FJK (F103_01, F103_02, F103_03, F103_04, F103_05) values "
                               "(:r, '标准间', :f, '入住房', 180)"),
                {{QStringLiteral("r"),
                  QStringLiteral("%1%2").arg(floor, 2, 10, QLatin1Char('0')).arg(r, 2, 10, QLatin1Char('0'))},
                 {QStringLiteral("f"), QStringLiteral("%1楼").arg(floor)}});
    const bool pg = conn.engine() == Engine::PostgreSQL;
    // Both number series run from 0 to last inclusive: for 30 days, last is 29 and the nights are
    // 0 to 29. By the rule below, room "0307" holds nights 0-2 as stay 03070000, leaves night 3
    // free, and holds nights 4-6 as 03070001. Since n / 4 stays below 10000 here, stay numbers of
    // different rooms never meet.
    const QString last = QString::number(days - 1);
    // History: each room's nights n with n % 4 < 3 held by the stay room * 10000 + n / 4, charged by the
    // close of that night, settled the day after its last night.
    Command::run(
        conn,
        pg ? QStringLiteral("insert into FJRQK (F110_01, F110_02, F110_03, F110_04, F110_05) select "
                            "F103_01, date '2022-01-01' + n, '入住', lpad((cast(F103_01 as int) * "
                            "10000 + n / 4)::text, 8, '0'), 180 from FJK cross join "
                            "generate_series(0, ") +
                 last + QStringLiteral(") n where n % 4 < 3")
           : QStringLiteral("with recursive d(n) as (select 0 union all select n + 1 from d where n < ") +
                 last +
                 QStringLiteral(") insert into FJRQK (F110_01, F110_02, F110_03, F110_04, F110_05) "
                                "select F103_01, date('2022-01-01', '+' || n || ' days'), '入住', "
                                "printf('%08d', cast(F103_01 as int) * 10000 + n / 4), 180 from FJK, "
                                "d where n % 4 < 3"));
    // Each stay's check-in time is 14:00 on its first night, built per engine because SQLite keeps
    // dates as text.
    const QString stamp =
        pg ? QStringLiteral("min(F110_02) + time '14:00'") : QStringLiteral("min(F110_02) || ' 14:00:00'");
    // Grouping by F110_04 gives one RZK row per history stay, carrying the stay number, its room
    // and the 14:00 check-in.
    Command::run(
        conn, QStringLiteral("insert into RZK (F104_01, F104_02, F104_06, F104_09, F104_15, F104_16) select "
                             "F110_04, min(F110_01), 180, '张三', ") +
                  stamp + QStringLiteral(", '是' from FJRQK group by F110_04"));
    // Adds one deposit of 600 per RZK row, numbered by the stay number and dated by the check-in's
    // date, which %1 extracts in each engine's form.
    Command::run(conn,
                 QStringLiteral("insert into SKLSK (F111_01, F111_02, F111_04, F111_05, F111_06, F111_07, "
                                "F111_09, F111_10, F111_14) select F104_01, F104_15, '押金', '现金', 600, "
                                "F104_02, '入住', F104_01, %1 from RZK")
                     .arg(pg ? QStringLiteral("cast(F104_15 as date)") : QStringLiteral("date(F104_15)")));
    // Adds one XFRZK row per history night at 23:50, numbered 00000001 upward in stay and night
    // order. Five years give 200 × 1370 = 274000 rows, so every number stays below the 99000000
    // range that engineNights inserts and deletes.
    Command::run(
        conn, pg ? QStringLiteral(
                       "insert into XFRZK (F112_01, F112_02, F112_03, F112_04, F112_06, F112_07, F112_08, "
                       "F112_10, F112_12, F112_13, F112_14) select lpad((row_number() over (order by "
                       "F110_04, F110_02))::text, 8, '0'), F110_04, F110_01, '住宿费', 180, 180, F110_02 + "
                       "time '23:50', '是', F110_02, F110_02, '房费' from FJRQK")
                 : QStringLiteral(
                       "insert into XFRZK (F112_01, F112_02, F112_03, F112_04, F112_06, F112_07, F112_08, "
                       "F112_10, F112_12, F112_13, F112_14) select printf('%08d', row_number() over "
                       "(order by F110_04, F110_02)), F110_04, F110_01, '住宿费', 180, 180, F110_02 || ' "
                       "23:50:00', '是', F110_02, F110_02, '房费' from FJRQK"));
    // Adds one KRXFK row of 540 (three nights at 180) per history stay, dated 11:00 on the day
    // after its last night, with that day's year and month as text.
    Command::run(
        conn, pg ? QStringLiteral(
                       "insert into KRXFK (F105_01, F105_02, F105_04, F105_07, F105_09, F105_10, F105_11) "
                       "select F110_04, min(F110_01), '住宿费', 540, max(F110_02) + 1 + time '11:00', "
                       "max(F110_02) + 1, to_char(max(F110_02) + 1, 'YYYY-MM') from FJRQK group by F110_04")
                 : QStringLiteral(
                       "insert into KRXFK (F105_01, F105_02, F105_04, F105_07, F105_09, F105_10, F105_11) "
                       "select F110_04, min(F110_01), '住宿费', 540, date(max(F110_02), '+1 day') || "
                       "' 11:00:00', date(max(F110_02), '+1 day') || ' 00:00:00', "
                       "substr(date(max(F110_02), '+1 day'), 1, 7) from FJRQK group by F110_04"));
    // Adds one YYRK row per history day, running from its midnight to the next midnight, so every
    // day before the open one has a row.
    Command::run(
        conn,
        pg ? QStringLiteral("insert into YYRK (F116_01, F116_02, F116_03, F116_04, F116_05) select date "
                            "'2022-01-01' + n, '已夜审', date '2022-01-01' + n, date '2022-01-02' + n, "
                            "'1001' from generate_series(0, ") +
                 last + QStringLiteral(") n")
           : QStringLiteral("with recursive d(n) as (select 0 union all select n + 1 from d where n < ") +
                 last +
                 QStringLiteral(") insert into YYRK (F116_01, F116_02, F116_03, F116_04, F116_05) select "
                                "date('2022-01-01', '+' || n || ' days'), '已夜审', date('2022-01-01', "
                                "'+' || n || ' days') || ' 00:00:00', date('2022-01-02', '+' || n || ' "
                                "days') || ' 00:00:00', '1001' from d"));
    // Today: every room checked in for three nights, its deposit paid; the day open.
    const QDate today = openDayAfter(days);
    // Today's YYRK row sets only its state and opening time, leaving the end column empty.
    Command::run(
        conn, QStringLiteral("insert into YYRK (F116_01, F116_02, F116_03) values (:d, '营业中', :at)"),
        {{QStringLiteral("d"), NightText(today)}, {QStringLiteral("at"), QDateTime(today, QTime(0, 0))}});
    // Today's stays are numbered 90000001 to 90000200, above every history stay (at most
    // 10200456). engineNights relies on these same numbers to reach the stays' rows.
    int stay = 90000000;
    QSqlQuery rooms = conn.run(QStringLiteral("select F103_01 from FJK order by F103_01"));
    QStringList roomList;
    while (rooms.next())
        roomList << rooms.value(0).toString();
    // The room list is read to the end and the query released before the inserts below run on the
    // same connection.
    rooms.finish();
    for (const QString &room : roomList) {
        const QString no = QString::number(++stay);
        Command::run(
            conn,
            QStringLiteral("insert into RZK (F104_01, F104_02, F104_06, F104_09, F104_15, F104_16) values "
                           "(:no, :r, 180, '李四', :at, '否')"),
            {{QStringLiteral("no"), no},
             {QStringLiteral("r"), room},
             {QStringLiteral("at"), QDateTime(today, QTime(14, 0))}});
        // Writes three calendar nights, today and the two after it, with F110_05 left unset, so
        // each of the three days closed has a night of every stay.
        for (int n = 0; n < 3; ++n)
            Command::run(
                conn,
                QStringLiteral("insert into FJRQK (F110_01, F110_02, F110_03, F110_04) values (:r, :n, "
                               "'入住', :no)"),
                {{QStringLiteral("r"), room},
                 {QStringLiteral("n"), NightText(today.addDays(n))},
                 {QStringLiteral("no"), no}});
        // The deposit row carries the stay number both as its own number and in F111_10, and is
        // dated today.
        Command::run(conn,
                     QStringLiteral(
                         "insert into SKLSK (F111_01, F111_02, F111_04, F111_05, F111_06, F111_07, F111_09, "
                         "F111_10, F111_14) values (:no, :at, '押金', '现金', 600, :r, '入住', :no2, :d)"),
                     {{QStringLiteral("no"), QString::number(stay)},
                      {QStringLiteral("at"), QDateTime(today, QTime(14, 0))},
                      {QStringLiteral("r"), room},
                      {QStringLiteral("no2"), no},
                      {QStringLiteral("d"), NightText(today)}});
    }
    t.commit();
    // Statistics are refreshed after the commit, so the close's queries are planned on the filled
    // tables.
    Command::run(conn, QStringLiteral("analyze"));
}

// The best of three closes of three days in a row, with the automatic close's choices.
double closeThreeDays(TFDM &dm, int days) {
    // Starts above any real time, so the first close's time replaces it.
    double best = 1e300;
    for (int i = 0; i < 3; ++i) {
        // Close i takes the open day plus i, so the three closes cover three days in a row.
        const QDate day = openDayAfter(days).addDays(i);
        // The clock reads 01:00 on the morning after the day being closed, for as long as this
        // iteration's scope lasts.
        ScopedClock clock(QDateTime(day.addDays(1), QTime(1, 0)));
        // The request takes the automatic close's choices from the checks stored under "BENCH",
        // with operator "1001"; its day and backup flag are then set by hand.
        CloseRequest r =
            AutomaticRequest(ReadAuditChecks(dm.DBConn, QStringLiteral("BENCH")), QStringLiteral("1001"));
        r.day = day;
        r.backup = false;
        QElapsedTimer e;
        e.start();
        const CloseOutcome out = CloseBusinessDay(dm, r);
        const double ms = msOf(e);
        // Each stay has a calendar night on each of the three days, so every close must report
        // Closed with exactly 200 nights. Anything else ends the program with the close's message
        // instead of printing a time.
        if (out.result != CloseResult::Closed || out.nightsPosted != kRooms)
            fail("night_audit", "the close did not post " + std::to_string(kRooms) + " nights: " +
                                    out.message.toStdString() + ", " + std::to_string(out.nightsPosted));
        best = std::min(best, ms);
    }
    return best;
}

// The engines' own statements for one night: 200 charge rows inserted, 200 calendar rows updated.
struct EngineNight {
    std::function<void(const char *)> exec;
    std::function<void(int, const std::string &, const std::string &)> insertCharge; // number, stay, night
    std::function<void(const std::string &, const std::string &)> updateNight;       // stay, night
};

// The rows inserted are for a night nobody charged (the index keeps a night charged once); the rows
// updated are the stays' last nights.
double engineNights(const EngineNight &e, const QDate &charged, const QDate &updated) {
    double best = 1e300;
    // The charged night is ten days after the open day, past every night the fill or the three
    // closes charged. The updated night is two days after the open day, the last night of today's
    // stays.
    const std::string n = NightText(charged).toStdString();
    const std::string u = NightText(updated).toStdString();
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer t;
        t.start();
        e.exec("begin");
        for (int i = 1; i <= kRooms; ++i) {
            // Stay i matches fill's stay 90000000 + i, so every update finds its calendar row.
            const std::string stay = std::to_string(90000000 + i);
            // Charge numbers are 99000000 + round × 1000 + i: round 1, room 5 gives 99001005.
            e.insertCharge(99000000 + round * 1000 + i, stay, n);
            e.updateNight(stay, u);
        }
        // One commit covers all 400 statements of the round.
        e.exec("commit");
        // The time is taken before the delete, which only restores the table for the next round.
        best = std::min(best, msOf(t));
        // Text comparison on the zero-padded numbers removes only this function's rows, since
        // history numbers run to 00274000 at most.
        e.exec("delete from XFRZK where F112_01 >= '99000000'");
    }
    return best;
}

// $1 is the charge number, $2 the stay and $3 the night; every other value is fixed.
const char *kInsertCharge = "insert into XFRZK (F112_01, F112_02, F112_03, F112_04, F112_05, F112_06, "
                            "F112_07, F112_08, F112_09, F112_10, "
                            "F112_11, F112_12, F112_13, F112_14) values ($1, $2, '0101', '住宿费', 1, 180, "
                            "180, '2030-01-01 01:00:00', "
                            "'1001', '否', '', '2030-01-01', $3, '房费')";
const char *kUpdateNight =
    "update FJRQK set F110_05 = 180 where F110_04 = $1 and F110_02 = $2 and F110_03 = '入住'";

// SQLite numbers its parameters "?1", libpq "$1".
std::string sqliteForm(const char *sql) {
    std::string s = sql;
    for (char &c : s)
        if (c == '$') c = '?';
    return s;
}

void benchSqlite(const QString &dir) {
    // Index 0 holds the five-year database's best close, index 1 the one-month database's.
    double closes[2] = {0, 0};
    double engine = 0;
    for (int k = 0; k < 2; ++k) {
        const int days = k == 0 ? kFiveYears : kOneMonth;
        TFDM dm;
        // Each history length gets its own file in the temporary directory.
        openNewSqlite(dm.DBConn, dir + QStringLiteral("/audit%1.mdb").arg(k));
        QElapsedTimer t;
        t.start();
        fill(dm.DBConn, days);
        std::fprintf(stderr, "sqlite: %d days of history filled in %.0f ms\n", days, msOf(t));
        closes[k] = closeThreeDays(dm, days);
        // The engine's statements run only on the five-year database, after its three closes.
        if (k == 0) {
            // The raw handle is the program's own SQLite connection, so the engine's statements
            // run on the same connection and file as the close.
            auto *raw = static_cast<sqlite3 *>(dm.DBConn.sqliteHandle());
            sqlite3_stmt *ins = nullptr, *upd = nullptr;
            sqlite3_prepare_v2(raw, sqliteForm(kInsertCharge).c_str(), -1, &ins, nullptr);
            sqlite3_prepare_v2(raw, sqliteForm(kUpdateNight).c_str(), -1, &upd, nullptr);
            EngineNight e;
            e.exec = [&](const char *sql) { sqliteRun(raw, sql); };
            e.insertCharge = [&](int number, const std::string &stay, const std::string &night) {
                const std::string no = std::to_string(number);
                // SQLITE_TRANSIENT makes SQLite copy the text, since no is destroyed when the
                // lambda returns.
                sqlite3_bind_text(ins, 1, no.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(ins, 2, stay.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(ins, 3, night.c_str(), -1, SQLITE_TRANSIENT);
                if (sqlite3_step(ins) != SQLITE_DONE) fail("engine insert", sqlite3_errmsg(raw));
                // Resetting lets the prepared statement run again for the next room, whose call
                // binds new values.
                sqlite3_reset(ins);
            };
            e.updateNight = [&](const std::string &stay, const std::string &night) {
                sqlite3_bind_text(upd, 1, stay.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(upd, 2, night.c_str(), -1, SQLITE_TRANSIENT);
                if (sqlite3_step(upd) != SQLITE_DONE) fail("engine update", sqlite3_errmsg(raw));
                sqlite3_reset(upd);
            };
            // With five years the open day is 2027-01-01, so charges go to 2027-01-11 and updates
            // to 2027-01-03.
            engine = engineNights(e, openDayAfter(days).addDays(10), openDayAfter(days).addDays(2));
            // Finalized only after engineNights, since the lambdas capture both statements by
            // reference.
            sqlite3_finalize(ins);
            sqlite3_finalize(upd);
        }
        dm.DBConn.close();
    }
    // Prints night_audit_200_ms, night_audit_200_engine_ms and night_audit_200_ratio for the
    // five-year close against the engine's statements.
    ratioFigures("night_audit_200", "", closes[0], engine);
    figure("night_audit_month_ms", closes[1]);
    // Divides the five-year close by the one-month close; the result is near 1 when the length of
    // history does not slow the close.
    figure("night_audit_flat_ratio", closes[0] / closes[1]);
}

void benchPostgres(const ConnectionSettings &server) {
    double closes[2] = {0, 0};
    double engine = 0;
    for (int k = 0; k < 2; ++k) {
        const int days = k == 0 ? kFiveYears : kOneMonth;
        const QString name = QStringLiteral("lumvard_audit_bench%1").arg(k);
        // Drops any database of that name left by an earlier run before creating it.
        pgCreateDatabase(server, name);
        {
            ConnectionSettings s = server;
            s.database = name;
            TFDM dm;
            openOrFail(dm.DBConn, s);
            QElapsedTimer t;
            t.start();
            fill(dm.DBConn, days);
            std::fprintf(stderr, "postgres: %d days of history filled in %.0f ms\n", days, msOf(t));
            closes[k] = closeThreeDays(dm, days);
            if (k == 0) {
                // A separate libpq connection to the same database, so the engine's begin and
                // commit form their own transaction.
                PGconn *raw = pgOpen(server, name);
                // Named statements live on this connection until PQfinish; the prepare results are
                // released unchecked.
                PQclear(PQprepare(raw, "ins", kInsertCharge, 3, nullptr));
                PQclear(PQprepare(raw, "upd", kUpdateNight, 2, nullptr));
                EngineNight e;
                e.exec = [&](const char *sql) { pgRun(raw, sql); };
                e.insertCharge = [&](int number, const std::string &stay, const std::string &night) {
                    const std::string no = std::to_string(number);
                    // All three parameters are sent as text, since null lengths and formats mean
                    // text format.
                    const char *values[] = {no.c_str(), stay.c_str(), night.c_str()};
                    PGresult *r = PQexecPrepared(raw, "ins", 3, values, nullptr, nullptr, 0);
                    if (PQresultStatus(r) != PGRES_COMMAND_OK) fail("engine insert", PQerrorMessage(raw));
                    PQclear(r);
                };
                e.updateNight = [&](const std::string &stay, const std::string &night) {
                    const char *values[] = {stay.c_str(), night.c_str()};
                    PGresult *r = PQexecPrepared(raw, "upd", 2, values, nullptr, nullptr, 0);
                    if (PQresultStatus(r) != PGRES_COMMAND_OK) fail("engine update", PQerrorMessage(raw));
                    PQclear(r);
                };
                engine = engineNights(e, openDayAfter(days).addDays(10), openDayAfter(days).addDays(2));
                // Closed before dm's connection and before the drop.
                PQfinish(raw);
            }
            dm.DBConn.close();
        }
        pgDropDatabase(server, name);
    }
    ratioFigures("night_audit_200", "_postgres", closes[0], engine);
    figure("night_audit_month_ms_postgres", closes[1]);
    figure("night_audit_flat_ratio_postgres", closes[0] / closes[1]);
}

} // namespace

void lumvard::bench::runAuditBench() {
    // The SQLite files live in a directory that is removed when dir goes out of scope.
    QTemporaryDir dir;
    benchSqlite(dir.path());
    // testServer gives nothing unless LUMVARD_TEST_PG holds at least four words.
    if (const auto server = testServer())
        benchPostgres(*server);
    else
        std::fprintf(stderr, "PostgreSQL night audit figures skipped (LUMVARD_TEST_PG not set)\n");
}

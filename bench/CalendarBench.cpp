// Speed of the room chart and the occupancy figures on a 200-room house with five years of nights
// (stays of three nights, a free night between, each settled and its room revenue posted onto its
// nights as the checkout posts it):
//  - calendar_200x92_ratio: the chart of the last 92 days read (data/calendar/RoomChart) and put in its
//  model,
//    against the same rows read by the engine's own interface into a plain table model;
//  - kpi_year_ratio: the figures of the last year (data/calendar/OccupancyFigures), against the engine's own
//    aggregates of the same rows (nights per day, settlements per day);
//  - history_startup_ms: the same five years as a database from before the calendar left them (check-ins
//    and settlements, no nights, no rooms' history), brought up to date by start-up (CompleteDatabase:
//    each settled stay's nights, the rooms' history, the revenue posted); history_restart_ms the next
//    start-up, which finds it done.
// PostgreSQL figures carry "_postgres" and are measured when LUMVARD_TEST_PG is set.
#include "bookings/RoomChartModel.h"
#include "data/SchemaCompletion.h"
#include "data/SqlCreateTable.h"
#include "data/calendar/OccupancyFigures.h"
#include "data/calendar/RoomChart.h"
#include "data/calendar/RoomRevenue.h"
#include "data/rooms/RoomHistory.h"
#include "platform/Command.h"

#include "Bench.h"
#include "BenchTools.h"

#include <QElapsedTimer>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <string>

using namespace lumvard;
using namespace lumvard::platform;
using namespace lumvard::bench;

namespace {

// The chart, year and history figures all count back from kLastNight, so they cover the newest
// nights that fillFiveYearsOfStays writes.
const QDate kFirstNight(2022, 1, 1);
const int kDays = 1826; // five years
// kFirstNight plus 1825 days: nights 0 to 1825 give the kDays nights, and fillFiveYearsOfStays'
// series also ends at kDays - 1.
const QDate kLastNight = kFirstNight.addDays(kDays - 1);
// 91 days back, so kChartFrom through kLastNight is 92 nights, matching PlainChart's 92 columns
// and the 92 passed to ReadRoomChart.
const QDate kChartFrom = kLastNight.addDays(-91);
// 364 days back gives 365 nights with both ends counted, which ourFigures checks against
// f.days.size().
const QDate kYearFrom = kLastNight.addDays(-364);

// The statement the chart runs (data/calendar/RoomChart), its values written in.
const char *kChartRows = "select n.F110_01, n.F110_02, n.F110_03, n.F110_04, coalesce(b.F109_04, r.F106_04, "
                         "s.F104_09, '') from FJRQK n "
                         "join FJK on FJK.F103_01 = n.F110_01 "
                         "left join YDDK b on n.F110_03 = '预订' and b.F109_01 = n.F110_04 "
                         "left join KRYDK r on n.F110_03 = '预定' and r.F106_01 = n.F110_04 "
                         "left join RZK s on n.F110_03 = '入住' and s.F104_01 = n.F110_04 "
                         "where n.F110_02 >= '%s' and n.F110_02 < '%s'";

// The second bound is the night after the 92nd, because the statement's upper comparison is a
// strict less-than. The chart therefore covers kChartFrom through kLastNight, with the night texts
// formatted by NightText as the stored F110_02 values are.
std::string chartSql() {
    char buf[512];
    std::snprintf(buf, sizeof buf, kChartRows, qPrintable(NightText(kChartFrom)),
                  qPrintable(NightText(kChartFrom.addDays(92))));
    return buf;
}

// The plain model the engine's rows fill: one cell per room and day, the guest's name.
struct PlainChart {
    // One row per room (10 floors of 20) and one column per chart night.
    QStandardItemModel model{200, 92};
    // Maps a room code to its model row.
    QHash<QString, int> rows;
    PlainChart() {
        // Codes are a two-digit floor then a two-digit room, e.g. floor 3, room 7 gives "0307".
        // They are inserted in order, so "0101" is row 0 and "1020" row 199, the same codes
        // fillFiveYearsOfStays gives FJK.
        for (int f = 1; f <= 10; ++f)
            for (int r = 1; r <= 20; ++r)
                rows.insert(
                    QStringLiteral("%1%2").arg(f, 2, 10, QLatin1Char('0')).arg(r, 2, 10, QLatin1Char('0')),
                    int(rows.size()));
    }
    void put(const QString &room, const QDate &night, const QString &guest) {
        // The column is the night's distance from kChartFrom, 0 to 91 inside the chart. A room
        // code missing from rows falls to row 0, the default QHash::value returns.
        model.setData(model.index(rows.value(room), int(kChartFrom.daysTo(night))), guest);
    }
};

// Best of five timed runs of reading the chart and handing it to RoomChartModel. The timer is read
// before the room check, so the check is not in the figure.
double ourChart(Connection &conn) {
    return bestOf(5, [&] {
        QElapsedTimer t;
        t.start();
        bookings::RoomChartModel model;
        model.setChart(ReadRoomChart(conn, kChartFrom, 92), kLastNight);
        const double e = msOf(t);
        if (model.rowCount() - model.firstRoomRow() != 200) std::exit(1); // every room read
        return e;
    });
}

// Best of three reads of the year's figures. The process exits with the day count and sold count
// on stderr when the days are not 365 or nothing was sold.
double ourFigures(Connection &conn) {
    return bestOf(3, [&] {
        QElapsedTimer t;
        t.start();
        const OccupancyFigures f = ReadOccupancyFigures(conn, kYearFrom, kLastNight);
        const double e = msOf(t);
        if (f.days.size() != 365 || f.total.sold == 0) {
            std::fprintf(stderr, "figures: %lld days, %d sold\n", static_cast<long long>(f.days.size()),
                         f.total.sold);
            std::exit(1);
        }
        return e;
    });
}

// The engine's own counterpart of the nights figure: FJRQK rows per night over the same 365
// nights. Both bounds are inclusive here, unlike the chart's exclusive end.
std::string kpiNightsSql() {
    return "select F110_02, count(*) from FJRQK where F110_03 = '入住' and F110_02 >= '" +
           NightText(kYearFrom).toStdString() + "' and F110_02 <= '" + NightText(kLastNight).toStdString() +
           "' group by F110_02";
}
// Sums F105_07 per F105_10 from midnight of the year's first night, with no upper bound. A stay
// whose last night is kLastNight has its F105_10 on the day after and is counted too.
std::string kpiIncomeSql() {
    return "select F105_10, sum(F105_07) from KRXFK where F105_04 = '住宿费' and F105_10 >= '" +
           NightText(kYearFrom).toStdString() + " 00:00:00' group by F105_10";
}

// Turns the filled calendar into a database from before it (each check-in at 14:00 on its first night,
// no nights, no rooms' history), then times start-up on it, twice; the figures of the year must read as
// before.
void startUpOnOldHistory(Connection &conn, const std::string &suffix, const OccupancyFigures &before) {
    // Chooses the dialect: PostgreSQL adds a time to a date, SQLite appends text to the date text.
    const bool pg = conn.engine() == Engine::PostgreSQL;
    {
        // The rewind and the schema changes commit together, before either timed start-up begins.
        Transaction t(conn);
        // Sets each check-in to 14:00 on its first night in FJRQK. It must run before the delete
        // below removes the rows it reads.
        Command::run(conn,
                     pg ? QStringLiteral("update RZK set F104_15 = (select min(F110_02) from FJRQK where "
                                         "F110_04=F104_01) + time '14:00'")
                        : QStringLiteral("update RZK set F104_15 = (select min(F110_02) from FJRQK where "
                                         "F110_04=F104_01) || ' 14:00:00'"));
        Command::run(conn, QStringLiteral("delete from FJRQK"));
        Command::run(conn, QStringLiteral("drop table FBDK"));
        // CZYK is not among the tables fillFiveYearsOfStays creates, so its statements are built
        // and run here, in the same transaction.
        QStringList statements;
        BuildCreateStatements(QStringLiteral("CZYK"), conn.engine(), statements);
        for (const QString &sql : statements)
            Command::run(conn, sql);
        t.commit();
    }
    conn.forgetSchemas();
    QElapsedTimer first;
    first.start();
    // Only CompleteDatabase is inside each timer; the rewind above is not.
    CompleteDatabase(conn);
    figure("history_startup_ms" + suffix, msOf(first));
    QElapsedTimer again;
    again.start();
    CompleteDatabase(conn);
    figure("history_restart_ms" + suffix, msOf(again));
    // Compares sold, revenue and available against the figures read before the rewind; the per-day
    // rows are not compared.
    const OccupancyFigures after = ReadOccupancyFigures(conn, kYearFrom, kLastNight);
    if (after.total.sold != before.total.sold || after.total.revenueCents != before.total.revenueCents ||
        after.total.available != before.total.available)
        fail("history", "start-up's figures differ: " + std::to_string(after.total.sold) + " sold, " +
                            std::to_string(after.total.revenueCents) + " cents");
}

// ---- SQLite -------------------------------------------------------------------------------------

void benchSqliteCalendar(const QString &dir) {
    Connection conn;
    // A new file in the temporary directory, so each run starts from an empty database.
    openNewSqlite(conn, dir + QStringLiteral("/calendar.mdb"));
    QElapsedTimer t;
    t.start();
    fillFiveYearsOfStays(conn);
    // The fill time goes to stderr only, not as a figure.
    std::fprintf(stderr, "sqlite: calendar filled in %.0f ms\n", msOf(t));
    // The engine side reads through the sqlite3 handle this connection exposes, so both sides read
    // the same file.
    auto *raw = static_cast<sqlite3 *>(conn.sqliteHandle());
    const double engine = bestOf(5, [&] {
        QElapsedTimer e;
        e.start();
        // PlainChart is built inside the timed run, as RoomChartModel is in ourChart, so both
        // sides pay for building their model.
        PlainChart plain;
        // Column 0 is the room, 1 the night and 4 the coalesced name; columns 2 and 3 are fetched
        // but not read.
        sqliteRows(raw, chartSql(), [&](sqlite3_stmt *st) {
            plain.put(sqliteText(st, 0), QDate::fromString(sqliteText(st, 1), Qt::ISODate),
                      sqliteText(st, 4));
        });
        return msOf(e);
    });
    const double ours = ourChart(conn);
    ratioFigures("calendar_200x92", "", ours, engine);
    // Both aggregates are stepped to the end with the rows discarded, so only their execution is
    // timed.
    const double aggregate = bestOf(3, [&] {
        QElapsedTimer e;
        e.start();
        sqliteRows(raw, kpiNightsSql(), [](sqlite3_stmt *) {});
        sqliteRows(raw, kpiIncomeSql(), [](sqlite3_stmt *) {});
        return msOf(e);
    });
    const double figures = ourFigures(conn);
    ratioFigures("kpi_year", "", figures, aggregate);
    // The figures read here, before the rewind, are the reference that start-up must reproduce.
    startUpOnOldHistory(conn, "", ReadOccupancyFigures(conn, kYearFrom, kLastNight));
    conn.close();
}

// ---- PostgreSQL ---------------------------------------------------------------------------------

void benchPostgresCalendar(const ConnectionSettings &server) {
    // A dedicated database, dropped at the end.
    pgCreateDatabase(server, QStringLiteral("lumvard_calendar_bench"));
    ConnectionSettings s = server;
    s.database = QStringLiteral("lumvard_calendar_bench");
    {
        Connection conn;
        openOrFail(conn, s);
        QElapsedTimer t;
        t.start();
        fillFiveYearsOfStays(conn);
        std::fprintf(stderr, "postgres: calendar filled in %.0f ms\n", msOf(t));
        // A second, plain libpq session on the same database for the engine's own side.
        PGconn *raw = pgOpen(server, QStringLiteral("lumvard_calendar_bench"));
        const double engine = bestOf(5, [&] {
            QElapsedTimer e;
            e.start();
            PlainChart plain;
            // PQexec returns the whole result as text; each run clears it after filling the plain
            // model.
            PGresult *r = PQexec(raw, chartSql().c_str());
            for (int i = 0; i < PQntuples(r); ++i)
                plain.put(QString::fromUtf8(PQgetvalue(r, i, 0)),
                          QDate::fromString(QString::fromLatin1(PQgetvalue(r, i, 1)), Qt::ISODate),
                          QString::fromUtf8(PQgetvalue(r, i, 4)));
            PQclear(r);
            return msOf(e);
        });
        const double ours = ourChart(conn);
        ratioFigures("calendar_200x92", "_postgres", ours, engine);
        const double aggregate = bestOf(3, [&] {
            QElapsedTimer e;
            e.start();
            pgRun(raw, kpiNightsSql());
            pgRun(raw, kpiIncomeSql());
            return msOf(e);
        });
        const double figures = ourFigures(conn);
        ratioFigures("kpi_year", "_postgres", figures, aggregate);
        startUpOnOldHistory(conn, "_postgres", ReadOccupancyFigures(conn, kYearFrom, kLastNight));
        // The raw session is finished before the connection closes and before the database is
        // dropped.
        PQfinish(raw);
        conn.close();
    }
    pgDropDatabase(server, QStringLiteral("lumvard_calendar_bench"));
}

} // namespace

// Creates all eleven tables, then writes 10 floors of 20 rooms, the nights, one check-in and one
// settlement per stay, and the rooms' history in one transaction. Revenue posting follows, then
// statistics. startUpOnOldHistory relies on the FJRQK rows written here to rebuild the check-ins'
// times.
void lumvard::bench::fillFiveYearsOfStays(Connection &conn) {
    for (const char *table :
         {"LCK", "FJK", "RZK", "KRXFK", "KRYDK", "YDDK", "FJRQK", "FBDK", "XFRZK", "SKLSK", "QJZTK"}) {
        QStringList statements;
        BuildCreateStatements(QString::fromLatin1(table), conn.engine(), statements);
        for (const QString &sql : statements)
            Command::run(conn, sql);
    }
    // The posting below runs after this commit, on rows already committed.
    Transaction t(conn);
    for (int floor = 1; floor <= 10; ++floor) {
        // Each floor's name is reused as F103_03 of its 20 rooms; F101_01 is the floor number
        // padded to three digits, e.g. "003".
        const QString name = QStringLiteral("%1楼").arg(floor);
        Command::run(conn, QStringLiteral("insert into LCK (F101_01, F101_02) values (:c, :n)"),
                     {{QStringLiteral("c"), QString::number(floor).rightJustified(3, QLatin1Char('0'))},
                      {QStringLiteral("n"), name}});
        for (int r = 1; r <= 20; ++r)
            Command::run(
                conn,
                QStringLiteral("insert into FJK (F103_01, F103_02, F103_03, F103_04, F103_05) "
                               "values (:r, '标准间', :f, '空房间', 180)"),
                {{QStringLiteral("r"),
                  QStringLiteral("%1%2").arg(floor, 2, 10, QLatin1Char('0')).arg(r, 2, 10, QLatin1Char('0'))},
                 {QStringLiteral("f"), name}});
    }
    const bool pg = conn.engine() == Engine::PostgreSQL;
    // last bounds the series at 1825. For room "0307" (307), night 10 has 10 % 4 = 2, so it is
    // held by stay 307 * 1000 + 2, written as "00307002"; night 11 (remainder 3) is the free
    // night. Each room gets 457 stays, numbered 0 to 456; the last stay holds only nights 1824 and
    // 1825. The highest number, 1020456, fits the eight-digit padding.
    const QString last = QString::number(kDays - 1);
    // Each room: nights n with n % 4 < 3 held by the stay n / 4, numbered room * 1000 + n / 4.
    Command::run(
        conn,
        pg ? QStringLiteral("insert into FJRQK (F110_01, F110_02, F110_03, F110_04) select F103_01, "
                            "date '2022-01-01' + n, '入住', lpad((cast(F103_01 as int) * 1000 + "
                            "n / 4)::text, 8, '0') from FJK cross join generate_series(0, ") +
                 last + QStringLiteral(") n where n % 4 < 3")
           : QStringLiteral("with recursive d(n) as (select 0 union all select n + 1 from d where n < ") +
                 last +
                 QStringLiteral(") insert into FJRQK (F110_01, F110_02, F110_03, F110_04) select "
                                "F103_01, date('2022-01-01', '+' || n || ' days'), '入住', "
                                "printf('%08d', cast(F103_01 as int) * 1000 + n / 4) from FJK, d "
                                "where n % 4 < 3"));
    // Every check-in gets this same F104_15 here; startUpOnOldHistory later rewrites it per stay.
    const QString stamp =
        pg ? QStringLiteral("timestamp '2022-01-01 14:00:00'") : QStringLiteral("'2022-01-01 14:00:00'");
    // One RZK row per stay number; min(F110_01) is its one room, since a stay's nights all share a
    // room.
    Command::run(conn, QStringLiteral("insert into RZK (F104_01, F104_02, F104_09, F104_15, F104_16) select "
                                      "F110_04, min(F110_01), '张三', ") +
                           stamp + QStringLiteral(", '是' from FJRQK group by F110_04"));
    // One KRXFK row per stay, dated from the day after its last night: F105_09 at 11:00, F105_10
    // at midnight, F105_11 its year and month. For example, a stay whose last night is night 10
    // settles on day 11.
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
    // The rooms' history is seeded in the same transaction as the rows it reads.
    SeedRoomHistory(conn);
    t.commit();
    QElapsedTimer posting;
    posting.start();
    // The count of posted settlements and the time go to stderr only.
    const int posted = PostUnpostedRoomRevenue(conn);
    std::fprintf(stderr, "%d settlements posted in %.0f ms\n", posted, msOf(posting));
    // Refreshes planner statistics after the bulk load; the statement is valid on both engines.
    Command::run(conn, QStringLiteral("analyze"));
}

// SQLite always runs; PostgreSQL runs only when testServer returns settings. The temporary
// directory is removed when dir goes out of scope, after both.
void lumvard::bench::runCalendarBench() {
    QTemporaryDir dir;
    benchSqliteCalendar(dir.path());
    if (const auto server = testServer()) {
        benchPostgresCalendar(*server);
    } else {
        std::fprintf(stderr, "PostgreSQL calendar figures skipped (LUMVARD_TEST_PG not set)\n");
    }
}

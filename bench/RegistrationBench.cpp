// Speed of filling a returning guest at check-in on a 200-room house with five years of registrations
// (stays of three nights with a free night between, one to three people each, 40 000 guests coming
// back again and again):
//  - guest_lookup_ratio: FindReturningGuest (data/registration/Registration) for 500 document numbers
//    typed at the desk, against the engine's own interface running the same indexed statement (the
//    latest row of the number with the count of its stays) with a bound value and reading its columns.
// PostgreSQL figures carry "_postgres" and are measured when LUMVARD_TEST_PG is set.
#include "data/SqlCreateTable.h"
#include "data/registration/Registration.h"
#include "platform/Command.h"

#include "Bench.h"
#include "BenchTools.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <string>
#include <vector>

using namespace lumvard;
using namespace lumvard::platform;
using namespace lumvard::bench;

namespace {

// Each stay lasts three nights and is followed by one free night, so a room has kDays / 4 = 456
// stays (integer division of 1826). Over 200 rooms that makes 91 200 stays.
constexpr int kDays = 1826;    // five years
constexpr int kGuests = 40000; // different people
constexpr int kLookups = 500;

// The latest row of the number and the count of its stays, as the engine's own program would read them.
const char *const kLookupSql = "select F117_01, F117_02, F117_03, F117_04, F117_05, F117_06, F117_07, "
                               "F117_08, F117_09, F117_10, F117_11, "
                               "F117_12, F117_13, F117_14, F117_15, F117_16, F117_17, F117_18, F117_19, "
                               "F117_20, F117_21, F117_22, F117_23, "
                               "F117_24, (select count(distinct F117_02) from LKDJK where F117_09=%1) from "
                               "LKDJK where F117_09=%1 order by "
                               "F117_09 desc, F117_16 desc limit 1";
// The 24 selected F117 columns plus the count subquery. The count is the last column, and the
// engine loops test it with row.last().
constexpr int kLookupColumns = 25;

// Pads the guest to nine digits after "G", for example guest 42 becomes "G000000042". This is the
// same text that fill writes with printf('G%09d') on SQLite and lpad(g, 9, '0') on PostgreSQL.
QString documentOf(int guest) {
    return QStringLiteral("G%1").arg(guest, 9, 10, QLatin1Char('0'));
}

// Each room r (0..199): stay s from night 4s for three nights, numbered r * 1000 + s, with 1 + (r + s) % 3
// people; person p of a stay is guest (r * 7919 + s * 104729 + p * 15485863) % kGuests.
void fill(Connection &conn) {
    QStringList statements;
    BuildCreateStatements(QStringLiteral("LKDJK"), conn.engine(), statements);
    for (const QString &sql : statements)
        Command::run(conn, sql);
    // The two engines get different statements that yield the same rows. PostgreSQL uses
    // generate_series and SQLite uses recursive counters, so all rows are produced inside the
    // engine by one insert.
    const bool pg = conn.engine() == Engine::PostgreSQL;
    const QString stays = QString::number(kDays / 4);
    const QString guests = QString::number(kGuests);
    // Worked row for r = 1, s = 2, p = 0: the stay number is 1002 and F117_01 is 1002 * 3 + 0 =
    // "00003006". The guest is (7919 + 2 * 104729) % 40000 = 17377, and that person is marked '是'
    // as the stay's first person. The arrival is 14:00 on night 8 and the departure 11:00 on night
    // 11. The largest guest product is 199 * 7919 + 455 * 104729 + 2 * 15485863, about 80 million,
    // which fits in a 32-bit integer.
    const QString sql =
        pg ? QStringLiteral(
                 "insert into LKDJK (F117_01, F117_02, F117_03, F117_04, F117_08, F117_09, F117_16, F117_17, "
                 "F117_19) select lpad(((r * 1000 + s) * 3 + p)::text, 8, '0'), lpad((r * 1000 + s)::text, "
                 "8, "
                 "'0'), case when p = 0 then '是' else '否' end, '旅客' || g, '990', 'G' || lpad(g::text, 9, "
                 "'0'), timestamp '2022-01-01 14:00:00' + (4 * s) * interval '1 day', timestamp '2022-01-01 "
                 "11:00:00' + (4 * s + 3) * interval '1 day', '已上传' from (select r, s, p, (r * 7919 + s * "
                 "104729 + p * 15485863) % ") +
                 guests + QStringLiteral(" as g from generate_series(0, 199) r, generate_series(0, ") +
                 stays + QStringLiteral(" - 1) s, generate_series(0, 2) p where p <= (r + s) % 3) x")
           : QStringLiteral(
                 "with recursive r(n) as (select 0 union all select n + 1 from r where n < 199), s(n) as "
                 "(select 0 union all select n + 1 from s where n < ") +
                 stays +
                 QStringLiteral(
                     " - 1), p(n) as (select 0 union all select n + 1 from p where n < 2) insert into LKDJK "
                     "(F117_01, F117_02, F117_03, F117_04, F117_08, F117_09, F117_16, F117_17, F117_19) "
                     "select "
                     "printf('%08d', (r.n * 1000 + s.n) * 3 + p.n), printf('%08d', r.n * 1000 + s.n), case "
                     "when "
                     "p.n = 0 then '是' else '否' end, '旅客' || ((r.n * 7919 + s.n * 104729 + p.n * "
                     "15485863) % ") +
                 guests +
                 QStringLiteral("), '990', printf('G%09d', (r.n * 7919 + s.n * 104729 + p.n * 15485863) % ") +
                 guests +
                 QStringLiteral("), datetime('2022-01-01 14:00:00', '+' || (4 * s.n) || ' days'), "
                                "datetime('2022-01-01 11:00:00', '+' || (4 * s.n + 3) || ' days'), '已上传' "
                                "from r, s, p where p.n <= (r.n + s.n) % 3");
    // One transaction around the single insert, committed before any lookup is timed.
    Transaction t(conn);
    Command::run(conn, sql);
    t.commit();
    // Refreshes PostgreSQL's planner statistics on the freshly filled table, so the timed lookups
    // are planned against the real row counts.
    if (pg) Command::run(conn, QStringLiteral("analyze LKDJK"));
}

// The typed numbers are guests (i * 7877) % 40000 for i = 0..499. For example i = 6 gives 47262 %
// 40000 = 7262, which becomes "G000007262".
std::vector<QString> typedNumbers() {
    std::vector<QString> out;
    for (int i = 0; i < kLookups; ++i)
        out.push_back(documentOf((i * 7877) % kGuests));
    return out;
}

// Best of five rounds of 500 FindReturningGuest calls. A lookup counts only when it returns a
// guest with at least one stay, and any round short of 500 goes to fail.
double ours(Connection &conn) {
    const std::vector<QString> numbers = typedNumbers();
    return bestOf(5, [&] {
        QElapsedTimer t;
        t.start();
        int found = 0;
        for (const QString &n : numbers)
            if (const auto g = registration::FindReturningGuest(conn, n); g && g->stays > 0) ++found;
        const double ms = msOf(t);
        if (found != kLookups) fail("guest_lookup", "not every guest found: " + std::to_string(found));
        return ms;
    });
}

// ---- SQLite -------------------------------------------------------------------------------------

double sqliteEngine(sqlite3 *db) {
    const std::vector<QString> numbers = typedNumbers();
    // QString::arg replaces every %1, so both uses of the number in kLookupSql become the one
    // parameter ?1. A single bind therefore serves the outer query and the count subquery.
    const std::string sql = QString::fromLatin1(kLookupSql).arg(QStringLiteral("?1")).toStdString();
    return bestOf(5, [&] {
        QElapsedTimer t;
        t.start();
        int found = 0;
        for (const QString &n : numbers) {
            const QByteArray key = n.toUtf8();
            // Each number is prepared, bound, stepped and finalized anew, so every lookup's time
            // includes its statement's parse. SQLITE_TRANSIENT makes SQLite keep its own copy of
            // the key.
            sqlite3_stmt *st = nullptr;
            if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
                fail(sql, sqlite3_errmsg(db));
            sqlite3_bind_text(st, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
            // With limit 1 this yields at most one row. The number counts as found when that row's
            // stay count is above zero.
            while (sqlite3_step(st) == SQLITE_ROW) {
                QStringList row;
                for (int c = 0; c < kLookupColumns; ++c)
                    row << sqliteText(st, c);
                if (row.last().toInt() > 0) ++found;
            }
            sqlite3_finalize(st);
        }
        const double ms = msOf(t);
        if (found != kLookups) fail("guest_lookup engine", "not every guest found");
        return ms;
    });
}

void benchSqlite(const QString &dir) {
    Connection conn;
    openNewSqlite(conn, dir + QStringLiteral("/registration.mdb"));
    QElapsedTimer t;
    t.start();
    fill(conn);
    std::fprintf(stderr, "sqlite: registrations filled in %.0f ms\n", msOf(t));
    // Uses the raw handle of the same connection, so both sides read the same file. The engine's
    // figure is measured before ours.
    const double engine = sqliteEngine(static_cast<sqlite3 *>(conn.sqliteHandle()));
    // An empty suffix marks the SQLite figures; the PostgreSQL run passes "_postgres".
    ratioFigures("guest_lookup", "", ours(conn), engine);
    conn.close();
}

// ---- PostgreSQL ---------------------------------------------------------------------------------

double postgresEngine(PGconn *c) {
    const std::vector<QString> numbers = typedNumbers();
    const std::string sql = QString::fromLatin1(kLookupSql).arg(QStringLiteral("$1")).toStdString();
    return bestOf(5, [&] {
        QElapsedTimer t;
        t.start();
        int found = 0;
        for (const QString &n : numbers) {
            const QByteArray key = n.toUtf8();
            const char *values[1] = {key.constData()};
            // The value is sent as text with no declared type, so the server infers it, and the
            // result comes back in text format. That is why PQgetvalue's strings are read as UTF-8
            // below.
            PGresult *r = PQexecParams(c, sql.c_str(), 1, nullptr, values, nullptr, nullptr, 0);
            if (PQresultStatus(r) != PGRES_TUPLES_OK) fail(sql, PQerrorMessage(c));
            for (int i = 0; i < PQntuples(r); ++i) {
                QStringList row;
                for (int col = 0; col < kLookupColumns; ++col)
                    row << QString::fromUtf8(PQgetvalue(r, i, col));
                if (row.last().toInt() > 0) ++found;
            }
            PQclear(r);
        }
        const double ms = msOf(t);
        if (found != kLookups) fail("guest_lookup engine", "not every guest found");
        return ms;
    });
}

void benchPostgres(const ConnectionSettings &server) {
    const QString name = QStringLiteral("lumvard_registration_bench");
    // The bench runs in a database of its own. The settings are copied from the server's with only
    // the database name changed.
    pgCreateDatabase(server, name);
    ConnectionSettings s = server;
    s.database = name;
    {
        Connection conn;
        openOrFail(conn, s);
        QElapsedTimer t;
        t.start();
        fill(conn);
        std::fprintf(stderr, "postgres: registrations filled in %.0f ms\n", msOf(t));
        // A second, plain libpq connection to the same bench database, for the engine's side of
        // the ratio.
        PGconn *raw = pgOpen(server, name);
        const double engine = postgresEngine(raw);
        ratioFigures("guest_lookup", "_postgres", ours(conn), engine);
        // Both connections are closed inside the block before the database is dropped, since
        // PostgreSQL refuses to drop a database that still has sessions.
        PQfinish(raw);
        conn.close();
    }
    pgDropDatabase(server, name);
}

} // namespace

void lumvard::bench::runRegistrationBench() {
    QTemporaryDir dir;
    benchSqlite(dir.path());
    // PostgreSQL figures are only measured when the test server settings are present. Otherwise
    // the SQLite figures stand alone and the skip is reported on stderr.
    if (const auto server = testServer()) {
        benchPostgres(*server);
    } else {
        std::fprintf(stderr, "PostgreSQL registration figures skipped (LUMVARD_TEST_PG not set)\n");
    }
}

// Speed of the advance bookings on the room calendar (FJRQK), each against the engine's own statements
// doing the same through its C interface:
//  - book_7n_ratio: MakeBookings of one room for 7 nights with a deposit (its number, the nights checked
//    free, the booking row, 7 night rows and the deposit's ledger row in one transaction), against the
//    booking row, the 7 night rows and the ledger row inserted in one transaction by statements
//    prepared once (the median of 7 paired runs); on SQLite also without the commit's flush on either
//    side (book_7n_ratio_noflush), which shows the work of the statements alone;
//  - free_rooms_200x14_ratio: the rooms of a 200-room house free for every night of a 14-night range,
//    over 5 years of nights, through the booking window's room-list statement (FreeForNights) opened in
//    a dataset, against the same statement read into a plain table.
// Prints "name value" lines; the PostgreSQL figures carry "_postgres" and are measured when
// LUMVARD_TEST_PG is set.
#include "data/DM.h"
#include "data/SqlCreateTable.h"
#include "data/audit/BusinessDay.h"
#include "data/calendar/AdvanceBookings.h"
#include "data/ledger/Ledger.h"
#include "foundation/Clock.h"
#include "platform/Command.h"
#include "platform/Query.h"

#include "Bench.h"
#include "BenchTools.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <string>
#include <vector>

using namespace lumvard;
using namespace lumvard::platform;
using namespace lumvard::bench;

namespace {

constexpr int kRooms = 200;
const QDate kFirstNight(2022, 1, 1);
const QDate kEndNight(2027, 1, 1);  // five years of nights before it
const QDate kRangeFrom(2024, 7, 1); // the 14 nights looked for
const QDate kRangeTo = kRangeFrom.addDays(14);
const QDate kBookFrom(2027, 2, 1); // bookings made by the benchmark, after the calendar
constexpr int kBookings = 100;     // per run

std::string roomNo(int i) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04d", 1001 + i);
    return buf;
}

std::string day(const QDate &d) {
    return d.toString(QStringLiteral("yyyy-MM-dd")).toStdString();
}

// The calendar's rows: each room held in stays of 1-7 nights with gaps of 0-4; the even rooms are
// left free over the range looked for, so about half the house is listed.
void forEachNight(const std::function<void(const std::string &room, const std::string &night,
                                           const char *kind, const std::string &holder)> &row) {
    unsigned h = 12345;
    auto next = [&h](unsigned n) {
        h = h * 1103515245u + 12345u;
        return (h >> 16) % n;
    };
    int holder = 0;
    for (int r = 0; r < kRooms; ++r) {
        const std::string room = roomNo(r);
        QDate d = kFirstNight.addDays(int(next(5)));
        while (d < kEndNight) {
            const int nights = 1 + int(next(7));
            char no[12];
            std::snprintf(no, sizeof no, "%08d", ++holder % 100000000);
            const char *kind = next(3) == 0 ? "预订" : "入住";
            for (int i = 0; i < nights && d < kEndNight; ++i, d = d.addDays(1))
                if (r % 2 != 0 || d < kRangeFrom || d >= kRangeTo) row(room, day(d), kind, no);
            d = d.addDays(int(next(5)));
        }
    }
}

void createTables(Connection &conn) {
    // The business days too: every payment is dated by the open one, as in every database of the program.
    for (const char *table : {"FJK", "RZK", "KRYDK", "YDDK", "FJRQK", "SKLSK", "YYRK"}) {
        QStringList statements;
        BuildCreateStatements(QString::fromLatin1(table), conn.engine(), statements);
        for (const QString &sql : statements)
            Command::run(conn, sql);
    }
    {
        Transaction open(conn);
        OpenFirstBusinessDay(conn, Today());
        open.commit();
    }
    Transaction t(conn);
    for (int r = 0; r < kRooms; ++r)
        Command::run(
            conn,
            QStringLiteral("Insert into FJK (F103_01, F103_02, F103_03, F103_04, F103_05) values "
                           "(:room, :category, :floor, :status, :price)"),
            {{QStringLiteral("room"), QString::fromStdString(roomNo(r))},
             {QStringLiteral("category"), r % 3 ? QStringLiteral("标准间") : QStringLiteral("豪华间")},
             {QStringLiteral("floor"), QStringLiteral("一楼")},
             {QStringLiteral("status"), QStringLiteral("空房间")},
             {QStringLiteral("price"), 168.0 + r % 4 * 30}});
    t.commit();
}

// The booking window's room list: every room, free for the range, in room order.
QVariantMap roomListParams(QString &sql) {
    const SqlFilter free =
        FreeForNights(QStringLiteral("F103_01"), QStringLiteral("free"), kRangeFrom, kRangeTo);
    sql = QStringLiteral("Select * from FJK Where F103_01<>'' and ") + free.sql +
          QStringLiteral(" order by F103_01");
    return free.params;
}

double datasetFreeRooms(Connection &conn, int &rows) {
    QElapsedTimer t;
    t.start();
    QString sql;
    const QVariantMap params = roomListParams(sql);
    Query q(&conn);
    q.setSql(sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        q.bindValue(it.key(), it.value());
    q.open();
    rows = q.recordCount();
    return msOf(t);
}

// The booking the data layer writes for run `run`, booking `i`: 7 nights of one room after the calendar.
Booking benchBooking(int run, int i) {
    Booking b;
    b.room = QString::fromStdString(roomNo(i % kRooms));
    b.arrival = kBookFrom.addDays(7 * (i / kRooms) + 7 * 2 * run);
    b.departure = b.arrival.addDays(7);
    b.guest = QStringLiteral("王五");
    b.phone = QStringLiteral("13900000000");
    b.documentType = QStringLiteral("身份证");
    b.deposit = 100;
    b.operatorCode = QStringLiteral("1001");
    b.madeAt = QDateTime(kBookFrom.addDays(-10), QTime(9, 0));
    b.price = 168;
    return b;
}

double dataLayerBookings(TFDM &dm, int run) {
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < kBookings; ++i) {
        QList<Booking> one{benchBooking(run, i)};
        MakeBookings(dm, one);
    }
    return msOf(t);
}

// What differs between the engines.
struct EngineSide {
    const char *suffix;
    std::function<void()> fill;
    std::function<double(int &rows)> freeRooms; // ms
    std::function<double(int run)> bookings;    // ms for kBookings
    std::function<void()> dropBookings;
};

void measureBookings(const EngineSide &e, TFDM &dm, const std::string &s);

void measure(const EngineSide &e, Connection &conn, TFDM &dm) {
    QElapsedTimer fill;
    fill.start();
    e.fill();
    std::fprintf(stderr, "bookings%s: calendar filled in %.0f ms\n", e.suffix, msOf(fill));
    // The engine and the data layer take turns; each keeps its best run.
    double engine = 1e300, dataset = 1e300;
    int engineRows = 0, datasetRows = 0;
    for (int run = 0; run < 7; ++run) {
        engine = std::min(engine, e.freeRooms(engineRows));
        dataset = std::min(dataset, datasetFreeRooms(conn, datasetRows));
    }
    if (engineRows != datasetRows || datasetRows < kRooms / 2)
        fail("free rooms", std::to_string(engineRows) + " rows by the engine, " +
                               std::to_string(datasetRows) + " by the dataset");
    const std::string s = e.suffix;
    figure("free_rooms_200x14_rows" + s, datasetRows);
    figure("free_rooms_200x14_engine_ms" + s, engine);
    figure("free_rooms_200x14_query_ms" + s, dataset);
    figure("free_rooms_200x14_ratio" + s, dataset / engine);

    measureBookings(e, dm, s);
}

void measureBookings(const EngineSide &e, TFDM &dm, const std::string &s) {
    // The two sides run back to back, in turn first, and each pair gives a ratio: the median of the
    // pairs' ratios holds when the machine's load changes between pairs, as the best of each side
    // alone does not (each best may come from another moment).
    constexpr int kRuns = 7;
    double engine = 1e300, dataset = 1e300;
    std::vector<double> ratios;
    for (int run = 0; run < kRuns; ++run) {
        double engineMs = 0, datasetMs = 0;
        for (int side = 0; side < 2; ++side) {
            if ((side + run) % 2 == 0)
                engineMs = e.bookings(run);
            else
                datasetMs = dataLayerBookings(dm, run);
            e.dropBookings();
        }
        engine = std::min(engine, engineMs);
        dataset = std::min(dataset, datasetMs);
        ratios.push_back(datasetMs / engineMs);
    }
    std::nth_element(ratios.begin(), ratios.begin() + kRuns / 2, ratios.end());
    figure("book_7n_engine_ms" + s, engine / kBookings);
    figure("book_7n_query_ms" + s, dataset / kBookings);
    figure("book_7n_ratio" + s, ratios[kRuns / 2]);
}

// --- SQLite ----------------------------------------------------------------------------------------

sqlite3_stmt *sqlitePrepare(sqlite3 *db, const char *sql) {
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) fail(sql, sqlite3_errmsg(db));
    return st;
}

void sqliteStep(sqlite3 *db, sqlite3_stmt *st) {
    if (sqlite3_step(st) != SQLITE_DONE) fail("step", sqlite3_errmsg(db));
    sqlite3_reset(st);
}

void text(sqlite3_stmt *st, int i, const std::string &v) {
    sqlite3_bind_text(st, i, v.data(), int(v.size()), SQLITE_TRANSIENT);
}

const char *kInsertNight = "Insert into FJRQK (F110_01, F110_02, F110_03, F110_04) values (?, ?, ?, ?)";
const char *kInsertBooking =
    "Insert into YDDK (F109_01, F109_02, F109_03, F109_04, F109_05, F109_06, F109_07, F109_08, F109_09, "
    "F109_10, F109_11, F109_12, F109_13, F109_14, F109_16) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
    "?)";

const char *kInsertPayment = "Insert into SKLSK (F111_01, F111_02, F111_03, F111_04, F111_05, F111_06, "
                             "F111_07, F111_08, F111_09, F111_10, F111_11, F111_12, F111_13, F111_14) "
                             "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

// The 14 values of the deposit's ledger row of booking `bookingNo`, in kInsertPayment's order, as the
// data layer writes it.
std::vector<std::string> paymentRow(const Booking &b, const std::string &bookingNo, long long number) {
    char no[24];
    std::snprintf(no, sizeof no, "%08lld", number);
    return {no,
            b.madeAt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toStdString(),
            b.operatorCode.toStdString(),
            PaymentKind::Deposit.toStdString(),
            b.payMethod.toStdString(),
            "100",
            b.room.toStdString(),
            b.guest.toStdString(),
            LedgerDocument::Booking.toStdString(),
            bookingNo,
            "",
            "",
            "",
            day(b.madeAt.date())};
}

// The 15 values of a booking row as text, in kInsertBooking's order.
std::vector<std::string> bookingRow(const Booking &b, int number) {
    char no[12];
    std::snprintf(no, sizeof no, "%08d", number);
    return {no,
            b.room.toStdString(),
            day(b.arrival),
            b.guest.toStdString(),
            b.phone.toStdString(),
            b.documentType.toStdString(),
            "",
            "",
            "100",
            day(b.departure),
            "预订",
            b.operatorCode.toStdString(),
            b.madeAt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toStdString(),
            "",
            "168"};
}

void benchSqlite(const QString &dir) {
    ConnectionSettings s;
    s.engine = Engine::SQLite;
    s.filePath = dir + QStringLiteral("/bookings.db");
    QFile(s.filePath).open(QIODevice::WriteOnly); // the connection opens existing files only
    TFDM dm;
    if (!dm.OpenConnection(dm.DBConn, s)) fail("open", dm.lastError().toStdString());
    createTables(dm.DBConn);
    sqlite3 *raw = nullptr;
    sqlite3_open(s.filePath.toUtf8().constData(), &raw);
    sqlite3_busy_timeout(raw, 10000);
    QString listSql;
    const QVariantMap listParams = roomListParams(listSql);
    EngineSide e{
        "",
        [raw] {
            sqliteRun(raw, "BEGIN");
            sqlite3_stmt *st = sqlitePrepare(raw, kInsertNight);
            forEachNight([&](const std::string &room, const std::string &night, const char *kind,
                             const std::string &holder) {
                text(st, 1, room), text(st, 2, night), text(st, 3, kind), text(st, 4, holder);
                sqliteStep(raw, st);
            });
            sqlite3_finalize(st);
            sqliteRun(raw, "COMMIT");
            sqliteRun(raw, "ANALYZE");
        },
        [raw, listSql, listParams](int &rows) {
            QElapsedTimer t;
            t.start();
            sqlite3_stmt *st = sqlitePrepare(raw, listSql.toUtf8().constData());
            for (auto it = listParams.cbegin(); it != listParams.cend(); ++it)
                text(st, sqlite3_bind_parameter_index(st, (QLatin1Char(':') + it.key()).toUtf8().constData()),
                     it.value().toString().toStdString());
            std::vector<std::string> table;
            rows = 0;
            const int n = sqlite3_column_count(st);
            while (sqlite3_step(st) == SQLITE_ROW) {
                ++rows;
                for (int c = 0; c < n; ++c) {
                    const auto *v = reinterpret_cast<const char *>(sqlite3_column_text(st, c));
                    table.emplace_back(v ? v : "");
                }
            }
            sqlite3_finalize(st);
            return msOf(t);
        },
        [raw](int run) {
            QElapsedTimer t;
            t.start();
            sqlite3_stmt *booking = sqlitePrepare(raw, kInsertBooking);
            sqlite3_stmt *night = sqlitePrepare(raw, kInsertNight);
            sqlite3_stmt *payment = sqlitePrepare(raw, kInsertPayment);
            long long paymentNo = 0; // the ledger keeps its rows: numbers after the last
            sqliteRows(raw, "Select coalesce(max(cast(F111_01 as integer)), 0) From SKLSK",
                       [&](sqlite3_stmt *st) { paymentNo = sqlite3_column_int64(st, 0); });
            for (int i = 0; i < kBookings; ++i) {
                const Booking b = benchBooking(run, i);
                sqliteRun(raw, "BEGIN IMMEDIATE");
                const std::vector<std::string> row = bookingRow(b, i + 1);
                for (int c = 0; c < int(row.size()); ++c)
                    text(booking, c + 1, row[size_t(c)]);
                sqliteStep(raw, booking);
                const std::string room = b.room.toStdString(), no = row[0];
                for (QDate d = b.arrival; d < b.departure; d = d.addDays(1)) {
                    text(night, 1, room), text(night, 2, day(d)), text(night, 3, "预订"), text(night, 4, no);
                    sqliteStep(raw, night);
                }
                const std::vector<std::string> paid = paymentRow(b, no, ++paymentNo);
                for (int c = 0; c < int(paid.size()); ++c)
                    text(payment, c + 1, paid[size_t(c)]);
                sqliteStep(raw, payment);
                sqliteRun(raw, "COMMIT");
            }
            sqlite3_finalize(booking);
            sqlite3_finalize(night);
            sqlite3_finalize(payment);
            return msOf(t);
        },
        [raw] {
            sqliteRun(raw, "DELETE FROM YDDK");
            sqliteRun(raw, "DELETE FROM FJRQK WHERE F110_02 >= '2027-02-01'");
        }};
    measure(e, dm.DBConn, dm);
    // Again without waiting for the disk on either side: a commit's flush on a shared disk varies by
    // more than the work of the statements, which this shows.
    sqliteRun(raw, "PRAGMA synchronous=OFF");
    Command::run(dm.DBConn, QStringLiteral("PRAGMA synchronous=OFF"));
    measureBookings(e, dm, "_noflush");
    sqlite3_close(raw);
    dm.DBConn.close();
}

// --- PostgreSQL ------------------------------------------------------------------------------------

void pgPrepared(PGconn *c, const char *name, const std::vector<std::string> &values) {
    std::vector<const char *> v;
    for (const std::string &s : values)
        v.push_back(s.c_str());
    PGresult *r = PQexecPrepared(c, name, int(v.size()), v.data(), nullptr, nullptr, 0);
    if (PQresultStatus(r) != PGRES_COMMAND_OK) fail(name, PQerrorMessage(c));
    PQclear(r);
}

// The engine's form of a statement with "?" for its values: $1, $2...
std::string numbered(const char *sql) {
    std::string out;
    int n = 0;
    for (const char *p = sql; *p; ++p)
        out += *p == '?' ? "$" + std::to_string(++n) : std::string(1, *p);
    return out;
}

// The engine's form of a statement with named parameters: $1, $2... in the order of `names`.
std::string numbered(QString sql, const QStringList &names) {
    for (int i = 0; i < names.size(); ++i)
        sql.replace(QLatin1Char(':') + names[i], QStringLiteral("$%1").arg(i + 1));
    return sql.toStdString();
}

void benchPostgres(const ConnectionSettings &server) {
    const QString name = QStringLiteral("lumvard_bench_bookings");
    pgCreateDatabase(server, name);
    ConnectionSettings s = server;
    s.database = name;
    {
        TFDM dm;
        if (!dm.OpenConnection(dm.DBConn, s)) fail("open", dm.lastError().toStdString());
        createTables(dm.DBConn);
        PGconn *raw = pgOpen(server, name);
        QString listSql;
        const QVariantMap listParams = roomListParams(listSql);
        // Longest names first, so that ":free_to" is not taken for part of a longer name.
        QStringList names = listParams.keys();
        std::sort(names.begin(), names.end(),
                  [](const QString &a, const QString &b) { return a.size() > b.size(); });
        const std::string engineSql = numbered(listSql, names);
        std::vector<std::string> values;
        for (const QString &n : names)
            values.push_back(listParams.value(n).toString().toStdString());
        EngineSide e{
            "_postgres",
            [raw] {
                PGresult *r = PQexec(raw, "COPY FJRQK (F110_01, F110_02, F110_03, F110_04) FROM STDIN");
                PQclear(r);
                std::string buf;
                forEachNight([&](const std::string &room, const std::string &night, const char *kind,
                                 const std::string &holder) {
                    buf += room + '\t' + night + '\t' + kind + '\t' + holder + '\n';
                    if (buf.size() > 1 << 20) {
                        PQputCopyData(raw, buf.data(), int(buf.size()));
                        buf.clear();
                    }
                });
                PQputCopyData(raw, buf.data(), int(buf.size()));
                PQputCopyEnd(raw, nullptr);
                r = PQgetResult(raw);
                if (PQresultStatus(r) != PGRES_COMMAND_OK) fail("copy", PQerrorMessage(raw));
                PQclear(r);
                while ((r = PQgetResult(raw)))
                    PQclear(r);
                pgRun(raw, "VACUUM ANALYZE FJRQK");
                pgRun(raw, "VACUUM ANALYZE FJK");
            },
            [raw, engineSql, values](int &rows) {
                QElapsedTimer t;
                t.start();
                std::vector<const char *> v;
                for (const std::string &value : values)
                    v.push_back(value.c_str());
                PGresult *r = PQexecParams(raw, engineSql.c_str(), int(v.size()), nullptr, v.data(), nullptr,
                                           nullptr, 0);
                if (PQresultStatus(r) != PGRES_TUPLES_OK) fail("free rooms", PQerrorMessage(raw));
                rows = PQntuples(r);
                std::vector<std::string> table;
                for (int i = 0; i < rows; ++i)
                    for (int k = 0; k < PQnfields(r); ++k)
                        table.emplace_back(PQgetvalue(r, i, k), size_t(PQgetlength(r, i, k)));
                PQclear(r);
                return msOf(t);
            },
            [raw](int run) {
                QElapsedTimer t;
                t.start();
                PQclear(PQprepare(raw, "booking", numbered(kInsertBooking).c_str(), 15, nullptr));
                PQclear(PQprepare(raw, "night", numbered(kInsertNight).c_str(), 4, nullptr));
                PQclear(PQprepare(raw, "payment", numbered(kInsertPayment).c_str(), 14, nullptr));
                PGresult *last = PQexec(raw, "Select coalesce(max(cast(F111_01 as integer)), 0) From SKLSK");
                long long paymentNo = std::atoll(PQgetvalue(last, 0, 0)); // numbers after the ledger's last
                PQclear(last);
                for (int i = 0; i < kBookings; ++i) {
                    const Booking b = benchBooking(run, i);
                    pgRun(raw, "BEGIN");
                    const std::vector<std::string> row = bookingRow(b, i + 1);
                    pgPrepared(raw, "booking", row);
                    for (QDate d = b.arrival; d < b.departure; d = d.addDays(1))
                        pgPrepared(raw, "night", {b.room.toStdString(), day(d), "预订", row[0]});
                    pgPrepared(raw, "payment", paymentRow(b, row[0], ++paymentNo));
                    pgRun(raw, "COMMIT");
                }
                const double elapsed = msOf(t);
                pgRun(raw, "DEALLOCATE booking");
                pgRun(raw, "DEALLOCATE night");
                pgRun(raw, "DEALLOCATE payment");
                return elapsed;
            },
            [raw] {
                pgRun(raw, "DELETE FROM YDDK");
                pgRun(raw, "DELETE FROM FJRQK WHERE F110_02 >= '2027-02-01'");
                pgRun(raw, "VACUUM FJRQK");
                pgRun(raw, "VACUUM YDDK");
            }};
        measure(e, dm.DBConn, dm);
        PQfinish(raw);
        dm.DBConn.close();
    }
    pgDropDatabase(server, name);
}

} // namespace

void lumvard::bench::runBookingBench() {
    const QString only = qEnvironmentVariable("LUMVARD_BENCH_ENGINE"); // "sqlite" or "postgres"
    QTemporaryDir dir;
    if (only.isEmpty() || only == QLatin1String("sqlite")) benchSqlite(dir.path());
    const auto server = testServer();
    if (server && (only.isEmpty() || only == QLatin1String("postgres"))) {
        benchPostgres(*server);
    } else if (only.isEmpty()) {
        std::fprintf(stderr, "PostgreSQL skipped (LUMVARD_TEST_PG not set)\n");
    }
}

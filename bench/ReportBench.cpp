// Speed of the cash reports and the income charts on a large room-income journal (KRXFK):
//  - report_day_*: today's rows of the daily report on a journal of 1 M rows and on one of 10 k rows,
//    with the same 200 rows on the reported day; the ratio shows whether the report reads the day or
//    the whole journal;
//  - chart_month_*: a year's month trend over 1 M settlements of that year, against the engine's own
//    aggregate of the same rows (the same year's months, a plain sum by GROUP BY, through its C
//    interface); what the ratio shows is the price of exact cents and of the dataset layer.
// Prints one "name value" line per figure; the PostgreSQL figures carry "_postgres" and are measured
// when LUMVARD_TEST_PG is set.
#include "data/SqlCreateTable.h"
#include "data/ledger/CashReports.h"
#include "platform/Command.h"
#include "platform/Query.h"

#include "Bench.h"
#include "BenchTools.h"

#include <QElapsedTimer>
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

const QDate kReportDay(2026, 1, 15);
const int kRowsOnReportDay = 200;
const int kYear = 2025;

// Row i of a journal of `total` rows: the first kRowsOnReportDay on the reported day, the rest spread
// over the year before it. Eleven texts, as COPY or the binder takes them.
struct RowText {
    char serial[12], room[12], price[24], days[24], amount[32], stamp[40], day[40], month[24];
};

RowText makeRow(int i, int total) {
    static const double prices[] = {88, 128, 168, 298, 153.9};
    RowText r{};
    std::snprintf(r.serial, sizeof r.serial, "%08d", i + 1);
    std::snprintf(r.room, sizeof r.room, "%02d%02d", 1 + i % 12, 1 + (i / 12) % 30);
    const double price = prices[i % 5];
    const double days = 1 + (i % 7) * 0.5;
    std::snprintf(r.price, sizeof r.price, "%.2f", price);
    std::snprintf(r.days, sizeof r.days, "%.1f", days);
    std::snprintf(r.amount, sizeof r.amount, "%.2f", price * days);
    QDate d;
    if (i < kRowsOnReportDay) {
        d = kReportDay;
    } else {
        const long long k = i - kRowsOnReportDay;
        d = QDate(kYear, 1, 1).addDays(int(k * 365 / std::max(1, total - kRowsOnReportDay)));
    }
    const int secs = int((i * 7919LL) % 86400);
    std::snprintf(r.stamp, sizeof r.stamp, "%04d-%02d-%02d %02d:%02d:%02d", d.year(), d.month(), d.day(),
                  secs / 3600, secs / 60 % 60, secs % 60);
    std::snprintf(r.day, sizeof r.day, "%04d-%02d-%02d 00:00:00", d.year(), d.month(), d.day());
    std::snprintf(r.month, sizeof r.month, "%04d-%02d", d.year(), d.month());
    return r;
}

void createJournal(Connection &conn) {
    QStringList statements;
    BuildCreateStatements(QStringLiteral("KRXFK"), conn.engine(), statements);
    for (const QString &sql : statements)
        Command::run(conn, sql);
}

// The daily report as the window runs it: the statement opened in a dataset, every row read.
double dailyReport(Connection &conn, int expectedRows) {
    return bestOf(5, [&] {
        QElapsedTimer t;
        t.start();
        const BoundStatement s = DailyReportStatement(CashJournal::Settlements, kReportDay);
        Query q(&conn);
        q.setSql(s.sql);
        for (auto it = s.params.cbegin(); it != s.params.cend(); ++it)
            q.bindValue(it.key(), it.value());
        q.open();
        const double e = msOf(t);
        if (q.recordCount() != expectedRows) {
            std::fprintf(stderr, "daily report: %d rows, expected %d\n", q.recordCount(), expectedRows);
            std::exit(1);
        }
        return e;
    });
}

// The month trend as the window reads it: the statement opened in a dataset and its points taken.
double monthChart(Connection &conn) {
    return bestOf(3, [&] {
        QElapsedTimer t;
        t.start();
        const BoundStatement s = MonthIncomeStatement(QString::number(kYear));
        Query q(&conn);
        q.setSql(s.sql);
        for (auto it = s.params.cbegin(); it != s.params.cend(); ++it)
            q.bindValue(it.key(), it.value());
        q.open();
        const QList<IncomePoint> points = IncomePoints(q);
        const double e = msOf(t);
        if (points.size() != 12) {
            std::fprintf(stderr, "month chart: %lld points, expected 12\n",
                         static_cast<long long>(points.size()));
            std::exit(1);
        }
        return e;
    });
}

const char *kEngineAggregate = "select F105_11, sum(F105_07) from KRXFK where F105_11>='2025-' and "
                               "F105_11<'2025.' group by F105_11";
static_assert(kYear == 2025, "the engine's aggregate reads the chart's year");

// ---- SQLite -------------------------------------------------------------------------------------

void sqliteFill(sqlite3 *db, int total) {
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(
        db,
        "insert into KRXFK (F105_01, F105_02, F105_03, F105_04, F105_05, F105_06, F105_07, F105_08, "
        "F105_09, F105_10, F105_11) values (?, ?, '标准间', '住宿费', ?, ?, ?, '1001', ?, ?, ?)",
        -1, &st, nullptr);
    for (int i = 0; i < total; ++i) {
        const RowText r = makeRow(i, total);
        sqlite3_bind_text(st, 1, r.serial, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, r.room, -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(st, 3, std::atof(r.price));
        sqlite3_bind_double(st, 4, std::atof(r.days));
        sqlite3_bind_double(st, 5, std::atof(r.amount));
        sqlite3_bind_text(st, 6, r.stamp, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 7, r.day, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 8, r.month, -1, SQLITE_TRANSIENT);
        if (sqlite3_step(st) != SQLITE_DONE) {
            std::fprintf(stderr, "sqlite insert: %s\n", sqlite3_errmsg(db));
            std::exit(1);
        }
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "ANALYZE", nullptr, nullptr, nullptr);
}

double sqliteAggregate(sqlite3 *db) {
    return bestOf(3, [&] {
        QElapsedTimer t;
        t.start();
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, kEngineAggregate, -1, &st, nullptr);
        int rows = 0;
        while (sqlite3_step(st) == SQLITE_ROW)
            ++rows;
        sqlite3_finalize(st);
        return rows > 0 ? msOf(t) : 0.0;
    });
}

void benchSqlite(const QString &dir, int big, int small) {
    double day[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
        const int total = k == 0 ? big : small;
        const QString path = QStringLiteral("%1/reports_%2.mdb").arg(dir).arg(total);
        Connection conn;
        openNewSqlite(conn, path);
        createJournal(conn);
        auto *raw = static_cast<sqlite3 *>(conn.sqliteHandle());
        QElapsedTimer fill;
        fill.start();
        sqliteFill(raw, total);
        std::fprintf(stderr, "sqlite: %d settlements filled in %.0f ms\n", total, msOf(fill));
        day[k] = dailyReport(conn, kRowsOnReportDay);
        if (k == 0) {
            const double chart = monthChart(conn);
            const double engine = sqliteAggregate(raw);
            ratioFigures("chart_month_1m", "", chart, engine);
        }
        conn.close();
    }
    figure("report_day_1m_ms", day[0]);
    figure("report_day_10k_ms", day[1]);
    figure("report_day_1m_over_10k", day[0] / day[1]);
}

// ---- PostgreSQL ---------------------------------------------------------------------------------

void pgFill(PGconn *c, int total) {
    PGresult *start = PQexec(c, "COPY KRXFK (F105_01, F105_02, F105_03, F105_04, F105_05, F105_06, F105_07, "
                                "F105_08, F105_09, F105_10, F105_11) FROM STDIN");
    if (PQresultStatus(start) != PGRES_COPY_IN) {
        std::fprintf(stderr, "copy: %s\n", PQerrorMessage(c));
        std::exit(1);
    }
    PQclear(start);
    std::string buf;
    for (int i = 0; i < total; ++i) {
        const RowText r = makeRow(i, total);
        buf += std::string(r.serial) + "\t" + r.room + "\t标准间\t住宿费\t" + r.price + "\t" + r.days + "\t" +
               r.amount + "\t1001\t" + r.stamp + "\t" + r.day + "\t" + r.month + "\n";
        if (buf.size() > (1 << 20) || i + 1 == total) {
            PQputCopyData(c, buf.data(), int(buf.size()));
            buf.clear();
        }
    }
    PQputCopyEnd(c, nullptr);
    PGresult *r = PQgetResult(c);
    if (PQresultStatus(r) != PGRES_COMMAND_OK) {
        std::fprintf(stderr, "copy: %s\n", PQerrorMessage(c));
        std::exit(1);
    }
    PQclear(r);
    pgRun(c, "ANALYZE KRXFK");
}

double pgAggregate(PGconn *c) {
    return bestOf(3, [&] {
        QElapsedTimer t;
        t.start();
        PGresult *r = PQexec(c, kEngineAggregate);
        const int rows = PQntuples(r);
        PQclear(r);
        return rows > 0 ? msOf(t) : 0.0;
    });
}

void benchPostgres(const ConnectionSettings &server, int big, int small) {
    double day[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
        const int total = k == 0 ? big : small;
        pgCreateDatabase(server, QStringLiteral("lumvard_report_bench"));
        ConnectionSettings s = server;
        s.database = QStringLiteral("lumvard_report_bench");
        {
            Connection conn;
            openOrFail(conn, s);
            createJournal(conn);
            PGconn *raw = pgOpen(server, QStringLiteral("lumvard_report_bench"));
            QElapsedTimer fill;
            fill.start();
            pgFill(raw, total);
            std::fprintf(stderr, "postgres: %d settlements filled in %.0f ms\n", total, msOf(fill));
            day[k] = dailyReport(conn, kRowsOnReportDay);
            if (k == 0) {
                const double chart = monthChart(conn);
                const double engine = pgAggregate(raw);
                ratioFigures("chart_month_1m", "_postgres", chart, engine);
            }
            PQfinish(raw);
            conn.close();
        }
        pgDropDatabase(server, QStringLiteral("lumvard_report_bench"));
    }
    figure("report_day_1m_ms_postgres", day[0]);
    figure("report_day_10k_ms_postgres", day[1]);
    figure("report_day_1m_over_10k_postgres", day[0] / day[1]);
}

} // namespace

void lumvard::bench::runReportBench() {
    const int big = qEnvironmentVariableIntValue("LUMVARD_BENCH_REPORT_BIG") > 0
                        ? qEnvironmentVariableIntValue("LUMVARD_BENCH_REPORT_BIG")
                        : 1000000;
    const int small = 10000;
    QTemporaryDir dir;
    benchSqlite(dir.path(), big, small);
    const auto server = testServer();
    if (server) {
        benchPostgres(*server, big, small);
    } else {
        std::fprintf(stderr, "PostgreSQL report figures skipped (LUMVARD_TEST_PG not set)\n");
    }
}

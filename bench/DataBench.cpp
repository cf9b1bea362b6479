// Speed and memory of the dataset layer against the engines' own C interfaces, on the check-in journal
// (RZK). Prints one "name value" line per figure. PostgreSQL is measured when LUMVARD_TEST_PG is set
// ("host port user password", as scripts/with-postgres.sh exports it).
#include "platform/Query.h"

#include "Bench.h"
#include "BenchTools.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <libpq-fe.h>
#include <malloc.h>
#include <sqlite3.h>
#include <string>
#include <unistd.h>
#include <vector>

using namespace lumvard::platform;
using namespace lumvard::bench;

namespace {

// %1 is F104_15's type: datetime for SQLite, timestamp for PostgreSQL. The 17 columns match
// makeRow's 17 texts, kKinds and the 17 placeholders of both inserts.
const char *kCreate =
    "CREATE TABLE RZK (F104_01 varchar(8) NOT NULL DEFAULT '00000000', F104_02 varchar(4) NOT NULL DEFAULT "
    "'', "
    "F104_03 varchar(8) NOT NULL DEFAULT '', F104_04 float NOT NULL DEFAULT 0, F104_05 float NOT NULL "
    "DEFAULT 1, "
    "F104_06 float NOT NULL DEFAULT 0, F104_07 float NOT NULL DEFAULT 0, F104_08 float NOT NULL DEFAULT 0, "
    "F104_09 varchar(8) NOT NULL DEFAULT '', F104_10 varchar(8) NOT NULL DEFAULT '身份证', F104_11 "
    "varchar(20) NOT "
    "NULL DEFAULT '', F104_12 varchar(50) NOT NULL DEFAULT '', F104_13 int NOT NULL DEFAULT 0, F104_14 "
    "varchar(8) "
    "NOT NULL DEFAULT '', F104_15 %1 NOT NULL, F104_16 varchar(2) NOT NULL DEFAULT '否', F104_17 int NOT "
    "NULL "
    "DEFAULT 0, PRIMARY KEY (F104_01))";

// One realistic check-in, as the 17 texts the engines would hand back.
std::vector<std::string> makeRow(int i) {
    static const char *cats[] = {"标准间", "豪华间", "单人间", "套房"};
    static const double prices[] = {88, 128, 168, 298};
    static const double rates[] = {1, 0.9, 0.85, 0.8};
    static const char *family[] = {"王", "李", "张", "刘", "陈", "杨", "赵", "黄"};
    static const char *given[] = {"伟", "芳", "娜", "秀英", "敏", "静", "丽", "强", "磊", "军"};
    static const char *places[] = {"广东省广州市天河区体育西路", "北京市朝阳区建国路",
                                   "上海市浦东新区世纪大道", "浙江省杭州市西湖区文三路"};
    // The row depends only on i, so a batch with the same from and count gives the same rows every
    // run. h starts from i times a fixed multiplier, and each pick steps a linear congruential
    // generator and returns its bits from 16 up, modulo n. Every field below consumes picks in
    // order, so reordering or adding a pick changes every later field.
    unsigned h = unsigned(i) * 2654435761u;
    auto pick = [&h](unsigned n) {
        h = h * 1103515245u + 12345u;
        return (h >> 16) % n;
    };
    char buf[64];
    std::vector<std::string> r;
    std::snprintf(buf, sizeof buf, "%08d", i);
    r.emplace_back(buf);
    // Two two-digit numbers, 01 to 12 then 01 to 30.
    std::snprintf(buf, sizeof buf, "%02u%02u", 1 + pick(12), 1 + pick(30));
    r.emplace_back(buf);
    const unsigned c = pick(4);
    r.emplace_back(cats[c]);
    const double price = prices[c], rate = rates[pick(4)];
    std::snprintf(buf, sizeof buf, "%g", price);
    r.emplace_back(buf);
    std::snprintf(buf, sizeof buf, "%g", rate);
    r.emplace_back(buf);
    // The discounted price, e.g. 128 at rate 0.9 prints as "115.2".
    std::snprintf(buf, sizeof buf, "%.15g", price * rate);
    r.emplace_back(buf);
    // The deposit text is pushed twice, filling F104_07 and F104_08.
    const double deposit = pick(2) ? 500 : 200;
    std::snprintf(buf, sizeof buf, "%g", deposit);
    r.emplace_back(buf);
    r.emplace_back(buf);
    const unsigned g = pick(10);
    // Index 3 of given is already two characters, so it never takes a second; other names take a
    // second from the first three given names half the time.
    r.emplace_back(std::string(family[pick(8)]) + given[g] + (g != 3 && pick(2) ? given[pick(3)] : ""));
    r.emplace_back("身份证");
    // An 18-character text: "4401", two digits 00 to 19, "19", 50 to 99, a month, a day to 28,
    // then four digits.
    std::snprintf(buf, sizeof buf, "4401%02u19%02u%02u%02u%04u", pick(20), 50 + pick(50), 1 + pick(12),
                  1 + pick(28), pick(10000));
    r.emplace_back(buf);
    std::snprintf(buf, sizeof buf, "%u号", 1 + pick(300));
    r.emplace_back(std::string(places[pick(4)]) + buf);
    std::snprintf(buf, sizeof buf, "%u", pick(3));
    r.emplace_back(buf);
    r.emplace_back("1001");
    // The year runs 2010 to 2023, and days stop at 28 so every month is valid; the format matches
    // the one appendRows parses.
    std::snprintf(buf, sizeof buf, "20%02u-%02u-%02u %02u:%02u:%02u", 10 + pick(14), 1 + pick(12),
                  1 + pick(28), pick(24), pick(60), pick(60));
    r.emplace_back(buf);
    // Nine rows in ten take the first value.
    r.emplace_back(pick(10) ? "是" : "否");
    r.emplace_back("0");
    return r;
}

enum Kind { KText, KFloat, KInt, KDate };
// Per column, how the SQLite binder and appendRows convert the text. KDate is bound to SQLite as
// text but set on the dataset as a QDateTime.
const Kind kKinds[17] = {KText, KText, KText, KFloat, KFloat, KFloat, KFloat, KFloat, KText,
                         KText, KText, KText, KInt,   KText,  KDate,  KText,  KInt};

// The second field of statm is resident pages, times the page size; 0 if the file cannot be read.
long rssBytes() {
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toLong() * sysconf(_SC_PAGESIZE) : 0;
}

// --- SQLite ----------------------------------------------------------------------------------------

void sqliteBind(sqlite3_stmt *st, const std::vector<std::string> &r) {
    // SQLite placeholders are 1-based. SQLITE_STATIC requires r to outlive the step, which holds
    // because the caller keeps the row until after sqlite3_step.
    for (int c = 0; c < 17; ++c) {
        const std::string &v = r[size_t(c)];
        switch (kKinds[c]) {
        case KFloat:
            sqlite3_bind_double(st, c + 1, std::stod(v));
            break;
        case KInt:
            sqlite3_bind_int(st, c + 1, std::stoi(v));
            break;
        default:
            sqlite3_bind_text(st, c + 1, v.data(), int(v.size()), SQLITE_STATIC);
            break;
        }
    }
}

const char *kInsert = "INSERT INTO RZK VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";

void sqliteFill(sqlite3 *db, int from, int count) {
    sqlite3_stmt *st = nullptr;
    // The whole fill is one transaction with one prepared statement, reset after each row for
    // reuse. A failing insert exits the process.
    sqliteRun(db, "BEGIN");
    sqlite3_prepare_v2(db, kInsert, -1, &st, nullptr);
    for (int i = from; i < from + count; ++i) {
        const auto r = makeRow(i);
        sqliteBind(st, r);
        if (sqlite3_step(st) != SQLITE_DONE) {
            std::fprintf(stderr, "sqlite insert: %s\n", sqlite3_errmsg(db));
            std::exit(1);
        }
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqliteRun(db, "COMMIT");
}

// Reads every column of every row in its own type; returns the bytes of the rows as text.
double sqliteScan(sqlite3 *db, long long *rawBytes) {
    QElapsedTimer t;
    t.start();
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "select * from RZK", -1, &st, nullptr);
    long long bytes = 0;
    double sum = 0;
    const int n = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < n; ++c) {
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER:
                sum += double(sqlite3_column_int64(st, c));
                break;
            case SQLITE_FLOAT:
                sum += sqlite3_column_double(st, c);
                break;
            case SQLITE_TEXT:
                sum += *sqlite3_column_text(st, c);
                bytes += sqlite3_column_bytes(st, c);
                break;
            default:
                break;
            }
        }
    }
    sqlite3_finalize(st);
    const double elapsed = msOf(t);
    if (rawBytes) {
        // The size of the same rows as text, for the memory figure.
        long long text = 0;
        sqlite3_prepare_v2(db, "select * from RZK", -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            for (int c = 0; c < n; ++c) {
                sqlite3_column_text(st, c);
                text += sqlite3_column_bytes(st, c);
            }
        sqlite3_finalize(st);
        *rawBytes = text;
    }
    if (sum == 0.123) std::puts("");
    return elapsed;
}

// The process's growth while a dataset opens: the peak resident size during the open (reset before
// it) over the resident size before, after freed memory went back to the system.
long peakRssBytes() {
    // VmHWM is given in kB, hence the factor of 1024; 0 when the file or the line is missing.
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLong() * 1024;
    return 0;
}

// Writing "5" to clear_refs resets the peak resident size. It returns false where the file cannot
// be written, and queryOpen then falls back to the resident size after the open.
bool resetPeakRss() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

// Only constructing the Query, setting its SQL and opening it are timed. The outputs are optional,
// and q goes out of scope at return, so each call's cache goes before the next call's malloc_trim
// and measurement.
double queryOpen(Connection &c, long *rssDelta, qint64 *cache, int *rows) {
    malloc_trim(0);
    const long before = rssBytes();
    const bool peak = resetPeakRss();
    QElapsedTimer t;
    t.start();
    Query q(&c);
    q.setSql(QStringLiteral("select * from RZK"));
    q.open();
    const double elapsed = msOf(t);
    if (rssDelta) *rssDelta = (peak ? peakRssBytes() : rssBytes()) - before;
    if (cache) *cache = q.cacheBytes();
    if (rows) *rows = q.recordCount();
    return elapsed;
}

// For each row: append, set the 17 fields by kind from UTF-8 text, then post. Nothing reaches the
// database until the caller's applyUpdates.
void appendRows(Query &q, int from, int count) {
    const auto setRow = [&q](const std::vector<std::string> &r) {
        for (int c = 0; c < 17; ++c) {
            const QString v = QString::fromUtf8(r[size_t(c)].data(), qsizetype(r[size_t(c)].size()));
            Field f = q.field(c);
            switch (kKinds[c]) {
            case KFloat:
                f.setAsFloat(v.toDouble());
                break;
            case KInt:
                f.setAsInteger(v.toInt());
                break;
            case KDate:
                f.setAsDateTime(QDateTime::fromString(v, QStringLiteral("yyyy-MM-dd hh:mm:ss")));
                break;
            default:
                f.setAsString(v);
            }
        }
    };
    for (int i = from; i < from + count; ++i) {
        q.append();
        setRow(makeRow(i));
        q.post();
    }
}

// What differs between the engines: filling the table, the engine's own scan and batch of inserts.
struct EngineBench {
    const char *name; // suffix of the figures
    // The dataset layer's connection; the engine side uses the raw handle captured in the lambdas.
    Connection *conn;
    std::function<void(int from, int count)> fill;
    std::function<double(long long *rawBytes)> scan;  // ms; the rows' bytes as text
    std::function<double(int from, int count)> batch; // ms: prepared once, one transaction
    std::function<void()> dropBatch;                  // removes the rows of a batch
};

// Prints stem, underscore, engine name, e.g. "open_100k_ratio_sqlite".
void printFigure(const EngineBench &e, const char *stem, double value) {
    figure(std::string(stem) + '_' + e.name, value);
}

// The fills are cumulative: the first fills 0 to small - 1, the second adds only the rest, so with
// 100000 and 1000000 it fills from 100000 for 900000 rows. The table being measured at big
// includes the small rows.
void runBench(const EngineBench &e, int small, int big, int batch) {
    int have = 0;
    for (int n : {small, big}) {
        QElapsedTimer fill;
        fill.start();
        e.fill(have, n - have);
        have = n;
        std::fprintf(stderr, "%s: %d rows filled in %.0f ms\n", e.name, n, msOf(fill));
        long long rawBytes = 0;
        // Untimed: it records the rows' size as text and also warms the engine's side.
        e.scan(&rawBytes);
        long rss = 0;
        qint64 cache = 0;
        int rows = 0;
        queryOpen(*e.conn, nullptr, nullptr, nullptr); // warm
        // The engine and the dataset take turns, and each keeps its best run: a pause of the machine
        // costs one run, not the ratio.
        double engine = 1e300, query = 1e300;
        // Three runs above 200000 rows, otherwise five. rss, cache and rows keep the values of the
        // last run.
        for (int run = 0; run < (n > 200000 ? 3 : 5); ++run) {
            engine = std::min(engine, e.scan(nullptr));
            query = std::min(query, queryOpen(*e.conn, &rss, &cache, &rows));
        }
        // The tag follows which of the two passes this is, not its row count.
        const QByteArray tag = n == small ? "100k" : "1m";
        auto figure = [&](const char *stem, double value) {
            printFigure(e, (QByteArray(stem) + '_' + tag).constData(), value);
        };
        auto figureOf = [&](const char *stem, const char *what, double value) {
            printFigure(e, (QByteArray(stem) + '_' + tag + '_' + what).constData(), value);
        };
        figureOf("open", "engine_ms", engine);
        figureOf("open", "query_ms", query);
        figureOf("open", "ratio", query / engine);
        // Per-row sizes divide by the dataset's recordCount from the last open.
        figure("row_bytes_raw", double(rawBytes) / rows);
        figure("row_bytes_cache", double(cache) / rows);
        figure("row_bytes_rss", double(rss) / rows);
        figure("memory_ratio", double(cache) / double(rawBytes)); // held by the cache
        figure("rss_over_cache", double(rss) / double(cache));    // the process's growth while opening
    }

    // A batch of appended rows against the same inserts prepared once in one transaction.
    const int base = 50000000;
    double engine = 1e300, query = 1e300;
    // Each run inserts and removes the engine's batch, then the dataset's, so both insert into the
    // same table state.
    for (int run = 0; run < 5; ++run) {
        engine = std::min(engine, e.batch(base, batch));
        e.dropBatch();
        Query q(e.conn);
        // No key is 'A', so this opens an empty dataset with the table's fields to append to. Only
        // applyUpdates is timed, not appendRows.
        q.setSql(QStringLiteral("select * from RZK where F104_01='A'"));
        q.open();
        appendRows(q, base, batch);
        QElapsedTimer t;
        t.start();
        q.applyUpdates();
        query = std::min(query, msOf(t));
        e.dropBatch();
    }
    printFigure(e, "batch_10k_engine_ms", engine);
    printFigure(e, "batch_10k_query_ms", query);
    printFigure(e, "batch_10k_ratio", query / engine);
}

void benchSqlite(const QString &dir, int small, int big, int batch) {
    const QString path = dir + QStringLiteral("/bench.db");
    sqlite3 *raw = nullptr;
    // The table is created through the raw handle before the Connection opens the same file, so
    // both handles see it.
    sqlite3_open(path.toUtf8().constData(), &raw);
    sqliteRun(raw, "PRAGMA journal_mode=WAL");
    sqliteRun(raw, QString::fromUtf8(kCreate).arg(QStringLiteral("datetime")).toUtf8().constData());
    ConnectionSettings s;
    s.engine = Engine::SQLite;
    s.filePath = path;
    Connection conn;
    openOrFail(conn, s);
    EngineBench e{"sqlite",
                  &conn,
                  [raw](int from, int count) { sqliteFill(raw, from, count); },
                  [raw](long long *rawBytes) { return sqliteScan(raw, rawBytes); },
                  [raw](int from, int count) {
                      QElapsedTimer t;
                      t.start();
                      sqliteFill(raw, from, count);
                      return msOf(t);
                  },
                  [raw] { sqliteRun(raw, "DELETE FROM RZK WHERE F104_01 >= '50000000'"); }};
    runBench(e, small, big, batch);
    conn.close();
    // The dataset's connection is closed before the raw handle.
    sqlite3_close(raw);
}

// --- PostgreSQL ------------------------------------------------------------------------------------

void pgFill(PGconn *c, int from, int count) {
    // COPY text format: tab-separated fields, each row ending in a newline, sent in pieces
    // whenever the buffer passes 1 MiB. makeRow's texts contain no tabs, newlines or backslashes,
    // so nothing is escaped.
    PGresult *r = PQexec(c, "COPY RZK FROM STDIN");
    PQclear(r);
    std::string buf;
    for (int i = from; i < from + count; ++i) {
        const auto row = makeRow(i);
        for (int k = 0; k < 17; ++k) {
            buf += row[size_t(k)];
            buf += k == 16 ? '\n' : '\t';
        }
        if (buf.size() > 1 << 20) {
            PQputCopyData(c, buf.data(), int(buf.size()));
            buf.clear();
        }
    }
    PQputCopyData(c, buf.data(), int(buf.size()));
    PQputCopyEnd(c, nullptr);
    // The first result after PQputCopyEnd reports the COPY; the remaining results are drained so
    // the session can take the next command.
    r = PQgetResult(c);
    if (PQresultStatus(r) != PGRES_COMMAND_OK) {
        std::fprintf(stderr, "copy: %s\n", PQerrorMessage(c));
        std::exit(1);
    }
    PQclear(r);
    while ((r = PQgetResult(c)))
        PQclear(r);
}

// PQexec materialises the whole result, and its transfer and PQclear fall inside the timer. The
// first byte of each value is read, and PQgetlength counts text bytes, as SQLite's untimed pass
// does.
double pgScan(PGconn *c, long long *rawBytes) {
    QElapsedTimer t;
    t.start();
    PGresult *r = PQexec(c, "select * from RZK");
    const int rows = PQntuples(r), cols = PQnfields(r);
    long long bytes = 0;
    unsigned touch = 0;
    for (int i = 0; i < rows; ++i)
        for (int k = 0; k < cols; ++k) {
            touch += unsigned(*PQgetvalue(r, i, k));
            bytes += PQgetlength(r, i, k);
        }
    PQclear(r);
    const double e = msOf(t);
    if (rawBytes) *rawBytes = bytes;
    if (touch == 1) std::puts("");
    return e;
}

double pgBatch(PGconn *raw, int from, int count) {
    QElapsedTimer t;
    t.start();
    pgRun(raw, "BEGIN");
    // With no parameter types given, the server infers them from RZK's columns; every value is
    // sent as text.
    PGresult *p = PQprepare(
        raw, "ins", "INSERT INTO RZK VALUES ($1,$2,$3,$4,$5,$6,$7,$8,$9,$10,$11,$12,$13,$14,$15,$16,$17)", 17,
        nullptr);
    PQclear(p);
    for (int i = from; i < from + count; ++i) {
        const auto row = makeRow(i);
        const char *values[17];
        for (int k = 0; k < 17; ++k)
            values[k] = row[size_t(k)].c_str();
        PGresult *r = PQexecPrepared(raw, "ins", 17, values, nullptr, nullptr, 0);
        if (PQresultStatus(r) != PGRES_COMMAND_OK) {
            std::fprintf(stderr, "insert: %s\n", PQerrorMessage(raw));
            std::exit(1);
        }
        PQclear(r);
    }
    pgRun(raw, "COMMIT");
    const double elapsed = msOf(t);
    // Deallocated outside the timer, so "ins" can be prepared again on the next run.
    pgRun(raw, "DEALLOCATE ins");
    return elapsed;
}

void benchPostgres(const ConnectionSettings &server, int small, int big, int batch) {
    pgCreateDatabase(server, QStringLiteral("lumvard_bench"));
    PGconn *raw = pgOpen(server, QStringLiteral("lumvard_bench"));
    pgRun(raw, QString::fromUtf8(kCreate).arg(QStringLiteral("timestamp")).toUtf8().constData());
    ConnectionSettings s = server;
    s.database = QStringLiteral("lumvard_bench");
    Connection conn;
    openOrFail(conn, s);
    EngineBench e{"postgres",
                  &conn,
                  [raw](int from, int count) {
                      // The VACUUM ANALYZE is part of fill, so it counts in the fill time printed
                      // to stderr but in no figure.
                      pgFill(raw, from, count);
                      pgRun(raw, "VACUUM ANALYZE RZK");
                  },
                  [raw](long long *rawBytes) { return pgScan(raw, rawBytes); },
                  [raw](int from, int count) { return pgBatch(raw, from, count); },
                  [raw] {
                      // Vacuumed too: the next batch would otherwise check its keys against the dead
                      // rows of this one, and the later of two runs would pay for the earlier.
                      pgRun(raw, "DELETE FROM RZK WHERE F104_01 >= '50000000'");
                      pgRun(raw, "VACUUM RZK");
                  }};
    runBench(e, small, big, batch);
    conn.close();
    PQfinish(raw);
    // Dropped after both sessions end, since PostgreSQL will not drop a database that still has
    // sessions.
    pgDropDatabase(server, QStringLiteral("lumvard_bench"));
}

} // namespace

void lumvard::bench::runDataBench() {
    // qEnvironmentVariableIntValue gives 0 when the variable is unset or not a number, which
    // selects the default.
    const int small = qEnvironmentVariableIntValue("LUMVARD_BENCH_SMALL") > 0
                          ? qEnvironmentVariableIntValue("LUMVARD_BENCH_SMALL")
                          : 100000;
    const int big = qEnvironmentVariableIntValue("LUMVARD_BENCH_BIG") > 0
                        ? qEnvironmentVariableIntValue("LUMVARD_BENCH_BIG")
                        : 1000000;
    const int batch = 10000;
    // Empty runs both engines; any other value runs only the engine it names.
    const QString only = qEnvironmentVariable("LUMVARD_BENCH_ENGINE"); // "sqlite" or "postgres"
    QTemporaryDir dir;
    if (only.isEmpty() || only == QLatin1String("sqlite")) benchSqlite(dir.path(), small, big, batch);
    const auto server = testServer();
    // The skip notice prints only when no engine was named. With "sqlite" named there is nothing
    // to skip, and with "postgres" named but no server set the run ends without output.
    if (server && (only.isEmpty() || only == QLatin1String("postgres"))) {
        benchPostgres(*server, small, big, batch);
    } else if (only.isEmpty()) {
        std::fprintf(stderr, "PostgreSQL skipped (LUMVARD_TEST_PG not set)\n");
    }
}

/*
 * Shared helpers for the benchmark parts. Each figure goes to standard output as a "name value"
 * line, flushed at once, and times come from QElapsedTimer in milliseconds. Any failure prints its
 * cause to standard error and exits with status 1. The PostgreSQL server comes from
 * LUMVARD_TEST_PG, and program connections open through platform::Connection. Raw sqlite3 and
 * libpq helpers let a part run the same work through each engine's own interface, and databases
 * made by pgCreateDatabase are removed by pgDropDatabase, both working through the server's
 * postgres database.
 */
#include "BenchTools.h"

#include <QFile>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace lumvard::bench {

using platform::ConnectionSettings;
using platform::Engine;

void figure(const std::string &name, double value) {
    std::printf("%s %.3f\n", name.c_str(), value);
    std::fflush(stdout);
}

void ratioFigures(const std::string &stem, const std::string &suffix, double ours, double engine) {
    figure(stem + "_ms" + suffix, ours);
    figure(stem + "_engine_ms" + suffix, engine);
    // The ratio is ours over engine: 12 ms against 4 ms prints 3.000.
    figure(stem + "_ratio" + suffix, ours / engine);
}

double bestOf(int runs, const std::function<double()> &run) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i)
        best = std::min(best, run());
    return best;
}

double msOf(const QElapsedTimer &timer) {
    // Converts nanoseconds to milliseconds: 2500000 ns gives 2.5.
    return double(timer.nsecsElapsed()) / 1e6;
}

void fail(const std::string &what, const std::string &why) {
    std::fprintf(stderr, "bench: %s: %s\n", what.c_str(), why.c_str());
    std::exit(1);
}

std::optional<ConnectionSettings> testServer() {
    const QStringList pg =
        qEnvironmentVariable("LUMVARD_TEST_PG").split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Words are split on spaces with empty ones dropped, so runs of spaces are allowed. Fewer than
    // four words means no server, and words after the fourth are ignored.
    if (pg.size() < 4) return std::nullopt;
    ConnectionSettings s;
    s.engine = Engine::PostgreSQL;
    s.host = pg[0];
    s.port = pg[1].toInt();
    s.user = pg[2];
    s.password = pg[3];
    return s;
}

void openOrFail(platform::Connection &conn, const ConnectionSettings &settings) {
    if (!conn.open(settings)) fail("open", conn.lastError().toStdString());
}

void openNewSqlite(platform::Connection &conn, const QString &path) {
    // Opening for writing creates the file, or empties one already there.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) fail("create", path.toStdString());
    file.close();
    ConnectionSettings s;
    s.engine = Engine::SQLite;
    s.filePath = path;
    openOrFail(conn, s);
}

void sqliteRun(sqlite3 *db, const char *sql) {
    char *err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) fail(sql, err ? err : "");
}

int sqliteRows(sqlite3 *db, const std::string &sql, const std::function<void(sqlite3_stmt *)> &row) {
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) fail(sql, sqlite3_errmsg(db));
    int n = 0;
    // Stops at the first step that is not a row; the returned count is how many rows the callback
    // saw.
    while (sqlite3_step(st) == SQLITE_ROW) {
        row(st);
        ++n;
    }
    sqlite3_finalize(st);
    return n;
}

QString sqliteText(sqlite3_stmt *st, int column) {
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, column)),
                             sqlite3_column_bytes(st, column));
}

PGconn *pgOpen(const ConnectionSettings &server, const QString &database) {
    const QString info = QStringLiteral("host=%1 port=%2 user=%3 password=%4 dbname=%5")
                             .arg(server.host)
                             .arg(server.port)
                             .arg(server.user, server.password, database);
    PGconn *c = PQconnectdb(info.toUtf8().constData());
    if (PQstatus(c) != CONNECTION_OK) fail("libpq", PQerrorMessage(c));
    return c;
}

void pgRun(PGconn *c, const std::string &sql) {
    PGresult *r = PQexec(c, sql.c_str());
    if (PQresultStatus(r) != PGRES_COMMAND_OK && PQresultStatus(r) != PGRES_TUPLES_OK)
        fail("libpq: " + sql, PQerrorMessage(c));
    PQclear(r);
}

void pgCreateDatabase(const ConnectionSettings &server, const QString &database) {
    // Creating and dropping run from the postgres database, since a session cannot drop the
    // database it is connected to.
    PGconn *admin = pgOpen(server, QStringLiteral("postgres"));
    pgRun(admin, "DROP DATABASE IF EXISTS " + database.toStdString());
    // Using template0 allows UTF8 whatever encoding template1 has.
    pgRun(admin, "CREATE DATABASE " + database.toStdString() + " ENCODING 'UTF8' TEMPLATE template0");
    PQfinish(admin);
}

void pgDropDatabase(const ConnectionSettings &server, const QString &database) {
    PGconn *admin = pgOpen(server, QStringLiteral("postgres"));
    pgRun(admin, "DROP DATABASE IF EXISTS " + database.toStdString());
    PQfinish(admin);
}

} // namespace lumvard::bench

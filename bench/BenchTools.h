#pragma once
// What every benchmark part uses: printing a figure, timing, the engines' raw connections beside the
// program's own, and the PostgreSQL server that scripts/with-postgres.sh provides.
#include "platform/Connection.h"

#include <QElapsedTimer>
#include <QString>
#include <functional>
#include <libpq-fe.h>
#include <optional>
#include <sqlite3.h>
#include <string>

namespace lumvard::bench {

// Prints the line "name value" (three decimals) at once, so a later failure keeps what was measured.
void figure(const std::string &name, double value);
// The shortest of `runs` runs, each returning its milliseconds.
// A time beside the engine's own for the same work, and their ratio: "<stem>_ms", "<stem>_engine_ms"
// and "<stem>_ratio", each followed by `suffix` ("_postgres" for the server's figures).
void ratioFigures(const std::string &stem, const std::string &suffix, double ours, double engine);
double bestOf(int runs, const std::function<double()> &run);
double msOf(const QElapsedTimer &timer);
// Says what failed and ends the program: a benchmark that cannot measure prints no figure.
[[noreturn]] void fail(const std::string &what, const std::string &why);

// The server of LUMVARD_TEST_PG ("host port user password"); none when it is not set.
std::optional<platform::ConnectionSettings> testServer();
// Opens the program's connection or ends the program.
void openOrFail(platform::Connection &conn, const platform::ConnectionSettings &settings);
// A connection on a new, empty SQLite file (the connection opens existing files only).
void openNewSqlite(platform::Connection &conn, const QString &path);

// SQLite's own interface: a statement without rows, and each row of one.
void sqliteRun(sqlite3 *db, const char *sql);
int sqliteRows(sqlite3 *db, const std::string &sql, const std::function<void(sqlite3_stmt *)> &row);
QString sqliteText(sqlite3_stmt *st, int column);

// libpq: a connection to `database` on the server, a statement whose rows are dropped, and a fresh
// database (dropped first when left over from an earlier run).
PGconn *pgOpen(const platform::ConnectionSettings &server, const QString &database);
void pgRun(PGconn *c, const std::string &sql);
void pgCreateDatabase(const platform::ConnectionSettings &server, const QString &database);
void pgDropDatabase(const platform::ConnectionSettings &server, const QString &database);

} // namespace lumvard::bench

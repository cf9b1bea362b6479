#pragma once
// The database the workstations of a soak share: a local database file, or a database of its own on
// the PostgreSQL server named by LUMVARD_TEST_PG ("host port user password", as the tests use it),
// so that the password never appears on a command line.
#include "platform/Connection.h"

#include <QString>
#include <optional>

namespace lumvard::soak {

// The words of a journal row's "closed" column (F104_16, F106_13): still open, or closed.
inline const QString kOpen = QStringLiteral("否");
inline const QString kClosed = QStringLiteral("是");

// The server of LUMVARD_TEST_PG (no database named); nullopt when the variable is unset or short.
std::optional<platform::ConnectionSettings> serverFromEnvironment();

// Settings that reach `name`: the file path on SQLite, the database's name on the server.
std::optional<platform::ConnectionSettings> settingsFor(platform::Engine engine, const QString &name,
                                                        QString &error);

// Creates the seven tables and `rooms` vacant rooms ("0101", "0102", ...) on an open connection, in
// one transaction. False with `error` on failure.
bool prepareTables(platform::Connection &db, int rooms, QString &error);

// A new PostgreSQL database for one run, and its removal.
bool createServerDatabase(const QString &name, QString &error);
void dropServerDatabase(const QString &name);

} // namespace lumvard::soak

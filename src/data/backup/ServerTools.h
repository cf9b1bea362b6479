#pragma once
// The PostgreSQL client programs (pg_dump, pg_restore) and the statements on the server that a backup
// and a restore of a server database need (outside the database, on "postgres").
#include "data/backup/Backup.h"
#include "platform/Connection.h"

#include <QString>
#include <QStringList>

namespace lumvard::backup {

// The PostgreSQL client program (pg_dump, pg_restore): from LUMVARD_PG_BINDIR alone when that is set,
// else from PATH, else from the newest /usr/lib/postgresql/*/bin. Empty when not found.
QString clientProgram(const QString &name);

// A database name that is a plain identifier (never a connection string a client program would
// follow elsewhere), and that leaves room for the suffixes of a restore.
bool IsPlainDatabaseName(const QString &name);

// Runs pg_dump or pg_restore with the settings' server and login (the password in its environment).
Outcome RunClient(const QString &name, const QStringList &args, const platform::ConnectionSettings &s,
                  const Progress &progress);

// The archive's table of contents (pg_restore --list): a truncated or foreign file fails here.
Outcome ListArchive(const QString &file, QString &listing, const Progress &progress);

QString QuotedName(const QString &name);

// On a connection to the server without a database: one statement, false with the reason.
bool ServerStatement(platform::Connection &admin, const QString &sql, QString &error);
bool DatabaseExists(platform::Connection &admin, const QString &name, bool &exists, QString &error);
// Drops the database when it is there.
bool DropDatabase(platform::Connection &admin, const QString &name, QString &error);
bool RenameDatabase(platform::Connection &admin, const QString &from, const QString &to, QString &error);

} // namespace lumvard::backup

#pragma once
// Backing up and restoring the database, on both engines. No windows here: every operation returns
// an outcome with the reason of a failure, and the window says it.
//
// A backup is written to a temporary file beside the target and renamed over the target only when
// it is complete and checks out, so a failed backup leaves the previous one as it was:
//  - local database: SQLite's online backup reads a consistent snapshot through the open connection
//    (another workstation may be writing meanwhile), then the copy's integrity check must pass;
//  - server database: pg_dump in its custom format, then pg_restore must be able to list it.
// A restore changes nothing until everything is ready, and keeps the current database as a safety
// copy:
//  - local: the backup is checked (integrity, the seven tables; the change log's table is made
//    afterwards when the backup predates it), the current database is copied to
//    <name>.before-restore.mdb beside it, then the backup is copied into the database file in one
//    SQLite transaction;
//  - server: pg_restore fills a fresh database <name>_rst; only when that succeeded is the current
//    database renamed to <name>_old and the fresh one renamed into its place.
// The data module's connection is reconnected afterwards (and its operator table reopened).
#include "platform/Connection.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

namespace lumvard {
class TFDM;
}

namespace lumvard::backup {

struct Outcome {
    bool ok = false;
    QString error; // why it failed, for the operator
    static Outcome success() { return {true, {}}; }
    static Outcome failure(const QString &why) { return {false, why}; }
};

// Called now and then during a long copy with the pages done and the total, or (0, 0) while a
// client program of the server runs: the window keeps itself painted through it.
using Progress = std::function<void(int done, int total)>;

// A file counts as write-protected when none of its write permission bits is set (root would
// otherwise overwrite it without noticing).
bool isWriteProtected(const QString &path);

// The PostgreSQL client program (pg_dump, pg_restore): from LUMVARD_PG_BINDIR alone when that is set,
// else from PATH, else from the newest /usr/lib/postgresql/*/bin. Empty when not found.
QString clientProgram(const QString &name);

// Local database: a consistent copy of the open connection's database into `target`.
Outcome backupLocal(platform::Connection &conn, const QString &target, const Progress &progress = {});
// A local backup file that can be restored: it opens, passes the integrity check and holds the
// seven tables of the system.
Outcome checkLocalBackup(const QString &file);
// The database's identity, carried by its backups: a restore refuses a backup of another database.
// Drawn and stored the first time it is asked for: locally SQLite's application id, on the server the
// comment of the rooms table (FJK), which pg_dump and pg_restore carry. Throws DbError.
qint64 DatabaseIdentity(platform::Connection &conn);
// Where the current local database is kept when a backup is restored over it.
QString safetyCopyPath(const QString &databaseFile);
// Restores the backup file into the data module's local database (see above).
Outcome restoreLocal(TFDM &dm, const QString &backupFile, const Progress &progress = {});

// Server database: pg_dump of the database the settings name into `target`.
Outcome backupServer(const platform::ConnectionSettings &database, const QString &target,
                     const Progress &progress = {});
// The names of the fresh and the safety database of a server restore.
QString restoringDatabaseName(const QString &database);
QString safetyDatabaseName(const QString &database);
// Restores the dump into the data module's server database (see above).
Outcome restoreServer(TFDM &dm, const QString &dumpFile, const Progress &progress = {});

} // namespace lumvard::backup

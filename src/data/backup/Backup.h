#pragma once
// Backing up the database, on both engines, and what a backup must hold to be restored. No windows
// here: every operation returns an outcome with the reason of a failure, and the window says it.
//
// A backup is written to a temporary file beside the target, private from its creation, and renamed
// over the target only when it is complete and checks out, so a failed backup leaves the previous one
// as it was:
//  - local database: SQLite's online backup reads a consistent snapshot through the open connection
//    (another workstation may be writing meanwhile), then the copy's integrity check must pass;
//  - server database: pg_dump in its custom format, then pg_restore must be able to list it.
// Restoring is data/backup/Restore.h.
#include "platform/Connection.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

namespace lumvard::backup {

struct Outcome {
    bool ok = false;
    QString error; // why it failed, for the operator
    // The backup's passphrase was wrong (typing it again may mend it).
    bool wrongPassphrase = false;
    // The backup checked out and only putting it in place failed: copying it in by hand can help.
    bool manualCopyHelps = false;
    static Outcome success() { return {true, {}}; }
    static Outcome failure(const QString &why) { return {false, why}; }
};

// Called now and then during a long copy with the pages done and the total, or (0, 0) while a
// client program of the server runs: the window keeps itself painted through it.
using Progress = std::function<void(int done, int total)>;

// A file counts as write-protected when none of its write permission bits is set (root would
// otherwise overwrite it without noticing).
bool isWriteProtected(const QString &path);

// Local database: a consistent copy of the open connection's database into `target`.
Outcome backupLocal(platform::Connection &conn, const QString &target, const Progress &progress = {});
// A local backup file that can be restored: it opens, passes the integrity check and holds the
// seven tables of the system.
Outcome checkLocalBackup(const QString &file);
// The database's identity, carried by its backups: a restore refuses a backup of another database.
// Drawn and stored the first time it is asked for: locally SQLite's application id, on the server the
// comment of the rooms table (FJK), which pg_dump and pg_restore carry. Throws DbError.
qint64 DatabaseIdentity(platform::Connection &conn);
// The identity the open database holds; 0 when it has none. Throws DbError.
qint64 StoredIdentity(platform::Connection &conn);
// Gives the open database the identity (a restored backup becomes the database it replaces). Throws
// DbError.
void SetDatabaseIdentity(platform::Connection &conn, qint64 identity);

// Server database: pg_dump of the database the settings name into `target`.
Outcome backupServer(const platform::ConnectionSettings &database, const QString &target,
                     const Progress &progress = {});

// The tables of the catalogue a backup lacks (a table that came later is made at the restore).
QStringList MissingTables(const QStringList &present);

} // namespace lumvard::backup

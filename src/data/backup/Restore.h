#pragma once
// Restoring a backup, on both engines, so that no restore loses what the house had.
//
// 1. Staging reads the backup into a copy of its own (decrypted when it is encrypted; private to the
//    owner) and checks it without changing anything: it opens and is whole, holds the program's tables
//    and nothing the program does not create (a trigger, a view, another table: refused, named), and
//    it is a backup of this database (its identity). A backup made before databases had an identity
//    cannot be told from another house's: it is staged as unverifiable, and committed only when the
//    operator has answered a second question that says so.
// 2. Committing first backs the current database up into the kept set (data/backup/BackupSet.h: a new
//    backup each time, never one safety copy that the next restore overwrites), then carries into the
//    staged copy the rows the login log gained since the backup was made, with one more row for the
//    restore itself ("数据恢复"), so that the log loses nothing and the record survives the restore,
//    and gives it the database's identity (a backup without one becomes this database's);
//    only then the staged copy takes the database's place:
//    - local: nobody else may have the file open (data/backup/DatabaseUsers.h); the copy goes in page
//      by page in one SQLite transaction;
//    - server: the staged copy is a fresh database <name>_rst; the current one is renamed <name>_old
//      (which no other connection allows, so from then on nobody writes to it), backed up from there,
//      its login log carried over, and <name>_rst renamed into its place; <name>_old, now in the kept
//      set, is dropped.
//    Any failure before the swap puts everything back as it was.
// The data module's connection is reconnected afterwards (and its operator table reopened).
#include "data/backup/Backup.h"
#include "data/backup/BackupService.h"
#include "platform/Connection.h"

#include <QString>
#include <memory>

class QTemporaryFile;

namespace lumvard {
class TFDM;
}

namespace lumvard::backup {

// The names of the fresh and the set-aside database of a server restore.
QString restoringDatabaseName(const QString &database);
QString safetyDatabaseName(const QString &database);

class StagedRestore {
public:
    StagedRestore();
    StagedRestore(StagedRestore &&) noexcept;
    StagedRestore &operator=(StagedRestore &&) noexcept;
    ~StagedRestore(); // drops the staged copy unless it was committed

    Outcome outcome;           // why the backup cannot be restored (nothing was changed)
    bool unverifiable = false; // the backup carries no identity
    bool encrypted = false;
    QString file; // the backup

private:
    friend StagedRestore StageRestore(TFDM &, const QString &, const QString &, const Progress &);
    friend Outcome CommitRestore(TFDM &, StagedRestore &, const BackupPlace &, const QString &, bool,
                                 const Progress &, QString *);
    std::unique_ptr<QTemporaryFile> m_copy; // local: the staged database; server: a decrypted dump
    QString m_freshDatabase;                // server: <name>_rst while it stands
    qint64 m_identity = 0;                  // the database's, which the restored copy takes on
    platform::ConnectionSettings m_server;  // server: the login, without a database
    void dropFresh();
};

// Stages `file` for a restore into the data module's database; `passphrase` opens an encrypted backup.
StagedRestore StageRestore(TFDM &dm, const QString &file, const QString &passphrase,
                           const Progress &progress = {});

// Commits a staged restore (see above): `operatorCode` goes into the login log's row; an unverifiable
// backup is refused unless `acceptUnverifiable`. `keptBackup` gets the backup of the database as it was.
Outcome CommitRestore(TFDM &dm, StagedRestore &staged, const BackupPlace &place, const QString &operatorCode,
                      bool acceptUnverifiable, const Progress &progress = {}, QString *keptBackup = nullptr);

// The rows of the login log in `from` that `to` lacks (by time, operator, workstation and result),
// appended to `to` in their order and numbered after its highest; the number carried. Throws DbError.
int CarryLoginLog(platform::Connection &from, platform::Connection &to);

} // namespace lumvard::backup

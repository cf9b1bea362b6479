#pragma once
// Backups kept for months: every backup ("备份" in the program, the one a restore makes of the database
// it replaces, and lumvard-backup run daily by its systemd timer) is a file of its own named by its
// time, "<database>-yyyyMMdd-hhmmss.mdb" (.dat for a server dump; ".enc" added when encrypted), in the
// backup folder and, when configured, a second folder (a USB disk or a network share). After each
// backup both folders keep every backup of the last 24 hours and the newest backup of each of the last
// 7 days, 4 weeks and 12 months that have one; other files in them are never touched. One backup at a
// time is made into a folder (a lock file there), so the timer and a workstation do not meet.
#include "data/backup/Backup.h"
#include "data/backup/BackupCrypto.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace lumvard::backup {

// The configuration key (Quarn.XIX) of the second folder.
inline const QString kSecondFolderKey = QStringLiteral("BackupCopyDir");

constexpr int kKeepDaily = 7;
constexpr int kKeepWeekly = 4;
constexpr int kKeepMonthly = 12;
constexpr int kKeepAllHours = 24;

// ".mdb" for the local database, ".dat" for a server dump.
QString BackupExtension(bool serverDatabase);

QString TimestampedName(const QString &dbName, const QDateTime &at, const QString &extension);

struct KeptBackup {
    QString path;
    QDateTime at; // from the name
    qint64 size = 0;
    bool encrypted = false; // named "….enc"
};

// The database's timestamped backups in the folder, plain and encrypted, newest first.
QList<KeptBackup> ListBackups(const QString &dir, const QString &dbName, const QString &extension);

// The paths retention keeps among the backups at the time `now` (any order in, paths out): every
// backup of the last 24 hours (and any dated after `now`: a clock set back deletes nothing), and the
// newest of each period among the others.
QStringList BackupsToKeep(const QList<KeptBackup> &backups, const QDateTime &now);

// Deletes what retention does not keep at `now`; the paths deleted.
QStringList PruneBackups(const QString &dir, const QString &dbName, const QString &extension,
                         const QDateTime &now);

// Where backups go and how.
struct KeptSet {
    QString dir;
    QString secondDir; // empty: none
    QString dbName;
    QString extension;
    // Set: the second folder's copies are encrypted with it, and with `encryptAll` every backup.
    std::optional<BackupKey> key;
    bool encryptAll = false;
};

struct BackupRun {
    Outcome outcome;   // of the backup itself
    QString file;      // the new backup
    QString copy;      // its copy in the second folder (empty: none configured)
    QString copyError; // why the copy failed (the backup itself stands)
};

// Writes a backup with `make` (backupLocal or backupServer into the path given) as a timestamped file
// in the set's folder (never over another backup: a name taken moves on by a second), readable by the
// owner and the group only, copies it into the second folder, and prunes both folders.
BackupRun MakeKeptBackup(const std::function<Outcome(const QString &target)> &make, const KeptSet &set,
                         const QDateTime &at);

} // namespace lumvard::backup

#pragma once
// Backups kept for months: every backup ("备份" in the program, and lumvard-backup run daily by its
// systemd timer) is a file of its own named by its time, "<database>-yyyyMMdd-hhmmss.mdb" (.dat for a
// server dump), in the backup folder and, when configured, a second folder (a USB disk or a network
// share). After each backup both folders keep the newest backup of each of the last 7 days, 4 weeks
// and 12 months that have one; other files in them are never touched.
#include "data/backup/Backup.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>

namespace lumvard::backup {

// The configuration key (Quarn.XIX) of the second folder.
inline const QString kSecondFolderKey = QStringLiteral("BackupCopyDir");

constexpr int kKeepDaily = 7;
constexpr int kKeepWeekly = 4;
constexpr int kKeepMonthly = 12;

// ".mdb" for the local database, ".dat" for a server dump.
QString BackupExtension(bool serverDatabase);

QString TimestampedName(const QString &dbName, const QDateTime &at, const QString &extension);

struct KeptBackup {
    QString path;
    QDateTime at; // from the name
    qint64 size = 0;
};

// The database's timestamped backups in the folder, newest first.
QList<KeptBackup> ListBackups(const QString &dir, const QString &dbName, const QString &extension);

// The paths retention keeps among the backups (any order in, paths out).
QStringList BackupsToKeep(const QList<KeptBackup> &backups);

// Deletes what retention does not keep; the paths deleted.
QStringList PruneBackups(const QString &dir, const QString &dbName, const QString &extension);

struct BackupRun {
    Outcome outcome;   // of the backup itself
    QString file;      // the new backup
    QString copy;      // its copy in the second folder (empty: none configured)
    QString copyError; // why the copy failed (the backup itself stands)
};

// Writes a backup with `make` (backupLocal or backupServer into the path given) as a timestamped file
// in `dir`, readable by the owner and the group only, copies it into `secondDir` when that is not
// empty, and prunes both folders.
BackupRun MakeKeptBackup(const std::function<Outcome(const QString &target)> &make, const QString &dir,
                         const QString &secondDir, const QString &dbName, const QString &extension,
                         const QDateTime &at);

} // namespace lumvard::backup

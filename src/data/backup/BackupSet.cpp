#include "data/backup/BackupSet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>

namespace lumvard::backup {

namespace {

constexpr QFile::Permissions kBackupPermissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
const QString kStampFormat = QStringLiteral("yyyyMMdd-hhmmss");

// Keeps the newest backup of each of the latest `count` periods that have one.
void keepNewestPer(const QList<KeptBackup> &newestFirst, int count,
                   const std::function<qint64(const QDate &)> &period, QSet<QString> &kept) {
    QSet<qint64> seen;
    for (const KeptBackup &b : newestFirst) {
        const qint64 p = period(b.at.date());
        if (seen.contains(p)) continue;
        if (seen.size() == count) break;
        seen.insert(p);
        kept.insert(b.path);
    }
}

} // namespace

QString BackupExtension(bool serverDatabase) {
    return serverDatabase ? QStringLiteral(".dat") : QStringLiteral(".mdb");
}

QString TimestampedName(const QString &dbName, const QDateTime &at, const QString &extension) {
    return dbName + QLatin1Char('-') + at.toString(kStampFormat) + extension;
}

QList<KeptBackup> ListBackups(const QString &dir, const QString &dbName, const QString &extension) {
    const QRegularExpression name(
        QStringLiteral("^%1-(\\d{8}-\\d{6})%2$")
            .arg(QRegularExpression::escape(dbName), QRegularExpression::escape(extension)));
    QList<KeptBackup> out;
    const QFileInfoList files = QDir(dir).entryInfoList(QDir::Files);
    for (const QFileInfo &f : files) {
        const QRegularExpressionMatch m = name.match(f.fileName());
        if (!m.hasMatch()) continue;
        const QDateTime at = QDateTime::fromString(m.captured(1), kStampFormat);
        if (!at.isValid()) continue;
        out.append({f.absoluteFilePath(), at, f.size()});
    }
    std::sort(out.begin(), out.end(), [](const KeptBackup &a, const KeptBackup &b) { return a.at > b.at; });
    return out;
}

QStringList BackupsToKeep(const QList<KeptBackup> &backups) {
    QList<KeptBackup> newestFirst = backups;
    std::sort(newestFirst.begin(), newestFirst.end(),
              [](const KeptBackup &a, const KeptBackup &b) { return a.at > b.at; });
    QSet<QString> kept;
    keepNewestPer(
        newestFirst, kKeepDaily, [](const QDate &d) { return d.toJulianDay(); }, kept);
    keepNewestPer(
        newestFirst, kKeepWeekly,
        [](const QDate &d) {
            int year = 0;
            const int week = d.weekNumber(&year);
            return qint64(year) * 100 + week;
        },
        kept);
    keepNewestPer(
        newestFirst, kKeepMonthly, [](const QDate &d) { return qint64(d.year()) * 100 + d.month(); }, kept);
    QStringList out(kept.begin(), kept.end());
    out.sort();
    return out;
}

QStringList PruneBackups(const QString &dir, const QString &dbName, const QString &extension) {
    const QList<KeptBackup> all = ListBackups(dir, dbName, extension);
    const QStringList keep = BackupsToKeep(all);
    QStringList deleted;
    for (const KeptBackup &b : all)
        if (!keep.contains(b.path) && QFile::remove(b.path)) deleted << b.path;
    return deleted;
}

BackupRun MakeKeptBackup(const std::function<Outcome(const QString &target)> &make, const QString &dir,
                         const QString &secondDir, const QString &dbName, const QString &extension,
                         const QDateTime &at) {
    BackupRun run;
    const QString name = TimestampedName(dbName, at, extension);
    run.file = QDir(dir).filePath(name);
    run.outcome = make(run.file);
    if (!run.outcome.ok) return run;
    QFile::setPermissions(run.file, kBackupPermissions);
    PruneBackups(dir, dbName, extension);
    if (secondDir.trimmed().isEmpty()) return run;
    run.copy = QDir(secondDir).filePath(name);
    const QString temp = run.copy + QStringLiteral(".part");
    QFile::remove(temp);
    // Copied whole under another name first, so a full disk or a pulled USB stick leaves no half file
    // that looks like a backup.
    if (!QDir().mkpath(secondDir) || !QFile::copy(run.file, temp) ||
        !QFile::setPermissions(temp, kBackupPermissions) ||
        (QFile::exists(run.copy) && !QFile::remove(run.copy)) || !QFile::rename(temp, run.copy)) {
        QFile::remove(temp);
        run.copyError = QStringLiteral("无法复制到第二个备份目录: %1").arg(secondDir);
        return run;
    }
    PruneBackups(secondDir, dbName, extension);
    return run;
}

} // namespace lumvard::backup

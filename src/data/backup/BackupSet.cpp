/*
 * Makes timestamped backups in a folder and keeps their number down. MakeKeptBackup takes the
 * folder lock, clears plain files that an earlier encrypting run left, and picks a free name. The
 * caller's make function then writes the file, which is encrypted when the set asks, and the
 * folder is pruned. Next, under the second folder's lock, the backup is copied or encrypted into
 * that folder, which is pruned too. Pruning lists the matching files (ListBackups), chooses
 * survivors with BackupsToKeep and deletes only the rest, so files of other names are never
 * removed.
 */
#include "data/backup/BackupSet.h"

#include "foundation/PrivateFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace lumvard::backup {

namespace {

// The stamp in every backup name; ListBackups reads it back with the same format.
const QString kStampFormat = QStringLiteral("yyyyMMdd-hhmmss");
const QString kLockName = QStringLiteral(".lumvard-backup.lock");

// Keeps the newest backup of each of the latest `count` periods that have one.
void keepNewestPer(const QList<KeptBackup> &newestFirst, int count,
                   const std::function<qint64(const QDate &)> &period, QSet<QString> &kept) {
    // `seen` holds the periods already given a backup; because the list is newest first, the first
    // backup met in a period is its newest. With count 2 and days as periods, backups at Tue
    // 10:00, Tue 08:00, Mon 20:00 and Sun 09:00 keep Tue 10:00 and Mon 20:00 and stop at Sun.
    QSet<qint64> seen;
    for (const KeptBackup &b : newestFirst) {
        const qint64 p = period(b.at.date());
        if (seen.contains(p)) continue;
        if (seen.size() == count) break;
        seen.insert(p);
        kept.insert(b.path);
    }
}

// The folder's lock, held while one backup is made and the folder pruned.
class FolderLock {
public:
    explicit FolderLock(const QString &dir) {
        const QString path = QDir(dir).filePath(kLockName);
        // O_NOFOLLOW makes the open fail when the lock name is a symbolic link.
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0640);
        // The exclusive flock waits until another holder releases the file, and is retried only
        // when a signal interrupts it; closing the descriptor in the destructor releases it.
        if (m_fd >= 0)
            while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~FolderLock() {
        if (m_fd >= 0) ::close(m_fd);
    }
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

private:
    int m_fd = -1;
};

// A copy written whole under another name first, private from its creation, so that a full disk or a
// pulled USB stick leaves no half file that looks like a backup.
bool copyPrivately(const QString &from, const QString &to) {
    // The .partial name does not match ListBackups' pattern, so a copy broken off is never counted
    // as a backup; on any failure it is removed.
    const QString temp = to + QStringLiteral(".partial");
    QFile in(from);
    QFile out(temp);
    bool ok = in.open(QIODevice::ReadOnly) && CreatePrivateFile(temp) && out.open(QIODevice::WriteOnly);
    while (ok && !in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        // Copies in 1 MiB chunks; a read error or a short write ends the loop and fails the copy.
        ok = in.error() == QFileDevice::NoError && out.write(chunk) == chunk.size();
    }
    ok = ok && out.flush();
    out.close();
    // rename replaces the target in one step, and only after the flush has succeeded.
    ok = ok && std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(to).constData()) == 0;
    if (!ok) QFile::remove(temp);
    return ok;
}

// access reports EROFS when the folder is on a file system that is read-only to this process, as a
// service unit's sandbox can make it; only then is the ReadWritePaths hint added.
QString copyFailure(const QString &secondDir) {
    QString text = QStringLiteral("无法复制到第二个备份目录: %1").arg(secondDir);
    // The service may write only where its unit allows.
    if (::access(QFile::encodeName(secondDir).constData(), W_OK) != 0 && errno == EROFS)
        text += QStringLiteral("\n该目录对备份服务是只读的: 请 root 用 systemctl edit lumvard-backup.service "
                               "加上 ReadWritePaths=%1 (lumvard-backup@.service 也一样)")
                    .arg(secondDir);
    return text;
}

// A plain file an encrypting backup left behind when it was stopped halfway.
void removeLeftovers(const QString &dir, const QString &dbName, const QString &extension) {
    // Matches only the hidden name MakeKeptBackup gives a plain backup it will encrypt: a dot, the
    // database, the stamp and the extension. Other hidden files stay.
    const QRegularExpression name(
        QStringLiteral("^\\.%1-\\d{8}-\\d{6}%2$")
            .arg(QRegularExpression::escape(dbName), QRegularExpression::escape(extension)));
    // QDir::Hidden is needed because these names start with a dot.
    for (const QFileInfo &f : QDir(dir).entryInfoList(QDir::Files | QDir::Hidden))
        if (name.match(f.fileName()).hasMatch()) QFile::remove(f.absoluteFilePath());
}

} // namespace

QString BackupExtension(bool serverDatabase) {
    return serverDatabase ? QStringLiteral(".dat") : QStringLiteral(".mdb");
}

QString TimestampedName(const QString &dbName, const QDateTime &at, const QString &extension) {
    return dbName + QLatin1Char('-') + at.toString(kStampFormat) + extension;
}

QList<KeptBackup> ListBackups(const QString &dir, const QString &dbName, const QString &extension) {
    // The database name and the extensions are escaped, so dots in them match only dots. Group 1
    // is the stamp and group 2 the optional .enc.
    const QRegularExpression name(QStringLiteral("^%1-(\\d{8}-\\d{6})%2(%3)?$")
                                      .arg(QRegularExpression::escape(dbName),
                                           QRegularExpression::escape(extension),
                                           QRegularExpression::escape(kEncryptedSuffix)));
    QList<KeptBackup> out;
    const QFileInfoList files = QDir(dir).entryInfoList(QDir::Files);
    for (const QFileInfo &f : files) {
        const QRegularExpressionMatch m = name.match(f.fileName());
        if (!m.hasMatch()) continue;
        const QDateTime at = QDateTime::fromString(m.captured(1), kStampFormat);
        // A stamp of the right shape but no real time, such as month 13, is skipped and so is
        // never pruned.
        if (!at.isValid()) continue;
        out.append({f.absoluteFilePath(), at, f.size(), !m.captured(2).isEmpty()});
    }
    std::sort(out.begin(), out.end(), [](const KeptBackup &a, const KeptBackup &b) { return a.at > b.at; });
    return out;
}

QStringList BackupsToKeep(const QList<KeptBackup> &backups, const QDateTime &now) {
    QSet<QString> kept;
    // A backup later than this point, kKeepAllHours before now, is kept whatever its period.
    const QDateTime recent = now.addSecs(-qint64(kKeepAllHours) * 3600);
    // The periods are counted among the backups up to now; one dated later (a clock that was wrong)
    // is kept but takes no period's place.
    QList<KeptBackup> newestFirst;
    for (const KeptBackup &b : backups) {
        if (b.at > recent) kept.insert(b.path);
        if (b.at <= now) newestFirst.append(b);
    }
    std::sort(newestFirst.begin(), newestFirst.end(),
              [](const KeptBackup &a, const KeptBackup &b) { return a.at > b.at; });
    keepNewestPer(
        newestFirst, kKeepDaily, [](const QDate &d) { return d.toJulianDay(); }, kept);
    keepNewestPer(
        newestFirst, kKeepWeekly,
        [](const QDate &d) {
            int year = 0;
            // ISO week numbers with the year the week belongs to, so late December days in week 1
            // count with the next year's week 1. The year times 100 keeps weeks (at most 53) of
            // different years apart.
            const int week = d.weekNumber(&year);
            return qint64(year) * 100 + week;
        },
        kept);
    // The year times 100 plus the month, so month 3 of year Y is Y*100+3. A backup kept by several
    // rules is stored once in the set.
    keepNewestPer(
        newestFirst, kKeepMonthly, [](const QDate &d) { return qint64(d.year()) * 100 + d.month(); }, kept);
    // Sorted so that the result does not depend on QSet order.
    QStringList out(kept.begin(), kept.end());
    out.sort();
    return out;
}

QStringList PruneBackups(const QString &dir, const QString &dbName, const QString &extension,
                         const QDateTime &now) {
    const QList<KeptBackup> all = ListBackups(dir, dbName, extension);
    const QStringList keep = BackupsToKeep(all, now);
    QStringList deleted;
    // Only files that ListBackups matched are considered; a failed remove is left out of the
    // returned list.
    for (const KeptBackup &b : all)
        if (!keep.contains(b.path) && QFile::remove(b.path)) deleted << b.path;
    return deleted;
}

BackupRun MakeKeptBackup(const std::function<Outcome(const QString &target)> &make, const KeptSet &set,
                         const QDateTime &at) {
    BackupRun run;
    if (!QDir().mkpath(set.dir)) {
        run.outcome = Outcome::failure(QStringLiteral("无法建立备份目录: ") + set.dir);
        return run;
    }
    // Held to the end of the function, across making, encrypting, pruning and copying, so two runs
    // into the folder cannot pick the same name.
    FolderLock lock(set.dir);
    removeLeftovers(set.dir, set.dbName, set.extension);
    // A backup never takes the place of another: one made in the same second is named by the next.
    QDateTime when = at;
    const auto taken = [&](const QDateTime &t) {
        const QString n = QDir(set.dir).filePath(TimestampedName(set.dbName, t, set.extension));
        return QFileInfo::exists(n) || QFileInfo::exists(n + kEncryptedSuffix);
    };
    // A name counts as taken in plain or .enc form: when the .enc file for 12:00:00 exists, the
    // stamp moves to 12:00:01.
    while (taken(when))
        when = when.addSecs(1);
    const QString name = TimestampedName(set.dbName, when, set.extension);
    const bool encryptAll = set.key && set.encryptAll;
    // When everything is encrypted, the plain file gets a hidden name that ListBackups does not
    // match; removeLeftovers clears it if a run is stopped.
    const QString plain = QDir(set.dir).filePath(encryptAll ? QLatin1Char('.') + name : name);
    run.file = plain;
    run.outcome = make(plain);
    if (!run.outcome.ok) return run;
    QFile::setPermissions(plain, PrivateFilePermissions(plain));
    if (encryptAll) {
        run.file = QDir(set.dir).filePath(name + kEncryptedSuffix);
        run.outcome = EncryptBackupFile(plain, run.file, *set.key);
        // A failed encryption removes the hidden plain file, so the run leaves no backup of its
        // own in the folder.
        if (!run.outcome.ok) {
            QFile::remove(plain);
            return run;
        }
    }
    // Pruning at the chosen time keeps the new backup, since it lies within the last 24 hours.
    PruneBackups(set.dir, set.dbName, set.extension, when);
    if (!set.secondDir.trimmed().isEmpty()) {
        FolderLock secondLock(set.secondDir);
        // With a key and encryptAll, run.file is already encrypted and is copied. With a key
        // alone, the plain file is encrypted straight into the copy. Without a key, the plain file
        // is copied.
        const bool encrypted = set.key.has_value();
        run.copy = QDir(set.secondDir).filePath(encrypted ? name + kEncryptedSuffix : name);
        bool copied = QDir().mkpath(set.secondDir);
        if (copied && encrypted && !encryptAll) {
            const Outcome o = EncryptBackupFile(plain, run.copy, *set.key);
            copied = o.ok;
        } else if (copied) {
            copied = copyPrivately(run.file, run.copy);
        }
        // The second folder is pruned only after a successful copy.
        if (copied)
            PruneBackups(set.secondDir, set.dbName, set.extension, when);
        else
            run.copyError = copyFailure(set.secondDir);
    }
    // Removed only when everything was encrypted; otherwise the plain file is the backup itself.
    if (encryptAll) QFile::remove(plain);
    return run;
}

} // namespace lumvard::backup

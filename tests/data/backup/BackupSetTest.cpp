// Backups kept for months: the retention of every backup of the last 24 hours and of 7 daily, 4 weekly
// and 12 monthly backups, the names by time, the copy into a second folder (encrypted when a key is
// set), and files readable by the owner and the group only whatever the umask.
#include "data/backup/BackupSet.h"
#include "data/backup/BackupCrypto.h"

#include "support/ScopedUmask.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace lumvard;
using namespace lumvard::backup;

namespace {

QString stamp(const QDateTime &at) {
    return TimestampedName(QStringLiteral("Hotel"), at, QStringLiteral(".mdb"));
}

// A backup that writes its own name into the file.
Outcome writeName(const QString &target) {
    QFile f(target);
    if (!f.open(QIODevice::WriteOnly)) return Outcome::failure(QStringLiteral("cannot write"));
    f.write(QFileInfo(target).fileName().toUtf8());
    return Outcome::success();
}

QStringList filesIn(const QString &dir) {
    QStringList names = QDir(dir).entryList(QDir::Files | QDir::Hidden);
    names.removeAll(QStringLiteral(".lumvard-backup.lock"));
    names.sort();
    return names;
}

QByteArray setFileBytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

mode_t modeOf(const QString &path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

// A year and more of daily backups at 03:00, and one made by hand on the last afternoon: every backup
// of the last 24 hours, and the newest of each of the last 7 days, of each of the last 4 ISO weeks and
// of each of the last 12 months remain.
TEST(BackupRetention, KeepsSevenDaysFourWeeksAndTwelveMonths) {
    QList<KeptBackup> all;
    for (QDate d(2025, 11, 1); d <= QDate(2026, 12, 13); d = d.addDays(1))
        all.append({stamp(QDateTime(d, QTime(3, 0))), QDateTime(d, QTime(3, 0)), 1});
    all.append({stamp(QDateTime(QDate(2026, 12, 13), QTime(15, 0))),
                QDateTime(QDate(2026, 12, 13), QTime(15, 0)), 1});
    QStringList expected;
    const auto at3 = [&](int y, int m, int d) { expected << stamp(QDateTime(QDate(y, m, d), QTime(3, 0))); };
    expected << stamp(QDateTime(QDate(2026, 12, 13), QTime(15, 0))); // the day's newest, week 50, December
    at3(2026, 12, 13);                                               // within the last 24 hours
    for (int d = 7; d <= 12; ++d)
        at3(2026, 12, d); // the other six days
    at3(2026, 12, 6);     // weeks 49, 48, 47 (Sundays)
    at3(2026, 11, 29);
    at3(2026, 11, 22);
    for (const auto &[m, d] : {std::pair{11, 30},
                               {10, 31},
                               {9, 30},
                               {8, 31},
                               {7, 31},
                               {6, 30},
                               {5, 31},
                               {4, 30},
                               {3, 31},
                               {2, 28},
                               {1, 31}})
        at3(2026, m, d); // eleven earlier months
    expected.sort();
    const QDateTime now(QDate(2026, 12, 13), QTime(15, 0));
    EXPECT_EQ(BackupsToKeep(all, now), expected);
    // Only a few backups: all of them stay.
    EXPECT_EQ(BackupsToKeep(all.mid(0, 3), now).size(), 3);
}

// Files are found by name: the database's own backups only, newest first; other files, another
// database's backups and names that are no time are neither listed nor pruned.
TEST(BackupRetention, ListsAndPrunesOnlyTheDatabasesTimestampedFiles) {
    QTemporaryDir dir;
    const auto touch = [&](const QString &name) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    };
    for (int day = 1; day <= 20; ++day)
        touch(stamp(QDateTime(QDate(2026, 12, day), QTime(3, 0))));
    for (const char *other : {"Hotel.mdb", "Other-20261201-030000.mdb", "Hotel-20261301-030000.mdb",
                              "Hotel-20261201-030000.mdb.part", "notes.txt"})
        touch(QString::fromLatin1(other));
    const QList<KeptBackup> listed = ListBackups(dir.path(), QStringLiteral("Hotel"), QStringLiteral(".mdb"));
    ASSERT_EQ(listed.size(), 20);
    EXPECT_EQ(listed.first().at, QDateTime(QDate(2026, 12, 20), QTime(3, 0)));
    EXPECT_EQ(listed.last().at, QDateTime(QDate(2026, 12, 1), QTime(3, 0)));
    PruneBackups(dir.path(), QStringLiteral("Hotel"), QStringLiteral(".mdb"),
                 QDateTime(QDate(2026, 12, 20), QTime(3, 0)));
    QStringList left = QDir(dir.path()).entryList(QDir::Files);
    left.sort();
    // Days 14-20, then the newest of weeks 50 (Dec 13) and 49 (Dec 6); December's newest is Dec 20.
    QStringList expected{"Hotel-20261206-030000.mdb",      "Hotel-20261213-030000.mdb",
                         "Hotel-20261214-030000.mdb",      "Hotel-20261215-030000.mdb",
                         "Hotel-20261216-030000.mdb",      "Hotel-20261217-030000.mdb",
                         "Hotel-20261218-030000.mdb",      "Hotel-20261219-030000.mdb",
                         "Hotel-20261220-030000.mdb",      "Hotel-20261301-030000.mdb",
                         "Hotel-20261201-030000.mdb.part", "Hotel.mdb",
                         "Other-20261201-030000.mdb",      "notes.txt"};
    expected.sort();
    EXPECT_EQ(left, expected);
}

// A backup goes to the folder under its time, readable by the owner and the group only, and a copy to
// the second folder, pruned the same way; a second folder that cannot be written leaves the backup
// standing and says why; a failed backup leaves nothing.
TEST(BackupRetention, TheSecondFolderGetsACopy) {
    QTemporaryDir dir;
    const QString main = dir.filePath(QStringLiteral("Backup"));
    const QString usb = dir.filePath(QStringLiteral("usb/lumvard"));
    QDir().mkpath(main);
    const auto write = [](const QString &target) {
        QFile f(target);
        if (!f.open(QIODevice::WriteOnly)) return Outcome::failure(QStringLiteral("cannot write"));
        f.write("backup");
        return Outcome::success();
    };
    const QDateTime at(QDate(2026, 12, 13), QTime(3, 0, 5));
    const KeptSet set{main, usb, QStringLiteral("Hotel"), QStringLiteral(".mdb"), {}, false};
    const BackupRun run = MakeKeptBackup(write, set, at);
    ASSERT_TRUE(run.outcome.ok);
    EXPECT_EQ(run.file, QDir(main).filePath(QStringLiteral("Hotel-20261213-030005.mdb")));
    EXPECT_EQ(run.copy, QDir(usb).filePath(QStringLiteral("Hotel-20261213-030005.mdb")));
    EXPECT_TRUE(run.copyError.isEmpty());
    for (const QString &f : {run.file, run.copy}) {
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(f).constData(), &st), 0) << f.toStdString();
        EXPECT_EQ(st.st_mode & 0777, 0640u) << f.toStdString();
    }

    QFile blocker(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    KeptSet blockedSet = set;
    blockedSet.secondDir = dir.filePath(QStringLiteral("file/sub"));
    const BackupRun blocked = MakeKeptBackup(write, blockedSet, at.addDays(1));
    EXPECT_TRUE(blocked.outcome.ok);
    EXPECT_TRUE(QFile::exists(blocked.file));
    EXPECT_FALSE(blocked.copyError.isEmpty());

    const auto refuse = [](const QString &) { return Outcome::failure(QStringLiteral("disk full")); };
    const BackupRun failed = MakeKeptBackup(refuse, set, at.addDays(2));
    EXPECT_FALSE(failed.outcome.ok);
    EXPECT_EQ(QDir(usb).entryList(QDir::Files).size(), 1);
}

// What a backup made at `now` leaves of the backups there before: nothing of the last 24 hours goes,
// however many there are (a second "备份" on a day does not delete the 03:00 backup), and backups dated
// after `now` (a clock that was wrong) take no day's place.
TEST(BackupRetention, TheBackupsOfTheLast24HoursAreNeverPruned) {
    const QDate day(2026, 12, 13);
    const auto at = [&](int daysBack, int hour, int minute = 0) {
        return QDateTime(day.addDays(-daysBack), QTime(hour, minute));
    };
    struct Case {
        const char *what;
        QList<QDateTime> before;
        QDateTime now;
        QList<QDateTime> gone;
    };
    QList<QDateTime> dailies, halfHours, future;
    for (int back = 0; back < 10; ++back)
        dailies << at(back, 3);
    for (int i = 0; i < 40; ++i)
        halfHours << at(0, 14).addSecs(-qint64(i) * 1800);
    for (int i = 1; i <= 20; ++i)
        future << at(-300 - i, 3);
    const QList<Case> cases = {
        // Before: the day's 15:00 backup took the day's place and the 03:00 one was deleted.
        {"a second backup on the day of the 03:00 one", dailies, at(0, 15), {at(8, 3), at(9, 3)}},
        {"forty backups in the last twenty hours", halfHours, at(0, 15), {}},
        {"backups dated next year", future + dailies, at(0, 15), {at(8, 3), at(9, 3)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        for (const QDateTime &t : c.before)
            ASSERT_TRUE(writeName(dir.filePath(stamp(t))).ok);
        const KeptSet set{dir.path(), {}, QStringLiteral("Hotel"), QStringLiteral(".mdb"), {}, false};
        ASSERT_TRUE(MakeKeptBackup(writeName, set, c.now).outcome.ok);
        QStringList expected{stamp(c.now)};
        for (const QDateTime &t : c.before)
            if (!c.gone.contains(t)) expected << stamp(t);
        expected.sort();
        EXPECT_EQ(filesIn(dir.path()), expected);
    }
}

// A backup made in the same second as another (the restore's own just after a "备份") never takes its
// place: it is named by the next free second.
TEST(BackupRetention, ABackupNeverReplacesAnother) {
    QTemporaryDir dir;
    const QDateTime at(QDate(2026, 12, 13), QTime(3, 0));
    const KeptSet set{dir.path(), {}, QStringLiteral("Hotel"), QStringLiteral(".mdb"), {}, false};
    const auto write = [](const QByteArray &what) {
        return [what](const QString &target) {
            QFile f(target);
            if (!f.open(QIODevice::WriteOnly)) return Outcome::failure(QStringLiteral("cannot write"));
            f.write(what);
            return Outcome::success();
        };
    };
    ASSERT_TRUE(MakeKeptBackup(write("first"), set, at).outcome.ok);
    const BackupRun second = MakeKeptBackup(write("second"), set, at);
    ASSERT_TRUE(second.outcome.ok);
    EXPECT_EQ(second.file, dir.filePath(stamp(at.addSecs(1))));
    EXPECT_EQ(setFileBytes(dir.filePath(stamp(at))), QByteArray("first"));
    EXPECT_EQ(setFileBytes(second.file), QByteArray("second"));
}

// With a key, the second folder gets the backup encrypted (and with encryptAll the backup folder too,
// with no plain file left behind); what decrypts is the backup as it was made, and every file is the
// owner's and the group's only under any umask.
TEST(BackupRetention, CopiesAreEncryptedWithTheKey) {
    const BackupKey key = NewBackupKey(QStringLiteral("柜台后面的保险箱"));
    const QDateTime at(QDate(2026, 12, 13), QTime(3, 0, 5));
    for (const bool all : {false, true}) {
        SCOPED_TRACE(all ? "every backup" : "the copies");
        QTemporaryDir dir;
        const QString main = dir.filePath(QStringLiteral("Backup"));
        const QString usb = dir.filePath(QStringLiteral("usb"));
        const KeptSet set{main, usb, QStringLiteral("Hotel"), QStringLiteral(".mdb"), key, all};
        const auto write = [](const QString &target) {
            QFile f(target);
            if (!f.open(QIODevice::WriteOnly)) return Outcome::failure(QStringLiteral("cannot write"));
            f.write("the backup of 03:00");
            return Outcome::success();
        };
        BackupRun run;
        {
            test::ScopedUmask open(0);
            run = MakeKeptBackup(write, set, at);
        }
        ASSERT_TRUE(run.outcome.ok) << run.outcome.error.toStdString();
        ASSERT_TRUE(run.copyError.isEmpty()) << run.copyError.toStdString();
        const QString name = stamp(at);
        EXPECT_EQ(run.copy, QDir(usb).filePath(name + kEncryptedSuffix));
        EXPECT_EQ(run.file, QDir(main).filePath(all ? name + kEncryptedSuffix : name));
        EXPECT_EQ(filesIn(main), QStringList{QFileInfo(run.file).fileName()});
        EXPECT_EQ(filesIn(usb), QStringList{QFileInfo(run.copy).fileName()});
        for (const QString &f : {run.file, run.copy}) {
            EXPECT_EQ(modeOf(f), 0640u) << f.toStdString();
            const bool encrypted = all || f == run.copy;
            EXPECT_EQ(IsEncryptedBackup(f), encrypted) << f.toStdString();
            if (!encrypted) continue;
            EXPECT_FALSE(setFileBytes(f).contains("the backup"));
            const QString plain = dir.filePath(QStringLiteral("plain"));
            ASSERT_TRUE(QFile(plain).open(QIODevice::WriteOnly));
            ASSERT_TRUE(DecryptBackupFile(f, QStringLiteral("柜台后面的保险箱"), plain).ok);
            EXPECT_EQ(setFileBytes(plain), QByteArray("the backup of 03:00"));
        }
        const QList<KeptBackup> listed = ListBackups(main, QStringLiteral("Hotel"), QStringLiteral(".mdb"));
        ASSERT_EQ(listed.size(), 1);
        EXPECT_EQ(listed.first().encrypted, all);
    }
}

} // namespace

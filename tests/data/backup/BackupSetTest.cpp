// Backups kept for months: the retention of 7 daily, 4 weekly and 12 monthly backups, the names by
// time, and the copy into a second folder.
#include "data/backup/BackupSet.h"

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

// A year and more of daily backups at 03:00, and one made by hand on the last afternoon: the newest of
// each of the last 7 days, of each of the last 4 ISO weeks and of each of the last 12 months remain.
TEST(BackupRetention, KeepsSevenDaysFourWeeksAndTwelveMonths) {
    QList<KeptBackup> all;
    for (QDate d(2025, 11, 1); d <= QDate(2026, 12, 13); d = d.addDays(1))
        all.append({stamp(QDateTime(d, QTime(3, 0))), QDateTime(d, QTime(3, 0)), 1});
    all.append({stamp(QDateTime(QDate(2026, 12, 13), QTime(15, 0))),
                QDateTime(QDate(2026, 12, 13), QTime(15, 0)), 1});
    QStringList expected;
    const auto at3 = [&](int y, int m, int d) { expected << stamp(QDateTime(QDate(y, m, d), QTime(3, 0))); };
    expected << stamp(QDateTime(QDate(2026, 12, 13), QTime(15, 0))); // the day's newest, week 50, December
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
    EXPECT_EQ(BackupsToKeep(all), expected);
    // Only a few backups: all of them stay.
    EXPECT_EQ(BackupsToKeep(all.mid(0, 3)).size(), 3);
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
    PruneBackups(dir.path(), QStringLiteral("Hotel"), QStringLiteral(".mdb"));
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
    const BackupRun run =
        MakeKeptBackup(write, main, usb, QStringLiteral("Hotel"), QStringLiteral(".mdb"), at);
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
    const BackupRun blocked = MakeKeptBackup(write, main, dir.filePath(QStringLiteral("file/sub")),
                                             QStringLiteral("Hotel"), QStringLiteral(".mdb"), at.addDays(1));
    EXPECT_TRUE(blocked.outcome.ok);
    EXPECT_TRUE(QFile::exists(blocked.file));
    EXPECT_FALSE(blocked.copyError.isEmpty());

    const auto refuse = [](const QString &) { return Outcome::failure(QStringLiteral("disk full")); };
    const BackupRun failed =
        MakeKeptBackup(refuse, main, usb, QStringLiteral("Hotel"), QStringLiteral(".mdb"), at.addDays(2));
    EXPECT_FALSE(failed.outcome.ok);
    EXPECT_EQ(QDir(usb).entryList(QDir::Files).size(), 1);
}

} // namespace

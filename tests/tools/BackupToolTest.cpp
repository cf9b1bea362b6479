// lumvard-backup, run as the systemd timer runs it: a verified backup of the configured local database
// under its time, a copy in the second folder, the backups pruned, and a failure told by the exit code.
#include "data/backup/BackupSet.h"
#include "foundation/XIniDec.h"
#include "platform/Connection.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "ToolPaths.h"
#include "support/ToolRun.h"

using namespace lumvard;

namespace {

test::ToolRun runBackup(const QStringList &args) {
    return test::runTool(QStringLiteral(LUMVARD_BACKUP_PATH), args, 60000);
}

void writeConfig(const QString &dir, const QList<QPair<QString, QString>> &keys) {
    TXIni ini;
    ini.CreateEmpty();
    for (const auto &[k, v] : keys)
        ini.WriteValue(k, v);
    ini.Save(QDir(dir).filePath(QStringLiteral("Quarn.XIX")), 1, QStringLiteral("Quarn.XIX"));
}

TEST(BackupTool, BacksUpTheConfiguredDatabaseIntoBothFoldersAndPrunes) {
    QTemporaryDir tmp;
    const QString dir = tmp.filePath(QStringLiteral("program"));
    const QString usb = tmp.filePath(QStringLiteral("usb"));
    ASSERT_TRUE(QDir().mkpath(dir + QStringLiteral("/Backup")));
    ASSERT_EQ(
        test::runTool(QStringLiteral(LUMVARD_MKDB_PATH), {QDir(dir).filePath(QStringLiteral("Hotel.mdb"))})
            .exitCode,
        0);
    {
        platform::ConnectionSettings s;
        s.filePath = QDir(dir).filePath(QStringLiteral("Hotel.mdb"));
        platform::Connection db;
        ASSERT_TRUE(db.open(s));
        db.run(QStringLiteral("insert into CZYK (F107_01, F107_02) values (1001, '张三')")).finish();
    }
    writeConfig(dir, {{QStringLiteral("DBType"), QStringLiteral("Access")},
                      {QStringLiteral("XDBName"), QStringLiteral("Hotel")},
                      {QStringLiteral("BackupCopyDir"), usb}});
    // Thirty old daily backups (any bytes: pruning goes by the name).
    for (int day = 1; day <= 30; ++day) {
        QFile f(QDir(dir).filePath(
            QStringLiteral("Backup/Hotel-202511%1-030000.mdb").arg(day, 2, 10, QLatin1Char('0'))));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    const test::ToolRun r = runBackup({dir});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList written = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(written.size(), 2) << r.out.toStdString();
    EXPECT_TRUE(written[0].startsWith(QDir(dir).filePath(QStringLiteral("Backup/Hotel-"))));
    EXPECT_TRUE(written[1].startsWith(QDir(usb).filePath(QStringLiteral("Hotel-"))));
    EXPECT_EQ(backup::checkLocalBackup(written[0]).error, QString());
    EXPECT_EQ(backup::checkLocalBackup(written[1]).error, QString());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(written[0]).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0007, 0u) << std::oct << st.st_mode;
    // The new one, and of November's: the last 6 days (7 days in all), 3 more Sundays, the month's newest.
    const QList<backup::KeptBackup> kept = backup::ListBackups(
        QDir(dir).filePath(QStringLiteral("Backup")), QStringLiteral("Hotel"), QStringLiteral(".mdb"));
    EXPECT_LE(kept.size(), 1 + backup::kKeepDaily + backup::kKeepWeekly + backup::kKeepMonthly);
    EXPECT_LT(kept.size(), 31);
    EXPECT_EQ(kept.first().path, written[0]);
}

TEST(BackupTool, FailsWithoutAConfigurationOrADatabase) {
    QTemporaryDir tmp;
    const test::ToolRun none = runBackup({tmp.path()});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_TRUE(none.err.contains(QStringLiteral("Quarn.XIX"))) << none.err.toStdString();
    writeConfig(tmp.path(), {{QStringLiteral("DBType"), QStringLiteral("Access")},
                             {QStringLiteral("XDBName"), QStringLiteral("Missing")}});
    const test::ToolRun missing = runBackup({tmp.path()});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(QDir(tmp.filePath(QStringLiteral("Backup"))).isEmpty());
    EXPECT_EQ(runBackup({QStringLiteral("--bogus")}).exitCode, 2);
}

} // namespace

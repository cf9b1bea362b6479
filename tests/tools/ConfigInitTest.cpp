#include "data/SqlCreateTable.h"
#include "foundation/XIniDec.h"
#include "platform/Connection.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lumvard;

namespace {

struct InitRun {
    int exitCode = -1;
    QString out;
    QString err;
};

InitRun init(const QStringList &args, const QByteArray &answers) {
    QProcess p;
    p.start(QStringLiteral(LUMVARD_CONFIG_PATH), QStringList{QStringLiteral("init")} + args);
    p.write(answers);
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(30000));
    InitRun r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

QString value(const QString &configPath, const QString &key) {
    TXIni ini;
    ini.setFileName(configPath);
    return ini.LoadResult() < 0 ? QStringLiteral("<unreadable>") : ini.ReadValue(key);
}

TEST(ConfigInit, WritesAWorkingLocalInstallationInOneGo) {
    QTemporaryDir tmp;
    const QString dir = tmp.filePath(QStringLiteral("program"));
    // An empty organisation name and two different passwords are asked again.
    const InitRun r = init({dir}, "\n 东湖宾馆 \nabc\nabd\nabc\nabc\nbad name\nHotel\n");
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString() << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("两次输入的口令不同"))) << r.out.toStdString();

    const QString config = QDir(dir).filePath(QStringLiteral("Quarn.XIX"));
    EXPECT_EQ(value(config, QStringLiteral("DBType")), QStringLiteral("Access"));
    EXPECT_EQ(value(config, QStringLiteral("XDBName")), QStringLiteral("Hotel"));
    EXPECT_EQ(value(config, QStringLiteral("DanWeiMingCheng")), QStringLiteral("东湖宾馆"));
    EXPECT_EQ(value(config, QStringLiteral("SuperOperPassword")), QStringLiteral("abc"));
    for (const char *sub : {"Trans", "Backup", "MainImg", "Excel"})
        EXPECT_TRUE(QDir(dir).exists(QString::fromLatin1(sub))) << sub;

    platform::ConnectionSettings s;
    s.filePath = QDir(dir).filePath(QStringLiteral("Hotel.mdb"));
    platform::Connection db;
    ASSERT_TRUE(db.open(s)) << db.lastError().toStdString();
    QStringList tables;
    for (const QString &t : db.userTables())
        tables << t.toUpper();
    for (const TableEntry &e : TableCatalogue())
        EXPECT_TRUE(tables.contains(e.table)) << e.table.toStdString();
    db.close();
}

TEST(ConfigInit, KeepsAnExistingConfigurationUnlessForcedAndAnExistingDatabaseAlways) {
    QTemporaryDir tmp;
    const QString dir = tmp.path();
    ASSERT_EQ(init({dir}, "甲\npw\npw\nHotel\n").exitCode, 0);
    const QString config = QDir(dir).filePath(QStringLiteral("Quarn.XIX"));

    const InitRun refused = init({dir}, "乙\nqq\nqq\nHotel\n");
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(value(config, QStringLiteral("DanWeiMingCheng")), QStringLiteral("甲"));

    // A guest's row in the database survives a forced re-initialisation.
    platform::ConnectionSettings s;
    s.filePath = QDir(dir).filePath(QStringLiteral("Hotel.mdb"));
    {
        platform::Connection db;
        ASSERT_TRUE(db.open(s));
        db.run(QStringLiteral("insert into LCK (F101_01, F101_02) values ('001', '一楼')")).finish();
        db.close();
    }
    const InitRun forced = init({dir, QStringLiteral("--force")}, "乙\nqq\nqq\nHotel\n");
    ASSERT_EQ(forced.exitCode, 0) << forced.err.toStdString();
    EXPECT_EQ(value(config, QStringLiteral("DanWeiMingCheng")), QStringLiteral("乙"));
    EXPECT_TRUE(forced.out.contains(QStringLiteral("保留已有的数据库"))) << forced.out.toStdString();
    platform::Connection db;
    ASSERT_TRUE(db.open(s));
    QSqlQuery q = db.run(QStringLiteral("select count(*) from LCK"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    q.finish();
    db.close();
}

TEST(ConfigInit, InputEndingEarlyWritesNothing) {
    QTemporaryDir tmp;
    const InitRun r = init({tmp.path()}, "东湖宾馆\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_FALSE(QFileInfo::exists(QDir(tmp.path()).filePath(QStringLiteral("Quarn.XIX"))));
}

} // namespace

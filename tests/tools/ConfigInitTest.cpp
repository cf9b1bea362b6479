/*
 * Runs lumvard-config init with its answers on standard input and checks what it leaves in the
 * program folder. The folder gets Quarn.XIX, a database holding every catalogued table with the
 * super-operator password stored only as a hash, and the Trans, Backup, MainImg and Excel folders.
 * A second init is refused without --force, and even with it the existing database is kept.
 * Created entries get group-writable modes and the folder's group whatever the umask, and input
 * that ends early writes no configuration.
 */
#include "data/SqlCreateTable.h"
#include "data/security/PasswordHash.h"
#include "data/security/SuperOperator.h"
#include "foundation/XIniDec.h"
#include "platform/Connection.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ToolPaths.h"
#include "support/ToolRun.h"

using namespace lumvard;

namespace {

using InitRun = test::ToolRun;

// Prepends the init subcommand and feeds `answers` on standard input with a 30-second limit; the
// tests answer in this order: organisation name, password, password again, database name.
InitRun init(const QStringList &args, const QByteArray &answers) {
    return test::runTool(QStringLiteral(LUMVARD_CONFIG_PATH), QStringList{QStringLiteral("init")} + args,
                         30000, answers);
}

// A configuration that cannot be loaded reads as "<unreadable>" rather than empty, so the isEmpty
// check on SuperOperPassword cannot pass on a missing file.
QString value(const QString &configPath, const QString &key) {
    TXIni ini;
    ini.setFileName(configPath);
    return ini.LoadResult() < 0 ? QStringLiteral("<unreadable>") : ini.ReadValue(key);
}

TEST(ConfigInit, WritesAWorkingLocalInstallationInOneGo) {
    QTemporaryDir tmp;
    const QString dir = tmp.filePath(QStringLiteral("program"));
    // An empty organisation name, a password too short and two different passwords are asked again.
    const InitRun r =
        init({dir}, "\n 东湖宾馆 \nabc\nabc\nabcdefgh\nabcdefgX\nabcdefgh\nabcdefgh\nbad name\nHotel\n");
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString() << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("超级操作员口令至少要8个字符"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("两次输入的口令不同"))) << r.out.toStdString();

    const QString config = QDir(dir).filePath(QStringLiteral("Quarn.XIX"));
    EXPECT_EQ(value(config, QStringLiteral("DBType")), QStringLiteral("Access"));
    EXPECT_EQ(value(config, QStringLiteral("XDBName")), QStringLiteral("Hotel"));
    EXPECT_EQ(value(config, QStringLiteral("DanWeiMingCheng")), QStringLiteral("东湖宾馆"));
    // The configuration holds no password: the database holds its hash.
    EXPECT_TRUE(value(config, QStringLiteral("SuperOperPassword")).isEmpty());
    {
        platform::ConnectionSettings s;
        s.filePath = QDir(dir).filePath(QStringLiteral("Hotel.mdb"));
        platform::Connection db;
        ASSERT_TRUE(db.open(s)) << db.lastError().toStdString();
        // The hash must accept the password that was finally confirmed and reject the one that
        // failed to match.
        EXPECT_TRUE(VerifySuperPassword(db, QStringLiteral("abcdefgh")));
        EXPECT_FALSE(VerifySuperPassword(db, QStringLiteral("abcdefgX")));
        db.close();
    }
    for (const char *sub : {"Trans", "Backup", "MainImg", "Excel"})
        EXPECT_TRUE(QDir(dir).exists(QString::fromLatin1(sub))) << sub;

    platform::ConnectionSettings s;
    s.filePath = QDir(dir).filePath(QStringLiteral("Hotel.mdb"));
    platform::Connection db;
    ASSERT_TRUE(db.open(s)) << db.lastError().toStdString();
    QStringList tables;
    // Only the user tables are upper-cased, so this check passes only if the catalogue's table
    // names are themselves upper case.
    for (const QString &t : db.userTables())
        tables << t.toUpper();
    for (const TableEntry &e : TableCatalogue())
        EXPECT_TRUE(tables.contains(e.table)) << e.table.toStdString();
    db.close();
}

TEST(ConfigInit, KeepsAnExistingConfigurationUnlessForcedAndAnExistingDatabaseAlways) {
    QTemporaryDir tmp;
    const QString dir = tmp.path();
    // The first init into an empty folder; its name 甲 is what the refused run must leave in place.
    ASSERT_EQ(init({dir}, "甲\npassword\npassword\nHotel\n").exitCode, 0);
    const QString config = QDir(dir).filePath(QStringLiteral("Quarn.XIX"));

    // Without --force an existing Quarn.XIX makes init exit 1, and the organisation name stays 甲.
    const InitRun refused = init({dir}, "乙\nqqqqqqqq\nqqqqqqqq\nHotel\n");
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(value(config, QStringLiteral("DanWeiMingCheng")), QStringLiteral("甲"));

    // A guest's row in the database survives a forced re-initialisation.
    platform::ConnectionSettings s;
    s.filePath = QDir(dir).filePath(QStringLiteral("Hotel.mdb"));
    {
        platform::Connection db;
        ASSERT_TRUE(db.open(s));
        // This row is the marker: after the forced run the count must still be 1, so the database
        // was neither recreated nor emptied.
        db.run(QStringLiteral("insert into LCK (F101_01, F101_02) values ('001', '一楼')")).finish();
        db.close();
    }
    const InitRun forced = init({dir, QStringLiteral("--force")}, "乙\nqqqqqqqq\nqqqqqqqq\nHotel\n");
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

// The front-desk users share the program directory through its group: what init creates is theirs to
// write too, and nobody else's to read, whatever the administrator's umask, and carries the
// directory's group.
TEST(ConfigInit, WhatItCreatesTheDirectorysGroupCanWrite) {
    QTemporaryDir tmp;
    const QString dir = tmp.filePath(QStringLiteral("program"));
    ASSERT_TRUE(QDir().mkpath(dir));
    QDir(dir).mkdir(QStringLiteral("Backup")); // an administrator's folder stays as it is
    ASSERT_EQ(::chmod(QFile::encodeName(QDir(dir).filePath(QStringLiteral("Backup"))).constData(), 0750), 0);
    // Root can give the directory a group of its own, not the administrator's.
    if (::geteuid() == 0) {
        // Giving the folder a group the test process does not run under shows that created entries
        // take the folder's group, not the creator's; uid_t(-1) leaves the owner unchanged.
        ASSERT_EQ(::chown(QFile::encodeName(dir).constData(), uid_t(-1), ::getegid() + 4242), 0);
    }
    struct stat programDir {};
    ASSERT_EQ(::stat(QFile::encodeName(dir).constData(), &programDir), 0);

    // A umask of 022 would strip group write from anything created with default modes, so the
    // group-writable modes below show init sets them itself; the old umask is restored straight
    // after.
    const mode_t umaskBefore = ::umask(022);
    const InitRun r = init({dir}, "甲\npassword\npassword\nHotel\n");
    ::umask(umaskBefore);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString() << r.out.toStdString();

    // The 02770 folders carry the set-group-ID bit, so files later made in them inherit the group;
    // Backup existed beforehand and must keep the test's 0750.
    const std::pair<const char *, mode_t> expected[] = {
        {"Quarn.XIX", 0640}, {"Hotel.mdb", 0660}, {"Trans", 02770}, {"Excel", 02770}, {"Backup", 0750}};
    for (const auto &[name, mode] : expected) {
        SCOPED_TRACE(name);
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(QDir(dir).filePath(QString::fromLatin1(name))).constData(), &st),
                  0);
        EXPECT_EQ(st.st_mode & 07777, mode) << std::oct << (st.st_mode & 07777);
        // Backup is skipped because it was created before the chown and so keeps the creator's
        // group.
        if (mode != 0750) {
            EXPECT_EQ(st.st_gid, programDir.st_gid);
        }
    }
}

// Only the name is answered; the input ends before any password, so init fails and no
// configuration file is left behind.
TEST(ConfigInit, InputEndingEarlyWritesNothing) {
    QTemporaryDir tmp;
    const InitRun r = init({tmp.path()}, "东湖宾馆\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_FALSE(QFileInfo::exists(QDir(tmp.path()).filePath(QStringLiteral("Quarn.XIX"))));
}

} // namespace

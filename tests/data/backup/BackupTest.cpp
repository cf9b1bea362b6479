// Backup and restore of the database on both engines: the copy is consistent while another
// workstation writes, a write-protected backup is kept, a restore brings back exactly the rows of
// the backup after keeping the database it replaces in the kept set, the login log loses nothing,
// and a damaged, foreign, encrypted-without-passphrase, identity-less or tampered backup (one holding
// triggers, views, other tables) is refused with nothing changed.
#include "data/backup/Backup.h"
#include "data/SqlCreateTable.h"
#include "data/backup/BackupContents.h"
#include "data/backup/BackupCrypto.h"
#include "data/backup/DatabaseUsers.h"
#include "data/backup/Restore.h"
#include "data/backup/ServerTools.h"
#include "data/backup/SqliteCopy.h"
#include "data/security/LoginLog.h"
#include "data/security/OperatorRights.h"
#include "foundation/Clock.h"
#include "support/DataModuleTest.h"
#include "support/ScopedUmask.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace lumvard::test {
namespace {

using platform::Engine;

QStringList allTables() {
    QStringList tables;
    for (const TableEntry &e : TableCatalogue())
        tables << e.table;
    return tables;
}

QByteArray contentsOf(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

class BackupTest : public DataModuleTest {
protected:
    void SetUp() override {
        DataModuleTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        openWith(allTables());
        ASSERT_TRUE(backupDir.isValid());
        place.set.dir = backupDir.filePath(QStringLiteral("kept"));
        place.set.dbName = QStringLiteral("Res");
        place.set.extension = backup::BackupExtension(isPostgres());
    }
    void TearDown() override {
        if (dm && isPostgres()) dropServerCopies();
        DataModuleTest::TearDown();
    }

    QString target() const {
        return backupDir.filePath(isPostgres() ? QStringLiteral("Res.dat") : QStringLiteral("Res.mdb"));
    }

    backup::Outcome backupNow() {
        return isPostgres() ? backup::backupServer(dm->DBConn.settings(), target())
                            : backup::backupLocal(dm->DBConn, target());
    }
    // Stages and commits a restore, as the window does after its questions ("yes" to both).
    backup::Outcome restoreWith(const QString &file, const QString &passphrase = {}, bool accept = true) {
        backup::StagedRestore staged = backup::StageRestore(*dm, file, passphrase);
        lastUnverifiable = staged.unverifiable;
        if (!staged.outcome.ok) return staged.outcome;
        lastKept.clear();
        return backup::CommitRestore(*dm, staged, place, QStringLiteral("1001"), accept, {}, &lastKept);
    }
    backup::Outcome restoreNow(const QString &file, const QString &passphrase = {}, bool accept = true) {
        // The restore needs the database to itself: the fixture's second workstation leaves first.
        db.close();
        const backup::Outcome o = restoreWith(file, passphrase, accept);
        EXPECT_TRUE(db.open(scratch->settings())) << db.lastError().toStdString();
        return o;
    }
    // The backups in the kept set.
    QStringList kept() const { return QDir(place.set.dir).entryList({QStringLiteral("Res-*")}, QDir::Files); }

    void addOperator(int code, const QString &name) {
        run(QStringLiteral("insert into CZYK (F107_01, F107_02, F107_03, F107_04) values (:c, :n, '', '')"),
            {{QStringLiteral("c"), code}, {QStringLiteral("n"), name}});
    }
    QStringList operatorNames() {
        QStringList names;
        QSqlQuery q = db.run(QStringLiteral("select F107_02 from CZYK order by F107_01"));
        while (q.next())
            names << q.value(0).toString();
        return names;
    }
    // The names as the data module's reopened operator table holds them.
    QStringList moduleNames() {
        QStringList names;
        if (!dm->F107.isActive()) return names;
        for (dm->F107.first(); !dm->F107.eof(); dm->F107.next())
            names << dm->F107.fieldByName(QStringLiteral("F107_02")).asString();
        names.sort();
        return names;
    }

    void dropServerCopies() {
        platform::ConnectionSettings server = scratch->settings();
        const QString name = server.database;
        server.database.clear();
        platform::Connection admin;
        if (!admin.open(server)) return;
        for (const QString &n : {backup::restoringDatabaseName(name), backup::safetyDatabaseName(name)}) {
            QSqlQuery q = admin.run(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(n));
            q.finish();
        }
    }

    QTemporaryDir backupDir;
    backup::BackupPlace place;
    QString lastKept;
    bool lastUnverifiable = false;
    ScopedClock clock{QDateTime(QDate(2026, 12, 13), QTime(3, 0))};
};

TEST_P(BackupTest, RestoreBringsBackExactlyTheRowsOfTheBackup) {
    addOperator(1001, QStringLiteral("张三"));
    addOperator(1002, QStringLiteral("李四"));
    const backup::Outcome made = backupNow();
    ASSERT_TRUE(made.ok) << made.error.toStdString();

    addOperator(1003, QStringLiteral("王五"));                                    // after the backup: gone
    run(QStringLiteral("delete from CZYK where F107_01 = 1001"));                 // before it: back
    run(QStringLiteral("update CZYK set F107_02 = '改名' where F107_01 = 1002")); // changed: as it was
    ASSERT_EQ(operatorNames(), (QStringList{QStringLiteral("改名"), QStringLiteral("王五")}));

    const backup::Outcome restored = restoreNow(target());
    ASSERT_TRUE(restored.ok) << restored.error.toStdString();
    EXPECT_EQ(operatorNames(), (QStringList{QStringLiteral("张三"), QStringLiteral("李四")}));
    // The data module works on the restored database at once.
    EXPECT_TRUE(dm->DBConn.isConnected());
    EXPECT_EQ(moduleNames(), (QStringList{QStringLiteral("张三"), QStringLiteral("李四")}));
    EXPECT_TRUE(dm->ExecCommand(QStringLiteral("insert into CZYK (F107_01, F107_02) values (1004, '赵六')")))
        << dm->lastError().toStdString();

    // The database as it was before the restore is in the kept set, and restores as it was.
    ASSERT_EQ(kept(), QStringList{QFileInfo(lastKept).fileName()});
    clock.set(Now().addSecs(60));
    const backup::Outcome back = restoreNow(lastKept);
    ASSERT_TRUE(back.ok) << back.error.toStdString();
    EXPECT_EQ(operatorNames(), (QStringList{QStringLiteral("改名"), QStringLiteral("王五")}));
    if (isPostgres()) { // nothing is left on the server but the database
        QSqlQuery q =
            db.run(QStringLiteral("select count(*) from pg_database where datname in (:a, :b)"),
                   {{QStringLiteral("a"), backup::safetyDatabaseName(scratch->settings().database)},
                    {QStringLiteral("b"), backup::restoringDatabaseName(scratch->settings().database)}});
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 0);
        q.finish();
    }
}

TEST_P(BackupTest, ABackupReplacesThePreviousOne) {
    addOperator(1001, QStringLiteral("张三"));
    ASSERT_TRUE(backupNow().ok);
    addOperator(1002, QStringLiteral("李四"));
    ASSERT_TRUE(backupNow().ok);
    EXPECT_FALSE(QFileInfo::exists(target() + QStringLiteral(".partial")));
    ASSERT_TRUE(restoreNow(target()).ok);
    EXPECT_EQ(operatorNames(), (QStringList{QStringLiteral("张三"), QStringLiteral("李四")}));
}

TEST_P(BackupTest, AWriteProtectedBackupIsKept) {
    writeFile(target(), "the previous backup");
    ASSERT_TRUE(QFile::setPermissions(target(), QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    const backup::Outcome o = backupNow();
    EXPECT_FALSE(o.ok);
    EXPECT_FALSE(o.error.isEmpty());
    EXPECT_EQ(contentsOf(target()), QByteArray("the previous backup"));
    EXPECT_FALSE(QFileInfo::exists(target() + QStringLiteral(".partial")));
}

TEST_P(BackupTest, ADamagedBackupIsRefusedWithNothingChanged) {
    addOperator(1001, QStringLiteral("张三"));
    ASSERT_TRUE(backupNow().ok);
    addOperator(1002, QStringLiteral("李四"));
    const QByteArray good = contentsOf(target());
    ASSERT_GT(good.size(), 64);

    struct Case {
        const char *what;
        QByteArray bytes;
    };
    QByteArray scribbled = good;
    for (qsizetype i = scribbled.size() / 2; i < scribbled.size() && i < scribbled.size() / 2 + 4096; ++i)
        scribbled[i] = char(0x5a);
    const QList<Case> cases = {
        {"not a backup at all", QByteArray("no database here, just text")},
        {"cut in half", good.left(good.size() / 2)},
        {"pages overwritten", scribbled},
    };
    const QString file = backupDir.filePath(QStringLiteral("damaged"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(file, c.bytes);
        const backup::Outcome o = restoreNow(file);
        EXPECT_FALSE(o.ok);
        EXPECT_FALSE(o.error.isEmpty());
        EXPECT_EQ(operatorNames(), (QStringList{QStringLiteral("张三"), QStringLiteral("李四")}));
        EXPECT_TRUE(dm->DBConn.isConnected());
    }
}

TEST_P(BackupTest, ABackupLackingTablesIsRefused) {
    if (isPostgres()) {
        // The dump of a database without the system's tables.
        platform::ConnectionSettings server = scratch->settings();
        const QString bare = server.database + QStringLiteral("_bare");
        server.database.clear();
        platform::Connection admin;
        ASSERT_TRUE(admin.open(server));
        admin.run(QStringLiteral("DROP DATABASE IF EXISTS \"%1\"").arg(bare)).finish();
        admin.run(QStringLiteral("CREATE DATABASE \"%1\"").arg(bare)).finish();
        platform::ConnectionSettings bareDb = scratch->settings();
        bareDb.database = bare;
        ASSERT_TRUE(backup::backupServer(bareDb, target()).ok);
        admin.run(QStringLiteral("DROP DATABASE IF EXISTS \"%1\"").arg(bare)).finish();
    } else {
        const QString bare = backupDir.filePath(QStringLiteral("bare.mdb"));
        writeFile(bare, QByteArray());
        platform::ConnectionSettings s;
        s.filePath = bare;
        platform::Connection c;
        ASSERT_TRUE(c.open(s));
        c.run(QStringLiteral("create table CZYK (F107_01 integer)")).finish();
        ASSERT_TRUE(backup::backupLocal(c, target()).ok);
        c.close();
    }
    addOperator(1001, QStringLiteral("张三"));
    const backup::Outcome o = restoreNow(target());
    EXPECT_FALSE(o.ok);
    EXPECT_TRUE(o.error.contains(QStringLiteral("RZK"))) << o.error.toStdString();
    EXPECT_EQ(operatorNames(), QStringList{QStringLiteral("张三")});
}

// A backup made before the change log holds the seven tables only: it is restored, and the restored
// database gets the change log's table at once, so the journal editors keep working.
TEST_P(BackupTest, ABackupMadeBeforeTheChangeLogIsRestored) {
    addOperator(1001, QStringLiteral("张三"));
    run(QStringLiteral("drop table ") + kChangeLogTable);
    const backup::Outcome made = backupNow();
    ASSERT_TRUE(made.ok) << made.error.toStdString();
    addOperator(1002, QStringLiteral("李四"));
    const backup::Outcome restored = restoreNow(target());
    ASSERT_TRUE(restored.ok) << restored.error.toStdString();
    EXPECT_EQ(operatorNames(), QStringList{QStringLiteral("张三")});
    EXPECT_TRUE(db.userTables().contains(kChangeLogTable, Qt::CaseInsensitive));
}

// A backup someone has put objects into that the program never creates: a trigger that erases the
// refused logins from the login log, one that puts a password back in clear after every change, a
// view, a table of its own, a function. Before, such a backup was restored and its triggers kept
// running in the restored database. Now it is refused with the objects named, and nothing changes
// (not even a kept backup is made).
TEST_P(BackupTest, ABackupHoldingObjectsTheProgramDoesNotCreateIsRefused) {
    struct Case {
        const char *what;
        QStringList create; // on the database before its backup
        QStringList drop;   // afterwards
        QString named;
    };
    QList<Case> cases =
        isPostgres()
            ? QList<Case>{{"a trigger erasing refused logins",
                           {QStringLiteral(
                                "CREATE FUNCTION erase() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                                "IF NEW.F114_05 = '口令错误' THEN RETURN NULL; END IF; RETURN NEW; END $$"),
                            QStringLiteral("CREATE TRIGGER erase BEFORE INSERT ON DLRZK FOR EACH ROW EXECUTE "
                                           "FUNCTION erase()")},
                           {QStringLiteral("DROP TRIGGER erase ON DLRZK"),
                            QStringLiteral("DROP FUNCTION erase()")},
                           QStringLiteral("触发器 dlrzk erase")},
                          {"a view",
                           {QStringLiteral("CREATE VIEW who AS SELECT * FROM CZYK")},
                           {QStringLiteral("DROP VIEW who")},
                           QStringLiteral("视图 who")},
                          {"a table of its own",
                           {QStringLiteral("CREATE TABLE notes (x int)")},
                           {QStringLiteral("DROP TABLE notes")},
                           QStringLiteral("数据表 notes")},
                          {"a rule",
                           {QStringLiteral("CREATE RULE keep AS ON DELETE TO DLRZK DO INSTEAD NOTHING")},
                           {QStringLiteral("DROP RULE keep ON DLRZK")},
                           QStringLiteral("规则 dlrzk keep")}}
            : QList<Case>{
                  {"a trigger erasing refused logins",
                   {QStringLiteral("CREATE TRIGGER erase AFTER INSERT ON DLRZK WHEN NEW.F114_05 = '口令错误' "
                                   "BEGIN DELETE FROM DLRZK WHERE F114_01 = NEW.F114_01; END")},
                   {QStringLiteral("DROP TRIGGER erase")},
                   QStringLiteral("触发器 erase (DLRZK)")},
                  {"a trigger keeping a password in clear",
                   {QStringLiteral("CREATE TRIGGER keep AFTER UPDATE ON CZYK BEGIN UPDATE CZYK SET "
                                   "F107_03 = 'boss' WHERE F107_01 = NEW.F107_01; END")},
                   {QStringLiteral("DROP TRIGGER keep")},
                   QStringLiteral("触发器 keep (CZYK)")},
                  {"a view",
                   {QStringLiteral("CREATE VIEW who AS SELECT * FROM CZYK")},
                   {QStringLiteral("DROP VIEW who")},
                   QStringLiteral("视图 who")},
                  {"a table of its own",
                   {QStringLiteral("CREATE TABLE notes (x)")},
                   {QStringLiteral("DROP TABLE notes")},
                   QStringLiteral("数据表 notes")},
                  {"an index of its own",
                   {QStringLiteral("CREATE INDEX ix_mine ON CZYK (F107_02)")},
                   {QStringLiteral("DROP INDEX ix_mine")},
                   QStringLiteral("索引 ix_mine (CZYK)")}};
    // The rooms' guard is the program's only as the program makes it: one of its names doing anything
    // else (letting every room be deleted) is foreign.
    QStringList guard;
    for (const SchemaPart &part : SchemaAdditions(engine()))
        if (part.name == QLatin1String(isPostgres() ? "lumvard_room_in_use" : "TR_FJK_InUse"))
            guard << part.statement;
    ASSERT_EQ(guard.size(), 1);
    cases << (isPostgres()
                  ? Case{"the rooms' guard doing nothing",
                         {QStringLiteral("CREATE OR REPLACE FUNCTION lumvard_room_in_use() RETURNS trigger "
                                         "LANGUAGE plpgsql AS $$ BEGIN RETURN OLD; END $$")},
                         guard,
                         QStringLiteral("函数 lumvard_room_in_use")}
                  : Case{"the rooms' guard doing nothing",
                         {QStringLiteral("DROP TRIGGER TR_FJK_InUse"),
                          QStringLiteral(
                              "CREATE TRIGGER TR_FJK_InUse BEFORE DELETE ON FJK BEGIN SELECT 1; END")},
                         QStringList{QStringLiteral("DROP TRIGGER TR_FJK_InUse")} + guard,
                         QStringLiteral("触发器 TR_FJK_InUse (FJK)")});
    addOperator(1001, QStringLiteral("张三"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString &sql : c.create)
            run(sql);
        ASSERT_TRUE(backupNow().ok);
        for (const QString &sql : c.drop)
            run(sql);
        addOperator(1002, QStringLiteral("李四"));
        const backup::Outcome o = restoreNow(target());
        EXPECT_FALSE(o.ok);
        EXPECT_TRUE(o.error.contains(c.named)) << o.error.toStdString();
        EXPECT_EQ(operatorNames(), (QStringList{QStringLiteral("张三"), QStringLiteral("李四")}));
        EXPECT_TRUE(kept().isEmpty());
        run(QStringLiteral("delete from CZYK where F107_01 = 1002"));
    }
    // The same objects are found in a database itself (on the server: a dump restored into a fresh
    // database is checked again before it is taken).
    if (isPostgres()) {
        for (const QString &sql : cases.first().create)
            run(sql);
        EXPECT_TRUE(
            backup::ForeignObjectsInServerDatabase(db).contains(QStringLiteral("触发器 erase (dlrzk)")));
    }
}

// A backup without an identity (an older version's) cannot be told from another house's: staged as
// unverifiable, it is not committed without the operator's yes to that, and then it is.
TEST_P(BackupTest, AnIdentitylessBackupIsRestoredOnlyWhenAccepted) {
    addOperator(1001, QStringLiteral("张三"));
    if (isPostgres()) run(QStringLiteral("COMMENT ON TABLE FJK IS NULL"));
    ASSERT_TRUE(backupNow().ok);
    if (!isPostgres()) {
        platform::ConnectionSettings s;
        s.filePath = target();
        platform::Connection old;
        ASSERT_TRUE(old.open(s));
        old.run(QStringLiteral("PRAGMA application_id = 0")).finish();
    }
    backup::DatabaseIdentity(dm->DBConn);
    addOperator(1002, QStringLiteral("李四"));

    const backup::Outcome refused = restoreNow(target(), {}, false);
    EXPECT_TRUE(lastUnverifiable);
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.error.contains(QStringLiteral("无法确认"))) << refused.error.toStdString();
    EXPECT_EQ(operatorNames(), (QStringList{QStringLiteral("张三"), QStringLiteral("李四")}));
    EXPECT_TRUE(kept().isEmpty());

    const backup::Outcome accepted = restoreNow(target(), {}, true);
    ASSERT_TRUE(accepted.ok) << accepted.error.toStdString();
    EXPECT_EQ(operatorNames(), QStringList{QStringLiteral("张三")});
}

// Each restore first keeps the database it replaces as a backup of its own in the kept set: two
// restores leave two, each as the database was, however the files are made (umask 000 here).
TEST_P(BackupTest, EachRestoreKeepsTheDatabaseItReplaces) {
    addOperator(1001, QStringLiteral("张三"));
    ASSERT_TRUE(backupNow().ok);
    addOperator(1002, QStringLiteral("李四"));
    QStringList keptFiles;
    for (const int extra : {1003, 1004}) {
        addOperator(extra, QStringLiteral("王五"));
        clock.set(Now().addSecs(60));
        test::ScopedUmask open(0);
        const backup::Outcome o = restoreNow(target());
        ASSERT_TRUE(o.ok) << o.error.toStdString();
        keptFiles << lastKept;
    }
    ASSERT_EQ(kept().size(), 2);
    ASSERT_NE(keptFiles[0], keptFiles[1]);
    QStringList folders{place.set.dir};
    if (!isPostgres()) folders << QFileInfo(scratch->settings().filePath).absolutePath();
    for (const QString &folder : folders)
        for (const QFileInfo &f : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden))
            EXPECT_EQ(f.permissions() & (QFileDevice::ReadOther | QFileDevice::WriteOther),
                      QFileDevice::Permissions())
                << f.absoluteFilePath().toStdString();
    // The first holds the three operators before the first restore, the second two (the backup's)
    // and the one added after it.
    const QList<QStringList> expected{
        {QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("王五")},
        {QStringLiteral("张三"), QStringLiteral("王五")}};
    for (int i = 0; i < 2; ++i) {
        clock.set(Now().addSecs(60));
        ASSERT_TRUE(restoreNow(keptFiles[i]).ok);
        EXPECT_EQ(operatorNames(), expected[i]);
    }
}

// The login log loses nothing: the rows written since the backup (two alike in one second among them)
// are carried into the restored database after the backup's own, and the restore itself is the last
// row, so its record survives it. Each row once, numbered in order.
TEST_P(BackupTest, TheLoginLogLosesNothingAndRecordsTheRestore) {
    const QDateTime t0(QDate(2026, 12, 12), QTime(8, 0));
    WriteLoginLog(db, QStringLiteral("1001"), kLoginSucceeded, t0, QStringLiteral("前台1"));
    WriteLoginLog(db, QStringLiteral("1001"), kLoginExit, t0.addSecs(3600), QStringLiteral("前台1"));
    ASSERT_TRUE(backupNow().ok);
    WriteLoginLog(db, QStringLiteral("1002"), kLoginWrongPassword, t0.addDays(1), QStringLiteral("前台2"));
    WriteLoginLog(db, QStringLiteral("1002"), kLoginWrongPassword, t0.addDays(1), QStringLiteral("前台2"));
    WriteLoginLog(db, QStringLiteral("1002"), kLoginSucceeded, t0.addDays(1).addSecs(5),
                  QStringLiteral("前台2"));
    // A right an upgrade granted meanwhile: its detail is what keeps it from being granted again.
    WriteLoginLog(db, QStringLiteral("1002"), kLoginRightGranted, t0.addDays(1).addSecs(6),
                  QStringLiteral("前台2"), QStringLiteral("房态日历"));
    const backup::Outcome o = restoreNow(target());
    ASSERT_TRUE(o.ok) << o.error.toStdString();
    // (What follows the restore's row is the restored database's start-up granting rights nobody got yet.)
    const QString log =
        rowsOf({"select F114_01, F114_03, F114_05, F114_06 from DLRZK where F114_01 <= 7 order by F114_01"});
    EXPECT_EQ(log, QStringLiteral("1|1001|登录成功||\n2|1001|退出||\n3|1002|口令错误||\n4|1002|口令错误||\n"
                                  "5|1002|登录成功||\n6|1002|新增权限|房态日历|\n7|1001|数据恢复||\n"))
        << log.toStdString();
    EXPECT_EQ(platform::Connection::dateTimeFromStorage(
                  scalarOf(QStringLiteral("select F114_02 from DLRZK where F114_01 = 7"))),
              Now());
    EXPECT_EQ(scalarOf(QStringLiteral("select count(*) from DLRZK where F114_06 = '房态日历'")).toInt(), 1);
}

// A restore whose last step before the swap fails (the backup's login log cannot take the rows carried
// over: an older table without the workstation's column) changes nothing: the database is the one it
// was, under its name, and works; on the server the set-aside and the staged databases are gone.
TEST_P(BackupTest, ARestoreThatCannotCarryTheLoginLogChangesNothing) {
    addOperator(1001, QStringLiteral("张三"));
    WriteLoginLog(db, QStringLiteral("1001"), kLoginSucceeded, Now(), QStringLiteral("前台1"));
    const QString dateTime = isPostgres() ? QStringLiteral("timestamp(0)") : QStringLiteral("datetime");
    run(QStringLiteral("DROP TABLE DLRZK"));
    run(QStringLiteral("CREATE TABLE DLRZK (F114_01 int NOT NULL CONSTRAINT PK_DLRZK PRIMARY KEY, F114_02 %1 "
                       "NOT NULL, F114_03 "
                       "varchar(10) NOT NULL, F114_05 varchar(8) NOT NULL)")
            .arg(dateTime));
    ASSERT_TRUE(backupNow().ok);
    run(QStringLiteral("DROP TABLE DLRZK"));
    QStringList statements;
    BuildCreateStatements(kLoginLogTable, engine(), statements);
    for (const QString &sql : statements)
        run(sql);
    WriteLoginLog(db, QStringLiteral("1002"), kLoginWrongPassword, Now(), QStringLiteral("前台2"));
    addOperator(1002, QStringLiteral("李四"));
    // (Rights an upgrade grants are start-up's, which runs again on the database reconnected.)
    const char *log = "select * from DLRZK where F114_06 = '' order by F114_01";
    const QString before = rowsOf({"select F107_01, F107_02 from CZYK order by F107_01", log});

    const backup::Outcome o = restoreNow(target());
    EXPECT_FALSE(o.ok);
    EXPECT_TRUE(o.error.contains(QStringLiteral("登录日志"))) << o.error.toStdString();
    const QString after = rowsOf({"select F107_01, F107_02 from CZYK order by F107_01", log});
    EXPECT_EQ(after, before) << after.toStdString();
    ASSERT_TRUE(dm->DBConn.isConnected());
    EXPECT_TRUE(dm->ExecCommand(QStringLiteral("update CZYK set F107_04 = 'x' where F107_01 = 1001")))
        << dm->lastError().toStdString();
    if (isPostgres()) {
        QSqlQuery q =
            db.run(QStringLiteral("select count(*) from pg_database where datname in (:a, :b)"),
                   {{QStringLiteral("a"), backup::safetyDatabaseName(scratch->settings().database)},
                    {QStringLiteral("b"), backup::restoringDatabaseName(scratch->settings().database)}});
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 0);
        q.finish();
    }
}

// An encrypted backup is restored under its passphrase only: without it, or with a wrong one, the
// operator is told so and nothing changes.
TEST_P(BackupTest, AnEncryptedBackupNeedsItsPassphrase) {
    addOperator(1001, QStringLiteral("张三"));
    ASSERT_TRUE(backupNow().ok);
    const QString encrypted = target() + backup::kEncryptedSuffix;
    ASSERT_TRUE(backup::EncryptBackupFile(target(), encrypted,
                                          backup::NewBackupKey(QStringLiteral("柜台后面的保险箱")))
                    .ok);
    addOperator(1002, QStringLiteral("李四"));
    for (const QString &wrong : {QString(), QStringLiteral("柜台后面的保险柜")}) {
        const backup::Outcome o = restoreNow(encrypted, wrong);
        EXPECT_FALSE(o.ok);
        EXPECT_TRUE(o.wrongPassphrase);
        EXPECT_TRUE(o.error.contains(QStringLiteral("备份口令"))) << o.error.toStdString();
        EXPECT_EQ(operatorNames(), (QStringList{QStringLiteral("张三"), QStringLiteral("李四")}));
        EXPECT_TRUE(kept().isEmpty());
    }
    const backup::Outcome o = restoreNow(encrypted, QStringLiteral("柜台后面的保险箱"));
    ASSERT_TRUE(o.ok) << o.error.toStdString();
    EXPECT_EQ(operatorNames(), QStringList{QStringLiteral("张三")});
}

LUMVARD_ON_BOTH_ENGINES(BackupTest);

class ServerRestoreTest : public BackupTest {};

// Another workstation still on the server database: the swap cannot happen, the current database
// stays as it was and the fresh copy is dropped.
TEST_P(ServerRestoreTest, WaitsForEveryWorkstationToLeave) {
    addOperator(1001, QStringLiteral("张三"));
    ASSERT_TRUE(backupNow().ok);
    addOperator(1002, QStringLiteral("李四"));
    const backup::Outcome o = restoreWith(target()); // db stays connected
    EXPECT_FALSE(o.ok);
    EXPECT_TRUE(kept().isEmpty());
    EXPECT_FALSE(o.error.isEmpty());
    EXPECT_EQ(operatorNames(), (QStringList{QStringLiteral("张三"), QStringLiteral("李四")}));
    EXPECT_TRUE(dm->DBConn.isConnected());
    EXPECT_EQ(moduleNames(), (QStringList{QStringLiteral("张三"), QStringLiteral("李四")}));
    QSqlQuery q =
        db.run(QStringLiteral("select count(*) from pg_database where datname = :n"),
               {{QStringLiteral("n"), backup::restoringDatabaseName(scratch->settings().database)}});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 0);
    q.finish();
}

// Another guest house's dump (a database with every table and an identity of its own) is refused
// before the swap, and its restored copy dropped; this database's own dump is then restored.
TEST_P(ServerRestoreTest, ADumpOfAnotherDatabaseIsRefusedWithNothingChanged) {
    backup::DatabaseIdentity(dm->DBConn);
    addOperator(1001, QStringLiteral("张三"));
    ASSERT_TRUE(backupNow().ok);
    addOperator(1002, QStringLiteral("李四"));

    platform::ConnectionSettings server = scratch->settings();
    const QString theirName = server.database + QStringLiteral("_other");
    server.database.clear();
    platform::Connection admin;
    ASSERT_TRUE(admin.open(server));
    admin.run(QStringLiteral("DROP DATABASE IF EXISTS \"%1\"").arg(theirName)).finish();
    admin.run(QStringLiteral("CREATE DATABASE \"%1\"").arg(theirName)).finish();
    platform::ConnectionSettings theirSettings = scratch->settings();
    theirSettings.database = theirName;
    {
        platform::Connection other;
        ASSERT_TRUE(other.open(theirSettings));
        for (const QString &t : allTables()) {
            QStringList statements;
            BuildCreateStatements(t, Engine::PostgreSQL, statements);
            for (const QString &sql : statements)
                other.run(sql).finish();
        }
        other.run(QStringLiteral("insert into CZYK (F107_01, F107_02) values (1, '别家')")).finish();
        EXPECT_NE(backup::DatabaseIdentity(other), backup::DatabaseIdentity(dm->DBConn));
        other.close();
    }
    const QString theirs = backupDir.filePath(QStringLiteral("theirs.dat"));
    ASSERT_TRUE(backup::backupServer(theirSettings, theirs).ok);
    admin.run(QStringLiteral("DROP DATABASE IF EXISTS \"%1\"").arg(theirName)).finish();

    const backup::Outcome refused = restoreNow(theirs);
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.error.contains(QStringLiteral("不是本数据库的备份"))) << refused.error.toStdString();
    EXPECT_EQ(operatorNames(), (QStringList{QStringLiteral("张三"), QStringLiteral("李四")}));
    QSqlQuery q =
        admin.run(QStringLiteral("select count(*) from pg_database where datname = :n"),
                  {{QStringLiteral("n"), backup::restoringDatabaseName(scratch->settings().database)}});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 0);
    q.finish();
    admin.close();

    const backup::Outcome restored = restoreNow(target());
    ASSERT_TRUE(restored.ok) << restored.error.toStdString();
    EXPECT_EQ(operatorNames(), QStringList{QStringLiteral("张三")});
}

// The operator rows of a dump, as pg_restore writes them out: code and name per row.
QList<QPair<int, QString>> dumpedOperators(const QString &dump) {
    QProcess p;
    p.start(
        backup::clientProgram(QStringLiteral("pg_restore")),
        {QStringLiteral("--data-only"), QStringLiteral("--table=czyk"), QStringLiteral("--file=-"), dump});
    p.waitForFinished(60000);
    QList<QPair<int, QString>> rows;
    bool inCopy = false;
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("COPY "))) {
            inCopy = true;
        } else if (line == QLatin1String("\\.")) {
            inCopy = false;
        } else if (inCopy) {
            const QStringList cells = line.split(QLatin1Char('\t'));
            if (cells.size() >= 2) rows.append({cells[0].toInt(), cells[1]});
        }
    }
    return rows;
}

// pg_dump reads one snapshot: a transaction another workstation commits while the dump runs is in
// it whole or not at all. Here the dump has taken its snapshot and waits for a table the third
// workstation holds; meanwhile the other workstation deletes and renames rows. The window stays
// painted all along.
TEST_P(ServerRestoreTest, TheDumpIsConsistentWhileAnotherWorkstationWrites) {
    {
        platform::Transaction t(db);
        for (int i = 0; i < 3000; ++i)
            run(QStringLiteral("insert into CZYK (F107_01, F107_02) values (:c, 'n')"),
                {{QStringLiteral("c"), 10000 + i}});
        t.commit();
    }
    platform::Connection holder;
    ASSERT_TRUE(holder.open(scratch->settings()));
    auto locked = std::make_unique<platform::Transaction>(holder);
    platform::Command::run(holder, QStringLiteral("LOCK TABLE KRYDK IN ACCESS EXCLUSIVE MODE"));

    platform::Connection watcher;
    ASSERT_TRUE(watcher.open(scratch->settings()));
    int calls = 0;
    int writes = 0;
    int releaseAt = 0;
    const backup::Outcome o = backup::backupServer(dm->DBConn.settings(), target(), [&](int, int) {
        ++calls;
        if (writes > 0) {
            // The dump still waits for the table: it goes on only after a few more turns of the
            // window, which shows the window kept being painted while it waited.
            if (locked && calls >= releaseAt) locked.reset();
            return;
        }
        QSqlQuery waiting = watcher.run(
            QStringLiteral("select count(*) from pg_stat_activity where application_name = 'pg_dump' "
                           "and wait_event_type = 'Lock'"));
        const bool dumpWaits = waiting.next() && waiting.value(0).toInt() > 0;
        waiting.finish();
        if (!dumpWaits && calls < 300) return;
        ++writes;
        platform::Transaction t(db);
        run(QStringLiteral("delete from CZYK where F107_01 < 11000"));
        run(QStringLiteral("update CZYK set F107_02 = 'm'"));
        t.commit();
        releaseAt = calls + 2;
    });
    locked.reset();
    ASSERT_TRUE(o.ok) << o.error.toStdString();
    ASSERT_EQ(writes, 1);
    EXPECT_GT(calls, 1) << "the window was not kept painted while the dump ran";

    const QList<QPair<int, QString>> rows = dumpedOperators(target());
    ASSERT_EQ(rows.size(), 3000) << "the dump holds part of the other workstation's transaction";
    int lowest = rows.first().first;
    QSet<QString> names;
    for (const auto &[code, name] : rows) {
        lowest = qMin(lowest, code);
        names.insert(name);
    }
    EXPECT_EQ(lowest, 10000);
    EXPECT_EQ(names, QSet<QString>{QStringLiteral("n")});
    EXPECT_EQ(scalarOf(QStringLiteral("select count(*) from CZYK")).toInt(), 2000);
}

INSTANTIATE_TEST_SUITE_P(Engines, ServerRestoreTest, ::testing::Values(Engine::PostgreSQL), engineName);

class LocalBackupTest : public BackupTest {};

// Another workstation writes while the copy runs: the copy starts again from the changed database
// and ends as one consistent state, never half of each.
TEST_P(LocalBackupTest, TheCopyIsConsistentWhileAnotherWorkstationWrites) {
    // Enough pages for the copy to take several steps.
    const QString filler(1500, QLatin1Char('x'));
    {
        platform::Transaction t(db);
        for (int i = 0; i < 3000; ++i)
            run(QStringLiteral("insert into CZYK (F107_01, F107_02, F107_04) values (:c, 'n', :r)"),
                {{QStringLiteral("c"), 10000 + i}, {QStringLiteral("r"), filler}});
        t.commit();
    }
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("Res.mdb"));
    int steps = 0;
    int writes = 0;
    const backup::Outcome o = backup::backupLocal(dm->DBConn, target, [&](int done, int total) {
        ++steps;
        // Midway through the first pass the other workstation moves rows about.
        if (writes == 0 && done < total) {
            ++writes;
            platform::Transaction t(db);
            run(QStringLiteral("delete from CZYK where F107_01 < 11000"));
            run(QStringLiteral("update CZYK set F107_02 = 'm'"));
            t.commit();
        }
    });
    ASSERT_TRUE(o.ok) << o.error.toStdString();
    EXPECT_EQ(writes, 1);
    EXPECT_GT(steps, 2);

    platform::ConnectionSettings s;
    s.filePath = target;
    platform::Connection copy;
    ASSERT_TRUE(copy.open(s));
    QSqlQuery q =
        copy.run(QStringLiteral("select count(*), min(F107_01), min(F107_02), max(F107_02) from CZYK"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 2000);
    EXPECT_EQ(q.value(1).toInt(), 11000);
    EXPECT_EQ(q.value(2).toString(), QStringLiteral("m"));
    EXPECT_EQ(q.value(3).toString(), QStringLiteral("m"));
    q.finish();
    QSqlQuery check = copy.run(QStringLiteral("PRAGMA integrity_check"));
    ASSERT_TRUE(check.next());
    EXPECT_EQ(check.value(0).toString(), QStringLiteral("ok"));
    check.finish();
}

// A file that is no backup of this database is refused before anything changes (not even the safety
// copy is made): another house's database, a spreadsheet renamed, and any backup while another
// workstation has the database open. Then a backup of this database goes in.
TEST_P(LocalBackupTest, AFileOfAnotherDatabaseOrWhileInUseIsRefusedWithNothingChanged) {
    QTemporaryDir dir;
    run(QStringLiteral("insert into CZYK (F107_01, F107_02) values (1001, '张三')"));
    const QString ours = dir.filePath(QStringLiteral("ours.mdb"));
    ASSERT_TRUE(backup::backupLocal(dm->DBConn, ours).ok);
    run(QStringLiteral("insert into CZYK (F107_01, F107_02) values (1002, '李四')"));
    backup::DatabaseIdentity(dm->DBConn); // this database has its identity from now on

    // Another guest house's database, with every table and an identity of its own.
    const QString theirs = dir.filePath(QStringLiteral("theirs.mdb"));
    writeFile(theirs, QByteArray());
    {
        platform::ConnectionSettings s;
        s.filePath = theirs;
        platform::Connection other;
        ASSERT_TRUE(other.open(s));
        for (const QString &t : allTables()) {
            QStringList statements;
            BuildCreateStatements(t, Engine::SQLite, statements);
            for (const QString &sql : statements)
                other.run(sql).finish();
        }
        other.run(QStringLiteral("insert into CZYK (F107_01, F107_02) values (1, '别家')")).finish();
        backup::DatabaseIdentity(other);
        other.close();
    }
    const QString spreadsheet = dir.filePath(QStringLiteral("客房信息表.mdb"));
    writeFile(spreadsheet, QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(4096, '\0'));

    const QString database = dm->DBConn.settings().filePath;
    const auto names = [&] {
        QStringList n;
        QSqlQuery q = db.run(QStringLiteral("select F107_02 from CZYK order by F107_01"));
        while (q.next())
            n << q.value(0).toString();
        return n;
    };
    const QStringList before = names();
    for (const auto &[file, why] :
         {std::pair{theirs, QStringLiteral("不是本数据库的备份")}, std::pair{spreadsheet, QString()}}) {
        SCOPED_TRACE(file.toStdString());
        const backup::Outcome o = restoreWith(file);
        EXPECT_FALSE(o.ok);
        EXPECT_FALSE(o.manualCopyHelps);
        EXPECT_TRUE(o.error.contains(why)) << o.error.toStdString();
        EXPECT_EQ(names(), before);
        EXPECT_TRUE(QDir(place.set.dir).isEmpty());
    }
    {
        DatabaseUseLock otherWorkstation(database);
        ASSERT_TRUE(otherWorkstation.held());
        const backup::Outcome o = restoreWith(ours);
        EXPECT_FALSE(o.ok);
        EXPECT_TRUE(o.error.contains(QStringLiteral("另一个工作站正在使用数据库"))) << o.error.toStdString();
        EXPECT_EQ(names(), before);
        EXPECT_TRUE(QDir(place.set.dir).isEmpty());
    }
    db.close();
    const backup::Outcome restored = restoreWith(ours);
    ASSERT_TRUE(restored.ok) << restored.error.toStdString();
    ASSERT_TRUE(db.open(scratch->settings()));
    EXPECT_EQ(names(), QStringList{QStringLiteral("张三")});
}

INSTANTIATE_TEST_SUITE_P(Engines, LocalBackupTest, ::testing::Values(Engine::SQLite), engineName);

// Without the PostgreSQL client programs the backup says so and keeps the previous file.
TEST(ServerBackup, AMissingClientProgramIsNamedAndThePreviousBackupKept) {
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("Res.dat"));
    writeFile(target, "the previous backup");
    const QByteArray saved = qgetenv("LUMVARD_PG_BINDIR");
    qputenv("LUMVARD_PG_BINDIR", dir.path().toLocal8Bit()); // a folder without the programs
    platform::ConnectionSettings s;
    s.engine = Engine::PostgreSQL;
    s.database = QStringLiteral("Res");
    const backup::Outcome o = backup::backupServer(s, target);
    if (saved.isNull())
        qunsetenv("LUMVARD_PG_BINDIR");
    else
        qputenv("LUMVARD_PG_BINDIR", saved);
    EXPECT_FALSE(o.ok);
    EXPECT_TRUE(o.error.contains(QStringLiteral("pg_dump"))) << o.error.toStdString();
    EXPECT_EQ(contentsOf(target), QByteArray("the previous backup"));
}

} // namespace
} // namespace lumvard::test

// "数据库的备份与恢复" on both engines, driven by its buttons: the server question first, the messages
// after a backup and a failed one, the restore of the last backup after a question naming it (and a
// second one for a backup without an identity), the passphrase of an encrypted backup, the backup
// service asked where there is one, and the refusals that leave the current database alone.
#include "maintenance/BakRes.h"
#include "ToolPaths.h"
#include "data/backup/BackupCrypto.h"
#include "data/backup/BackupSet.h"
#include "data/backup/Restore.h"
#include "data/security/PasswordHash.h"
#include "foundation/Clock.h"
#include "support/BackupServiceSocket.h"
#include <QComboBox>
#include <QLineEdit>

#include "data/SqlCreateTable.h"
#include "data/backup/Backup.h"
#include "support/DataModuleTest.h"
#include "support/ScriptedMessages.h"
#include "support/ShowWindow.h"

#include "data/security/SuperOperator.h"
#include "foundation/Clock.h"
#include "foundation/XIniDec.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

#include <QSqlQuery>
#include <QTemporaryDir>

namespace lumvard::test {
namespace {

using maintenance::TFBakRes;

class BakResTest : public DataModuleTest {
protected:
    void SetUp() override {
        DataModuleTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        resetAppContext();
        QStringList tables;
        for (const TableEntry &e : TableCatalogue())
            tables << e.table;
        openWith(tables);
        ASSERT_TRUE(programDir.isValid());
        AppContextRecord &ctx = AppContext();
        if (isPostgres()) {
            ctx.DbType = QStringLiteral("SQL2000");
            ctx.DbName = scratch->settings().database;
            ctx.ProgramDir = programDir.path() + QLatin1Char('/');
        } else {
            ctx.DbType = QStringLiteral("Access");
            const QFileInfo file(scratch->settings().filePath);
            ctx.DbName = file.completeBaseName();
            ctx.ProgramDir = file.absolutePath() + QLatin1Char('/');
        }
        ctx.BackupDir = programDir.path() + QStringLiteral("/Backup/");
        QDir().mkpath(ctx.BackupDir);
        // No backup service here unless a test starts one.
        qputenv("LUMVARD_BACKUP_SOCKET",
                programDir.filePath(QStringLiteral("no-service.sock")).toLocal8Bit());
        qputenv("LUMVARD_BACKUP_CONFIG", programDir.filePath(QStringLiteral("no-backup.conf")).toLocal8Bit());
        // Logged in as the super operator, whose password a restore asks for again.
        ctx.OperatorName = QStringLiteral("SuperOper");
        ASSERT_TRUE(AdoptSuperPasswordHash(dm->DBConn, HashPassword(QStringLiteral("boss")), Now()));
        w = std::make_unique<TFBakRes>();
        ASSERT_TRUE(showAndActivate(w.get()));
    }
    void TearDown() override {
        w.reset();
        if (dm && isPostgres()) {
            platform::ConnectionSettings server = scratch->settings();
            const QString name = server.database;
            server.database.clear();
            platform::Connection admin;
            if (admin.open(server))
                for (const QString &n :
                     {backup::restoringDatabaseName(name), backup::safetyDatabaseName(name)})
                    admin.run(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(n)).finish();
        }
        resetAppContext();
        qunsetenv("LUMVARD_BACKUP_SOCKET");
        qunsetenv("LUMVARD_BACKUP_CONFIG");
        DataModuleTest::TearDown();
    }

    // The backup made at the clock's time (`later` seconds after it).
    QString backupFile(int later = 0) const {
        return AppContext().BackupDir + backup::TimestampedName(AppContext().DbName, Now().addSecs(later),
                                                                backup::BackupExtension(isPostgres()));
    }
    // The restore's questions, notices and its success naming the backup of the database it replaced.
    void expectRestore(ScriptedMessages &m, const QString &file, const QString &kept,
                       const QString &when = {}) {
        m.expect({MessageRequest::Channel::Dialog, KindInfoCancel, BtnYes | BtnNo, 1,
                  QStringLiteral("用备份文件\r\n") + file + QStringLiteral("\r\n(备份时间: ") + when, true,
                  1});
        m.expectNotice(QStringLiteral("正在检查备份文件,请稍候..."));
        m.expectNotice(QStringLiteral("正在恢复数据库,请稍候..."));
        m.expectInfo(QStringLiteral("数据恢复成功...\r\n") + file +
                     QStringLiteral("\r\n恢复前的数据库已备份为:\r\n") + kept);
    }
    // "恢复" with the password typed again.
    void restore(const QString &password = QStringLiteral("boss")) {
        w->EPassword->setText(password);
        w->TeThemeButton2->click();
    }
    void addOperator(int code, const QString &name) {
        run(QStringLiteral("insert into CZYK (F107_01, F107_02) values (:c, :n)"),
            {{QStringLiteral("c"), code}, {QStringLiteral("n"), name}});
    }
    int operators() { return scalarOf(QStringLiteral("select count(*) from CZYK")).toInt(); }

    // Presses "备份" answering the server's question with yes; the backup must succeed.
    void backUp() {
        ScriptedMessages m;
        if (isPostgres()) m.expectConfirm(QStringLiteral("数据库备份前请关闭所有工作站点..."), true);
        m.expectNotice(QStringLiteral("正在备份数据库,请稍候..."));
        m.expectInfo(QStringLiteral("数据备份成功...\r\n") + backupFile());
        w->TeThemeButton1->click();
    }
    static ExpectedMessage warningContaining(const QString &part) {
        return {MessageRequest::Channel::Dialog, KindWarning, -1, 1, part, true, 1};
    }

    QTemporaryDir programDir;
    ScopedClock clock{QDateTime(QDate(2026, 12, 13), QTime(3, 0))};
    std::unique_ptr<TFBakRes> w;
};

TEST_P(BakResTest, BacksUpIntoTheBackupFolderAndRestoresTheLastBackup) {
    EXPECT_EQ(w->windowTitle(), QStringLiteral("数据库的备份与恢复"));
    EXPECT_EQ(w->ReminderPanel->lines(), (QStringList{QStringLiteral("请定期做好数据库的备份工作..."),
                                                      QStringLiteral("在数据库备份及恢复时，请保证所有"),
                                                      QStringLiteral("工作站点已退出Lumvard...")}));
    addOperator(1001, QStringLiteral("张三"));
    backUp();
    EXPECT_TRUE(QFileInfo(backupFile()).isFile());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    addOperator(1002, QStringLiteral("李四"));
    db.close(); // the second workstation leaves before the restore
    const QString made = backupFile();
    clock.set(Now().addSecs(60));
    {
        ScriptedMessages m;
        expectRestore(m, made, backupFile());
        restore();
    }
    ASSERT_TRUE(db.open(scratch->settings()));
    EXPECT_EQ(operators(), 1);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The database as it was is the newest backup in the list now.
    EXPECT_EQ(w->CBBackup->itemData(0).toString(), backupFile());
}

TEST_P(BakResTest, AnsweringNoToEitherQuestionChangesNothing) {
    addOperator(1001, QStringLiteral("张三"));
    if (isPostgres()) {
        ScriptedMessages m;
        m.expectConfirm(QStringLiteral("数据库备份前请关闭所有工作站点..."), false);
        w->TeThemeButton1->click();
        EXPECT_FALSE(QFileInfo::exists(backupFile()));
    }
    backUp();
    addOperator(1002, QStringLiteral("李四"));
    {
        ScriptedMessages m;
        m.expect({MessageRequest::Channel::Dialog, KindInfoCancel, BtnYes | BtnNo, 1, backupFile(), true, 2});
        restore();
    }
    EXPECT_EQ(operators(), 2);
}

// A write-protected backup of the same second stays as it was (the new one takes the next second); a
// backup that cannot be written says why.
TEST_P(BakResTest, AFailedBackupSaysWhyAndKeepsThePreviousOne) {
    {
        QFile f(backupFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("previous");
    }
    ASSERT_TRUE(QFile::setPermissions(backupFile(), QFileDevice::ReadOwner));
    {
        ScriptedMessages m;
        if (isPostgres()) m.expectConfirm(QStringLiteral("数据库备份前请关闭所有工作站点..."), true);
        m.expectNotice(QStringLiteral("正在备份数据库,请稍候..."));
        m.expectInfo(QStringLiteral("数据备份成功...\r\n") + backupFile(1));
        w->TeThemeButton1->click();
    }
    QFile f(backupFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("previous"));

    // The backup folder is a file: nothing can be written.
    AppContext().BackupDir = backupFile() + QLatin1Char('/');
    {
        ScriptedMessages m;
        if (isPostgres()) m.expectConfirm(QStringLiteral("数据库备份前请关闭所有工作站点..."), true);
        m.expectNotice(QStringLiteral("正在备份数据库,请稍候..."));
        m.expect(warningContaining(QStringLiteral("数据备份失败...\r\n无法建立备份目录")));
        w->TeThemeButton1->click();
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_P(BakResTest, ADamagedBackupIsRefusedAndTheDatabaseKept) {
    {
        QFile f(backupFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("this is no backup");
    }
    addOperator(1001, QStringLiteral("张三"));
    db.close();
    {
        ScriptedMessages m;
        m.expect({MessageRequest::Channel::Dialog, KindInfoCancel, BtnYes | BtnNo, 1, backupFile(), true, 1});
        m.expectNotice(QStringLiteral("正在检查备份文件,请稍候..."));
        m.expect(warningContaining(QStringLiteral("数据恢复失败...\r\n")));
        restore();
        // Copying a damaged file in by hand would not help: the warning does not advise it.
        EXPECT_FALSE(describe(m.seen().last()).contains(QStringLiteral("拷入程序目录")));
    }
    ASSERT_TRUE(db.open(scratch->settings()));
    EXPECT_EQ(operators(), 1);
    EXPECT_TRUE(dm->DBConn.isConnected());
}

TEST_P(BakResTest, RestoreWithoutABackupSaysSo) {
    ScriptedMessages m;
    m.expectWarning(QStringLiteral("没有找到备份文件:\r\n") +
                    QDir::toNativeSeparators(AppContext().BackupDir));
    restore();
}

TEST_P(BakResTest, OtherDatabaseTypesOfferNeitherBackupNorRestore) {
    AppContext().DbType = QStringLiteral("Oracle");
    ScriptedMessages none;
    w->TeThemeButton1->click();
    w->TeThemeButton2->click();
    EXPECT_TRUE(QDir(AppContext().BackupDir).isEmpty());
}

// The kept backups are listed newest first; the day-before backup chosen brings its rows back; a
// wrong password restores nothing.
TEST_P(BakResTest, RestoresTheBackupChosenAfterThePasswordIsTypedAgain) {
    addOperator(1001, QStringLiteral("张三"));
    backUp();
    const QString dayBefore = backupFile();
    clock.set(Now().addDays(1));
    addOperator(1002, QStringLiteral("李四"));
    backUp();
    addOperator(1003, QStringLiteral("王五"));
    ASSERT_EQ(w->CBBackup->count(), 2);
    EXPECT_TRUE(w->CBBackup->itemText(0).startsWith(QStringLiteral("2026-12-14 03:00:00")));
    EXPECT_TRUE(w->CBBackup->itemText(1).startsWith(QStringLiteral("2026-12-13 03:00:00")));
    w->CBBackup->setCurrentIndex(1);
    {
        ScriptedMessages m;
        m.expectWarning(QStringLiteral("口令输入有误,请核对后重新输入!"));
        restore(QStringLiteral("Boss"));
    }
    EXPECT_EQ(operators(), 3);
    db.close();
    w->CBBackup->setCurrentIndex(1);
    clock.set(Now().addSecs(60));
    {
        ScriptedMessages m;
        expectRestore(m, dayBefore, backupFile(), QStringLiteral("2026-12-13 03:00:00)"));
        restore();
    }
    ASSERT_TRUE(db.open(scratch->settings()));
    EXPECT_EQ(operators(), 1);
}

// The one backup an older version kept ("旧版备份") carries no identity: it may be another house's.
// The restore asks a second question that says so; "no" changes nothing, "yes" restores it.
TEST_P(BakResTest, ABackupWithoutAnIdentityIsRestoredOnlyAfterASecondQuestion) {
    addOperator(1001, QStringLiteral("张三"));
    const QString older =
        AppContext().BackupDir + AppContext().DbName + backup::BackupExtension(isPostgres());
    if (isPostgres()) {
        run(QStringLiteral("COMMENT ON TABLE FJK IS NULL"));
        ASSERT_TRUE(backup::backupServer(dm->DBConn.settings(), older).ok);
    } else {
        ASSERT_TRUE(backup::backupLocal(dm->DBConn, older).ok);
        platform::ConnectionSettings s;
        s.filePath = older;
        platform::Connection old;
        ASSERT_TRUE(old.open(s));
        old.run(QStringLiteral("PRAGMA application_id = 0")).finish();
    }
    backup::DatabaseIdentity(dm->DBConn);
    addOperator(1002, QStringLiteral("李四"));
    w->refreshBackups();
    ASSERT_EQ(w->CBBackup->count(), 1);
    EXPECT_TRUE(w->CBBackup->itemText(0).contains(QStringLiteral("旧版备份")));
    db.close();
    {
        ScriptedMessages m;
        m.expect({MessageRequest::Channel::Dialog, KindInfoCancel, BtnYes | BtnNo, 1, older, true, 1});
        m.expectNotice(QStringLiteral("正在检查备份文件,请稍候..."));
        m.expectConfirm(TFBakRes::unverifiableText(older), false);
        restore();
    }
    EXPECT_EQ(w->CBBackup->count(), 1); // not even a backup of the database was made
    clock.set(Now().addSecs(60));
    {
        ScriptedMessages m;
        m.expect({MessageRequest::Channel::Dialog, KindInfoCancel, BtnYes | BtnNo, 1, older, true, 1});
        m.expectNotice(QStringLiteral("正在检查备份文件,请稍候..."));
        m.expectConfirm(TFBakRes::unverifiableText(older), true);
        m.expectNotice(QStringLiteral("正在恢复数据库,请稍候..."));
        m.expectInfo(QStringLiteral("数据恢复成功...\r\n") + older +
                     QStringLiteral("\r\n恢复前的数据库已备份为:\r\n") + backupFile());
        restore();
    }
    ASSERT_TRUE(db.open(scratch->settings()));
    EXPECT_EQ(operators(), 1);
}

// An encrypted backup is listed as such and restored with its passphrase typed; without it, or with a
// wrong one, the window says so and the database stays.
TEST_P(BakResTest, AnEncryptedBackupAsksForItsPassphrase) {
    const QString passphrase = QStringLiteral("柜台后面的保险箱第三格");
    addOperator(1001, QStringLiteral("张三"));
    backUp();
    const QString encrypted = backupFile() + backup::kEncryptedSuffix;
    ASSERT_TRUE(backup::EncryptBackupFile(backupFile(), encrypted, backup::NewBackupKey(passphrase)).ok);
    ASSERT_TRUE(QFile::remove(backupFile()));
    addOperator(1002, QStringLiteral("李四"));
    w->refreshBackups();
    ASSERT_EQ(w->CBBackup->count(), 1);
    EXPECT_TRUE(w->CBBackup->itemText(0).contains(QStringLiteral("已加密")));
    db.close();
    for (const auto &[typed, said] :
         {std::pair{QString(), QStringLiteral("这份备份已加密,请输入备份口令")},
          std::pair{QStringLiteral("柜台后面的保险柜第三格"), QStringLiteral("备份口令不正确")}}) {
        w->EPassphrase->setText(typed);
        ScriptedMessages m;
        m.expect({MessageRequest::Channel::Dialog, KindInfoCancel, BtnYes | BtnNo, 1, encrypted, true, 1});
        m.expectNotice(QStringLiteral("正在检查备份文件,请稍候..."));
        m.expect(warningContaining(said));
        restore();
        EXPECT_TRUE(w->EPassphrase->text().isEmpty());
    }
    EXPECT_EQ(w->CBBackup->count(), 1);
    clock.set(Now().addSecs(60));
    w->EPassphrase->setText(passphrase);
    {
        ScriptedMessages m;
        expectRestore(m, encrypted, backupFile());
        restore();
    }
    ASSERT_TRUE(db.open(scratch->settings()));
    EXPECT_EQ(operators(), 1);
}

LUMVARD_ON_BOTH_ENGINES(BakResTest);

class BakResFrameTest : public BakResTest {};

// Open windows hold rows of the current database that they could write back over the restored one.
TEST_P(BakResFrameTest, RestoreWaitsUntilTheOtherWindowsAreClosed) {
    w.reset();
    QMdiArea area;
    area.resize(900, 600);
    auto *bakres = new TFBakRes;
    QMdiSubWindow *sub = area.addSubWindow(bakres);
    QMdiSubWindow *other = area.addSubWindow(new QWidget);
    ASSERT_TRUE(showAndActivate(&area));
    sub->show();
    other->show();
    // Minimised and restored on the way: the window is still the same one, centred once.
    QTest::qWait(20);
    sub->move(3, 4);
    sub->showMinimized();
    sub->showNormal();
    QTest::qWait(20);
    EXPECT_EQ(sub->pos(), QPoint(3, 4));
    {
        QFile f(backupFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    {
        ScriptedMessages m;
        m.expectWarning(QStringLiteral("恢复数据库前请先关闭其他窗口..."));
        bakres->TeThemeButton2->click();
    }
    delete other;
    {
        ScriptedMessages m;
        m.expect({MessageRequest::Channel::Dialog, KindInfoCancel, BtnYes | BtnNo, 1, backupFile(), true, 2});
        bakres->EPassword->setText(QStringLiteral("boss"));
        bakres->TeThemeButton2->click();
    }
}

// Where the backup folder is the backup service's (its socket is there), "备份" and the backup a
// restore makes first are made by the service, which is asked over its socket.
TEST_P(BakResFrameTest, TheBackupServiceMakesTheBackupsWhereThereIsOne) {
    const QString folder = QFileInfo(scratch->settings().filePath).absolutePath();
    AppContext().BackupDir = folder + QStringLiteral("/Backup/");
    {
        TXIni ini;
        ini.CreateEmpty();
        ini.WriteValue(QStringLiteral("DBType"), QStringLiteral("Access"));
        ini.WriteValue(QStringLiteral("XDBName"), AppContext().DbName);
        ini.Save(QDir(folder).filePath(QStringLiteral("Quarn.XIX")), 1, QStringLiteral("Quarn.XIX"));
    }
    const QString socket = programDir.filePath(QStringLiteral("service.sock"));
    test::BackupServiceSocket service(socket, QStringLiteral(LUMVARD_BACKUP_PATH), folder,
                                      programDir.filePath(QStringLiteral("no-backup.conf")));
    ASSERT_TRUE(service.listening());
    qputenv("LUMVARD_BACKUP_SOCKET", socket.toLocal8Bit());
    addOperator(1001, QStringLiteral("张三"));
    {
        ScriptedMessages m;
        m.expectNotice(QStringLiteral("正在备份数据库,请稍候..."));
        m.expect({MessageRequest::Channel::Dialog, KindInfo, BtnUnderstood, 1,
                  QStringLiteral("数据备份成功...\r\n") + AppContext().BackupDir + AppContext().DbName, true,
                  1});
        w->TeThemeButton1->click();
    }
    EXPECT_EQ(service.served(), 1);
    ASSERT_EQ(w->CBBackup->count(), 1);
    const QString made = w->CBBackup->itemData(0).toString();
    EXPECT_TRUE(backup::checkLocalBackup(made).ok);

    addOperator(1002, QStringLiteral("李四"));
    db.close();
    {
        ScriptedMessages m;
        m.expect({MessageRequest::Channel::Dialog, KindInfoCancel, BtnYes | BtnNo, 1, made, true, 1});
        m.expectNotice(QStringLiteral("正在检查备份文件,请稍候..."));
        m.expectNotice(QStringLiteral("正在恢复数据库,请稍候..."));
        m.expect({MessageRequest::Channel::Dialog, KindInfo, BtnUnderstood, 1,
                  QStringLiteral("恢复前的数据库已备份为:\r\n") + AppContext().BackupDir, true, 1});
        restore();
    }
    EXPECT_EQ(service.served(), 2);
    ASSERT_TRUE(db.open(scratch->settings()));
    EXPECT_EQ(operators(), 1);
    // The database as it was, kept by the service, holds both operators.
    ASSERT_EQ(w->CBBackup->count(), 2);
    platform::ConnectionSettings s;
    s.filePath = w->CBBackup->itemData(0).toString();
    platform::Connection before;
    ASSERT_TRUE(before.open(s));
    QSqlQuery q = before.run(QStringLiteral("select count(*) from CZYK"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 2);
}

INSTANTIATE_TEST_SUITE_P(Engines, BakResFrameTest, ::testing::Values(platform::Engine::SQLite), engineName);

} // namespace
} // namespace lumvard::test

/*
 * Drives the two connection-settings windows, the startup TFSDataCon and the menu window TFSetCon,
 * through their shared ConnectionSettingsForm: the tests type into SN, DU and DP, click BTest or
 * BOk, and let ScriptedMessages answer and check every message box a click raises. SetUp sends the
 * settings store to an ini file in a per-test temporary directory, so stored() can read back
 * exactly what a confirm wrote. The startup dialog's tested flag is static and survives between
 * showings, so SetUp clears it; the menu window starts untested on each construction. Tests that
 * need a live server skip unless testServerSettings() returns one, and the TLS tests also need
 * LUMVARD_TEST_PG_TLS.
 */
#include "shell/SetDCon.h"
#include "shell/SetDataCon.h"

#include "ShellFixture.h"
#include "foundation/XFuncs.h"
#include "support/Login.h"
#include "support/ScriptedMessages.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

using namespace lumvard;
using namespace lumvard::test;
using namespace lumvard::shell;

namespace {

// The section every test writes and reads under: SetUp installs it in AppContext for the dialogs,
// and stored() reads with the same key, so both sides meet in one place of the ini file.
const QString kKey = QStringLiteral("Software\\Tesklo\\Lumvard\\");

// libpq checks the server's certificate against the root file PGSSLROOTCERT names, while this lives.
class RootCertificateAt {
public:
    // Keeps the earlier value before overriding it; qgetenv gives a null array when the variable
    // is unset, which the destructor uses to tell unset from empty.
    explicit RootCertificateAt(const QString &path)
        : m_before(qgetenv("PGSSLROOTCERT")) {
        qputenv("PGSSLROOTCERT", path.toLocal8Bit());
    }
    // Puts back the exact earlier state: unset again if it was unset, otherwise the saved bytes.
    // Tests create one per loop iteration, so each case sees only its own root file.
    ~RootCertificateAt() {
        if (m_before.isNull())
            qunsetenv("PGSSLROOTCERT");
        else
            qputenv("PGSSLROOTCERT", m_before);
    }

private:
    // Null when PGSSLROOTCERT was not set before construction.
    QByteArray m_before;
};

class ConnectionDialogTest : public ::testing::Test {
protected:
    // Order matters: the context is reset and the super operator logged in before any dialog is
    // built, and the startup dialog's static flag is cleared because an earlier test may have left
    // it set.
    void SetUp() override {
        resetAppContext();
        test::LogInSuperOperator(); // the menu's window stores only for whoever holds its right
        TFSDataCon::resetTestedFlag();
        ASSERT_TRUE(dir.isValid());
        settingsFile = dir.filePath(QStringLiteral("settings.ini"));
        // Points the settings store at this test's ini file, the same one stored() opens, so a
        // confirm writes where the test reads.
        qputenv("LUMVARD_SETTINGS_FILE", settingsFile.toLocal8Bit());
        AppContext().SettingsKey = kKey;
        ConnectionSettingsForm::testTimeoutSeconds = 5;
    }
    // Drops the override before the temporary directory is removed with the fixture, so later
    // fixtures do not write into a deleted path.
    void TearDown() override {
        qunsetenv("LUMVARD_SETTINGS_FILE");
        resetAppContext();
    }

    // Writes the three texts verbatim, spaces included; the tests pass the data source, the user
    // and the password in that order, which is how the trimming test can pad them.
    static void fill(ConnectionSettingsForm *f, const QString &sn, const QString &du, const QString &dp) {
        f->SN->setText(sn);
        f->DU->setText(du);
        f->DP->setText(dp);
    }
    // A server that is reachable, when the test server is configured.
    static std::optional<platform::ConnectionSettings> server() { return testServerSettings(); }
    // Joins host and port into the one text SN takes, e.g. host "db" and port 5432 give "db,5432";
    // askServerSettings splits it back into host and port.
    static QString dataSource(const platform::ConnectionSettings &s) {
        return s.host + QLatin1Char(',') + QString::number(s.port);
    }
    // Nothing listens on port 1.
    static QString deadServer() { return QStringLiteral("127.0.0.1,1"); }

    // Reads back through readScrambled, so the result is the plain value; a name never written
    // comes back empty, which the tests use to show that nothing was stored.
    QString stored(const QString &name) { return SettingsStore(settingsFile).readScrambled(kKey, name); }

    // Owned by the fixture, so the ini file and any certificate files written into it vanish after
    // each test.
    QTemporaryDir dir;
    QString settingsFile;
};

// The two windows share the form's defaults and differ only in the confirm caption and in BCan,
// which exists on the startup dialog alone: findChild on the menu window returns nullptr.
TEST_F(ConnectionDialogTest, LayoutAndInitialTexts) {
    TFSDataCon start;
    TFSetCon menu;
    for (ConnectionSettingsForm *f : {start.form, menu.form}) {
        EXPECT_EQ(f->findChild<QLineEdit *>(QStringLiteral("SN"))->text(), QStringLiteral("(local)"));
        EXPECT_EQ(f->findChild<QLineEdit *>(QStringLiteral("DU"))->text(), QStringLiteral("sa"));
        EXPECT_EQ(f->findChild<QLineEdit *>(QStringLiteral("DP"))->echoMode(), QLineEdit::Password);
        EXPECT_EQ(f->BTest->text(), QStringLiteral("测试"));
    }
    EXPECT_EQ(start.windowTitle(), QStringLiteral("设置数据库连接"));
    EXPECT_EQ(menu.windowTitle(), QStringLiteral("设置数据库连接"));
    EXPECT_EQ(start.form->BOk->text(), QStringLiteral("确认并进入"));
    EXPECT_EQ(menu.form->BOk->text(), QStringLiteral("确认"));
    ASSERT_NE(start.findChild<QPushButton *>(QStringLiteral("BCan")), nullptr);
    EXPECT_EQ(start.form->BCan->text(), QStringLiteral("取消并退出"));
    EXPECT_EQ(menu.findChild<QPushButton *>(QStringLiteral("BCan")), nullptr);
}

// A missing SN or DU stops the test before any connection is tried: a warning, the focus on the
// empty field, and the flag still clear. The first case leaves SN empty with DU filled, the second
// the reverse.
TEST_F(ConnectionDialogTest, TestNeedsServerAndUserAsTyped) {
    TFSDataCon d;
    ASSERT_TRUE(showAndActivate(&d));
    fill(d.form, QString(), QStringLiteral("sa"), QString());
    {
        // Each ScriptedMessages covers only its own block, so the expected warning must come from
        // the click inside it.
        ScriptedMessages m;
        m.expectWarning(QStringLiteral("请输入服务器名..."));
        QTest::mouseClick(d.form->BTest, Qt::LeftButton);
    }
    EXPECT_EQ(QApplication::focusWidget(), d.form->SN);
    fill(d.form, QStringLiteral("(local)"), QString(), QString());
    {
        ScriptedMessages m;
        m.expectWarning(QStringLiteral("请输入数据库用户名..."));
        QTest::mouseClick(d.form->BTest, Qt::LeftButton);
    }
    EXPECT_EQ(QApplication::focusWidget(), d.form->DU);
    EXPECT_FALSE(TFSDataCon::tested());
}

// Confirm refuses until a test has succeeded: once before any test and once after a failed test
// against a port where nothing listens.
TEST_F(ConnectionDialogTest, ConfirmBeforeASuccessfulTestStoresNothing) {
    TFSDataCon d;
    fill(d.form, deadServer(), QStringLiteral("sa"), QStringLiteral("pw"));
    {
        ScriptedMessages m;
        m.expectInfo(QStringLiteral("请先测试数据库连接是否成功!"));
        QTest::mouseClick(d.form->BOk, Qt::LeftButton);
    }
    {
        ScriptedMessages m;
        m.expectWarning(QStringLiteral("连接数据库失败!\r\n请重新设置连接..."));
        QTest::mouseClick(d.form->BTest, Qt::LeftButton);
    }
    EXPECT_FALSE(TFSDataCon::tested());
    {
        ScriptedMessages m;
        m.expectInfo(QStringLiteral("请先测试数据库连接是否成功!"));
        QTest::mouseClick(d.form->BOk, Qt::LeftButton);
    }
    // An empty User ID shows that neither refused confirm wrote the settings.
    EXPECT_TRUE(stored(QStringLiteral("User ID")).isEmpty());
}

// Spaces around every field are trimmed before testing and before storing, and a second showing in
// the same process starts with the static flag the first one left set.
TEST_F(ConnectionDialogTest, StartupDialogStoresTrimmedSettingsAndKeepsItsFlagAcrossShowings) {
    const auto srv = server();
    if (!srv) GTEST_SKIP() << "no test server (LUMVARD_TEST_PG)";
    {
        TFSDataCon d;
        // Two leading and one trailing space on SN, one leading on the user, two trailing on the
        // password; the success below shows that all of them were trimmed.
        fill(d.form, QStringLiteral("  ") + dataSource(*srv) + QStringLiteral(" "),
             QStringLiteral(" ") + srv->user, srv->password + QStringLiteral("  "));
        ScriptedMessages m;
        m.expectInfo(QStringLiteral("连接数据库成功!"));
        QTest::mouseClick(d.form->BTest, Qt::LeftButton);
        // A successful test on the startup dialog also fills AppContext().ServerConnection with
        // the trimmed host and user.
        EXPECT_TRUE(TFSDataCon::tested());
        EXPECT_EQ(AppContext().ServerConnection.host, srv->host);
        EXPECT_EQ(AppContext().ServerConnection.user, srv->user);
    }
    // A second showing in the same process starts with the flag as the last test left it.
    AppContext().ServerConnection = {};
    bool accepted = false;
    std::optional<platform::ConnectionSettings> result;
    // askServerSettings runs a modal loop and returns only when the dialog closes, so the answer
    // is queued beforehand with a zero timer and runs inside that loop against the active modal
    // widget.
    QTimer::singleShot(0, [&] {
        auto *d = qobject_cast<TFSDataCon *>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        // This is a new dialog, yet it already counts as tested: the flag is static, so confirm is
        // accepted without another test.
        EXPECT_TRUE(TFSDataCon::tested());
        fill(d->form, dataSource(*srv) + QStringLiteral(" "), srv->user + QStringLiteral(" "),
             QStringLiteral(" ") + srv->password);
        // Set before the click, which ends the modal loop; it shows afterwards that the queued
        // answer found the dialog and ran.
        accepted = true;
        QTest::mouseClick(d->form->BOk, Qt::LeftButton);
    });
    result = askServerSettings();
    ASSERT_TRUE(accepted);
    ASSERT_TRUE(result.has_value());
    // The engine is always PostgreSQL and the database empty, whatever was typed; host and port
    // come apart again from the trimmed SN text.
    EXPECT_EQ(result->engine, platform::Engine::PostgreSQL);
    EXPECT_EQ(result->host, srv->host);
    EXPECT_EQ(result->port, srv->port);
    EXPECT_EQ(result->user, srv->user);
    EXPECT_EQ(result->password, srv->password);
    EXPECT_TRUE(result->database.isEmpty());
    // All three values are stored trimmed, the data source still in its joined host,port form.
    EXPECT_EQ(stored(QStringLiteral("Data Source")), dataSource(*srv));
    EXPECT_EQ(stored(QStringLiteral("User ID")), srv->user);
    EXPECT_EQ(stored(QStringLiteral("Password")), srv->password);
    // Stored scrambled, not as plain text.
    EXPECT_EQ(SettingsStore(settingsFile).readString(kKey, QStringLiteral("User ID")), scramble(srv->user));
}

// The startup dialog closes only through its buttons; cancelling yields nullopt and writes no Data
// Source.
TEST_F(ConnectionDialogTest, CancelLeavesTheStartupDialogWithoutSettings) {
    QTimer::singleShot(0, [] {
        auto *d = qobject_cast<TFSDataCon *>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        // Esc does not leave: only the buttons do.
        QTest::keyClick(d, Qt::Key_Escape);
        EXPECT_TRUE(d->isVisible());
        QTest::mouseClick(d->form->BCan, Qt::LeftButton);
    });
    EXPECT_EQ(askServerSettings(), std::nullopt);
    EXPECT_TRUE(SettingsStore(settingsFile).readScrambled(kKey, QStringLiteral("Data Source")).isEmpty());
}

// The menu window's flag is separate from the startup dialog's static one and starts clear for
// every new window; a confirm stores the settings but leaves the running program's connection as
// it is.
TEST_F(ConnectionDialogTest, MenuWindowStartsUntestedEachTimeAndAsksForARestart) {
    const auto srv = server();
    if (!srv) GTEST_SKIP() << "no test server (LUMVARD_TEST_PG)";
    // A marker host: if the menu window overwrote the program's connection, the check after the
    // block would see the test server's host instead.
    AppContext().ServerConnection.host = QStringLiteral("kept");
    {
        TFSetCon w;
        fill(w.form, dataSource(*srv), srv->user, srv->password);
        ScriptedMessages m;
        m.expectInfo(QStringLiteral("连接数据库成功!"));
        // Both messages come in order inside one block: the success from the test click, then the
        // restart notice from the confirm click.
        m.expectInfo(QStringLiteral("为使数据库连接的设置有效\r\n请退出程序后重新进入..."));
        QTest::mouseClick(w.form->BTest, Qt::LeftButton);
        EXPECT_TRUE(w.tested());
        QTest::mouseClick(w.form->BOk, Qt::LeftButton);
        EXPECT_EQ(stored(QStringLiteral("User ID")), srv->user);
    }
    EXPECT_EQ(AppContext().ServerConnection.host, QStringLiteral("kept"))
        << "the running program keeps its connection";
    EXPECT_FALSE(TFSDataCon::tested()) << "the two flags are separate";
    TFSetCon again;
    EXPECT_FALSE(again.tested());
    ScriptedMessages m;
    m.expectInfo(QStringLiteral("请先测试数据库连接是否成功!"));
    QTest::mouseClick(again.form->BOk, Qt::LeftButton);
}

// The encryption of the connection: 优先 (TLS when the server offers it) at first; 必须 reaches the test
// server over TLS and is stored with the settings; 验证证书 fails without the server's root
// certificate; 关闭 connects in the clear.
TEST_F(ConnectionDialogTest, TheConnectionsEncryptionIsChosenTestedAndStored) {
    // Goes through the four encryption modes against a TLS-capable server, then stores the mode
    // that requires TLS.
    const auto srv = server();
    if (!srv || qEnvironmentVariableIsEmpty("LUMVARD_TEST_PG_TLS")) GTEST_SKIP() << "no TLS test server";
    // Points libpq at a root file that does not exist, so the verifying mode must fail while the
    // other three still connect.
    const RootCertificateAt root(dir.filePath(QStringLiteral("absent.crt")));
    TFSetCon w;
    QComboBox *ssl = w.form->DSSL;
    QStringList captions;
    for (int i = 0; i < ssl->count(); ++i)
        captions << ssl->itemText(i);
    EXPECT_EQ(captions, (QStringList{"关闭", "优先", "必须", "验证证书"}));
    EXPECT_EQ(ssl->currentText(), QStringLiteral("优先"));
    fill(w.form, dataSource(*srv), srv->user, srv->password);
    // connects: whether BTest must succeed; encrypted: what pg_stat_ssl must report for a new
    // connection opened with the same fields. The first case moves the box off its initial mode
    // before that mode is tried.
    const struct {
        const char *caption;
        bool connects;
        bool encrypted;
    } cases[] = {
        {"必须", true, true}, {"关闭", true, false}, {"优先", true, true}, {"验证证书", false, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.caption);
        ssl->setCurrentIndex(ssl->findText(QString::fromUtf8(c.caption)));
        ScriptedMessages m;
        if (c.connects)
            m.expectInfo(QStringLiteral("连接数据库成功!"));
        else
            m.expect({.kind = KindWarning,
                      .text = QStringLiteral("连接数据库失败!\r\n无法验证服务器的证书:"),
                      .contains = true});
        QTest::mouseClick(w.form->BTest, Qt::LeftButton);
        // A failed mode has no connection whose encryption could be checked.
        if (!c.connects) continue;
        platform::Connection conn;
        // Opens a second connection from the form's current fields, so the query below sees the
        // encryption that the chosen mode really produced.
        platform::ConnectionSettings s = w.form->settingsFromFields();
        ASSERT_TRUE(conn.open(s)) << conn.lastError().toStdString();
        // pg_backend_pid() picks this connection's own row in pg_stat_ssl, whose ssl column says
        // whether it runs over TLS.
        QSqlQuery q = conn.run(QStringLiteral("SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()"));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toBool(), c.encrypted);
        // Releases the result before conn goes out of scope at the end of the iteration.
        q.finish();
    }
    ssl->setCurrentIndex(ssl->findText(QStringLiteral("必须")));
    ScriptedMessages m;
    m.expectInfo(QStringLiteral("连接数据库成功!"));
    m.expectInfo(QStringLiteral("为使数据库连接的设置有效\r\n请退出程序后重新进入..."));
    QTest::mouseClick(w.form->BTest, Qt::LeftButton);
    QTest::mouseClick(w.form->BOk, Qt::LeftButton);
    // Read with readString rather than readScrambled, so the ini file holds the mode in plain
    // text, as the libpq keyword and not the caption.
    EXPECT_EQ(SettingsStore(settingsFile).readString(kKey, QStringLiteral("SSL Mode")),
              QStringLiteral("require"));
}

// A server certificate the check refuses is explained: the root certificate file that is missing or
// unreadable is named (the driver's own text would only say the check failed).
TEST_F(ConnectionDialogTest, ARefusedServerCertificateIsExplained) {
    // The verifying mode fails with a message that names the root file: one case gives a path with
    // no file, the other a file that holds no certificate.
    const auto srv = server();
    if (!srv || qEnvironmentVariableIsEmpty("LUMVARD_TEST_PG_TLS")) GTEST_SKIP() << "no TLS test server";
    const QString absent = dir.filePath(QStringLiteral("absent.crt"));
    const QString junk = dir.filePath(QStringLiteral("junk.crt"));
    // Not a certificate, so the file exists but cannot be used as a root.
    QFile file(junk);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a certificate\n");
    file.close();
    // Each expected text carries the case's own path through arg(), and is matched with contains
    // because more text may follow.
    const struct {
        QString rootFile;
        QString says;
    } cases[] = {{absent, QStringLiteral("根证书文件“%1”不存在").arg(absent)},
                 {junk, QStringLiteral("根证书文件“%1”无法读取").arg(junk)}};
    TFSetCon w;
    fill(w.form, dataSource(*srv), srv->user, srv->password);
    w.form->DSSL->setCurrentIndex(w.form->DSSL->findText(QStringLiteral("验证证书")));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rootFile.toStdString());
        // Scoped to the iteration, so the second case no longer sees the first case's path.
        const RootCertificateAt root(c.rootFile);
        ScriptedMessages m;
        m.expect({.kind = KindWarning, .text = c.says, .contains = true});
        QTest::mouseClick(w.form->BTest, Qt::LeftButton);
        EXPECT_FALSE(w.form->tested());
    }
}

// A failed test after a successful one clears the flag again, so a later confirm needs a new
// success.
TEST_F(ConnectionDialogTest, FailedTestClearsAFlagThatWasSet) {
    const auto srv = server();
    if (!srv) GTEST_SKIP() << "no test server (LUMVARD_TEST_PG)";
    TFSetCon w;
    fill(w.form, dataSource(*srv), srv->user, srv->password);
    {
        ScriptedMessages m;
        m.expectInfo(QStringLiteral("连接数据库成功!"));
        QTest::mouseClick(w.form->BTest, Qt::LeftButton);
    }
    // One extra character makes the password wrong while server and user stay correct.
    fill(w.form, dataSource(*srv), srv->user, srv->password + QStringLiteral("x"));
    {
        ScriptedMessages m;
        m.expectWarning(QStringLiteral("连接数据库失败!\r\n请重新设置连接..."));
        QTest::mouseClick(w.form->BTest, Qt::LeftButton);
    }
    EXPECT_FALSE(w.tested());
}

} // namespace

// The idle lock: after the configured time without input the main window hides its windows and asks
// the login again; the same operator gets them back as they were, another operator's login closes
// them and brings that operator's rights, and a wrong password counts in the one lockout.
#include "shell/IdleLock.h"

#include "ShellFixture.h"
#include "data/SqlCreateTable.h"
#include "data/security/LoginLog.h"
#include "data/security/SuperOperator.h"
#include "foundation/Clock.h"
#include "shell/Main.h"
#include "shell/Pass.h"
#include "support/ScriptedMessages.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

using namespace lumvard;
using namespace lumvard::shell;
using namespace lumvard::test;

namespace {

// Answers the login the lock shows with `answer`; a login still open afterwards is left by "退出", so
// that a test never hangs on it. `shown` tells whether the lock asked at all.
class LoginAnswer {
public:
    // A zero-interval single-shot timer fires once the lock's modal login runs its own loop; if no
    // modal TFPass is active then, nothing is answered and shown stays false.
    explicit LoginAnswer(std::function<void(TFPass &)> answer) {
        m_timer.setSingleShot(true);
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this, answer] {
            auto *pass = qobject_cast<TFPass *>(QApplication::activeModalWidget());
            if (!pass) return;
            shown = true;
            answer(*pass);
            // Whatever the answer did, a login still visible is left by its exit button so the
            // modal loop ends.
            if (pass->isVisible()) pass->BexitClick();
        });
        m_timer.start();
    }
    bool shown = false;

private:
    QTimer m_timer;
};

// Picks the entry by its "code|name" text, types the password and confirms, exactly as a click on
// the login's confirm would.
void logIn(TFPass &pass, const QString &entry, const QString &password) {
    pass.ComboBox1->setCurrentIndex(pass.ComboBox1->findText(entry));
    pass.Edit1->setText(password);
    pass.Confirm();
}

class IdleLockTest : public ShellFixture {
protected:
    // Adds the login-log and super-password tables and two operators: 1001 has the chart's right,
    // 1002 has no rights at all, which the takeover test relies on.
    void SetUp() override {
        ShellFixture::SetUp();
        for (const auto &table : {kLoginLogTable, kSuperPasswordTable}) {
            QStringList create;
            ASSERT_TRUE(BuildCreateStatements(table, platform::Engine::SQLite, create));
            ASSERT_TRUE(dm.ExecScript(create));
        }
        addOperators({{1001, QStringLiteral("张三"), QStringLiteral("zhang"), QStringLiteral("房态日历;")},
                      {1002, QStringLiteral("王五"), QStringLiteral("wang"), QString()}});
        ASSERT_TRUE(programDir.isValid());
        QDir(programDir.path()).mkpath(QStringLiteral("MainImg"));
        AppContextRecord &ctx = AppContext();
        ctx.ProgramDir = programDir.path() + QLatin1Char('/');
        ctx.DbType = QStringLiteral("Access");
        // Keeps the chart from opening at login, so the frame holds only the windows the tests
        // open.
        ctx.ChartAtLogin = false;
        ctx.OperatorCode = QStringLiteral("1001");
        ctx.OperatorId = 1001;
        ctx.OperatorName = QStringLiteral("张三");
        // The test starts as if 1001 had already logged in; the lock must clear this while it
        // asks.
        ctx.LoggedIn = true;
    }
    void TearDown() override {
        form.reset();
        ShellFixture::TearDown();
    }
    void openMain() {
        form = std::make_unique<TMainForm>(dm);
        form->show();
        QApplication::processEvents();
    }
    // A window with a half-done entry.
    QMdiSubWindow *openEntry(const QString &text) {
        // WA_DeleteOnClose frees the window on close, which the takeover test sees through a
        // QPointer becoming null.
        auto *edit = new QLineEdit(text);
        edit->setObjectName(QStringLiteral("Entry"));
        QMdiSubWindow *sub = form->area->addSubWindow(edit);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->show();
        return sub;
    }
    // Moves the clock within the same day; the idle lock reads the time from this clock.
    void at(int hour, int minute, int second = 0) {
        clock.set(QDateTime(QDate(2026, 12, 14), QTime(hour, minute, second)));
    }
    // Each row as "code event", e.g. "1001 " followed by kLoginSucceeded, ordered by F114_01.
    QStringList logRows() {
        QStringList rows;
        QSqlQuery q = dm.DBConn.run(QStringLiteral("select F114_03, F114_05 from DLRZK order by F114_01"));
        while (q.next())
            rows << q.value(0).toString() + QLatin1Char(' ') + q.value(1).toString();
        return rows;
    }

    QTemporaryDir programDir;
    ScopedClock clock{QDateTime(QDate(2026, 12, 14), QTime(9, 0))};
    std::unique_ptr<TMainForm> form;
};

// The checks bracket a fifteen-minute idle time: from 9:00, 9:14:59 does not lock; input at 9:10
// restarts the time, so 9:24:59 does not lock and 9:25 does.
TEST_F(IdleLockTest, LocksAfterTheIdleTimeAndGivesTheSameOperatorTheWindowsBackWithTheirEntries) {
    openMain();
    QMdiSubWindow *sub = openEntry(QStringLiteral("半填的"));
    auto *entry = sub->findChild<QLineEdit *>(QStringLiteral("Entry"));
    {
        at(9, 14, 59);
        LoginAnswer answer([](TFPass &) {});
        form->idleLock()->check();
        EXPECT_FALSE(answer.shown);
    }
    // Input at 9:10 starts the time again.
    at(9, 10);
    // The clock is set before the keys, so this input counts at 9:10.
    QTest::keyClicks(entry, QStringLiteral("ab"));
    {
        at(9, 24, 59);
        LoginAnswer answer([](TFPass &) {});
        form->idleLock()->check();
        EXPECT_FALSE(answer.shown);
    }
    at(9, 25);
    bool hiddenWhileAsked = false;
    LoginAnswer answer([&](TFPass &pass) {
        // Read while the login is open: the open windows must be hidden during the question.
        hiddenWhileAsked = !sub->isVisible();
        EXPECT_FALSE(AppContext().LoggedIn);
        logIn(pass, QStringLiteral("1001|张三"), QStringLiteral("zhang"));
    });
    form->idleLock()->check();
    EXPECT_TRUE(answer.shown);
    EXPECT_TRUE(hiddenWhileAsked);
    EXPECT_TRUE(sub->isVisible());
    // The window comes back with its text and the two keys typed before the lock.
    EXPECT_EQ(entry->text(), QStringLiteral("半填的ab"));
    EXPECT_TRUE(AppContext().LoggedIn);
    // The lock's login writes one success row and nothing else.
    EXPECT_EQ(logRows(), (QStringList{QStringLiteral("1001 ") + kLoginSucceeded}));
}

// Wrong passwords at the lock use the same counter as the login at the program's start: after
// kLoginFailuresBeforeWait wrong ones, even the right password only gets the wait message.
TEST_F(IdleLockTest, AWrongPasswordAtTheLockIsLoggedAndCountsInTheOneLockout) {
    openMain();
    QMdiSubWindow *sub = openEntry(QStringLiteral("x"));
    at(9, 15);
    ScriptedMessages m;
    // One wrong-password message for each failure, then the wait message built from
    // kLoginWaitSeconds.
    for (int i = 0; i < kLoginFailuresBeforeWait; ++i)
        m.expectInfo(QStringLiteral("口令输入有误,请核对后重新输入!"));
    m.expectInfo(LoginWaitMessage(kLoginWaitSeconds));
    LoginAnswer answer([&](TFPass &pass) {
        for (int i = 0; i < kLoginFailuresBeforeWait; ++i)
            logIn(pass, QStringLiteral("1001|张三"), QStringLiteral("wrong"));
        // The right password now waits like at the program's start.
        logIn(pass, QStringLiteral("1001|张三"), QStringLiteral("zhang"));
        EXPECT_FALSE(AppContext().LoggedIn);
    });
    form->idleLock()->check();
    EXPECT_TRUE(answer.shown);
    QStringList expected;
    for (int i = 0; i < kLoginFailuresBeforeWait; ++i)
        expected << QStringLiteral("1001 ") + kLoginWrongPassword;
    expected << QStringLiteral("1001 ") + kLoginWaiting;
    const QStringList rows = logRows();
    // Only the leading rows are compared, since leaving by the exit button may add rows after
    // them.
    EXPECT_EQ(rows.mid(0, expected.size()), expected);
    EXPECT_FALSE(AppContext().LoggedIn);
    EXPECT_FALSE(sub->isVisible()); // left by "退出": nothing shows again
    // "退出" ended the program's event loops (for good, in the program); the next test's dialogs need
    // them to run again, which the application's own loop resets on its way out.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

// Another operator's login at the lock closes the first operator's windows and brings the new
// code, the status bar text and that operator's rights.
TEST_F(IdleLockTest, AnotherOperatorTakesOverWithTheirRightsAndThePreviousWindowsClose) {
    openMain();
    QAction *chart = form->menuItem(QStringLiteral("NRoomChart"));
    ASSERT_NE(chart, nullptr);
    // The chart item starts enabled under 1001's rights; 1002 has none, so it must end disabled.
    const bool chartBefore = chart->isEnabled();
    QPointer<QMdiSubWindow> sub = openEntry(QStringLiteral("张三的"));
    at(9, 15);
    LoginAnswer answer(
        [](TFPass &pass) { logIn(pass, QStringLiteral("1002|王五"), QStringLiteral("wang")); });
    form->idleLock()->check();
    // Lets the closed windows' queued work run before the checks.
    QApplication::processEvents();
    EXPECT_TRUE(answer.shown);
    // The QPointer emptied, so the window was not just hidden but deleted.
    EXPECT_TRUE(sub.isNull());
    EXPECT_TRUE(form->area->subWindowList().isEmpty());
    EXPECT_EQ(AppContext().OperatorCode, QStringLiteral("1002"));
    EXPECT_EQ(form->SOper->text(), QStringLiteral("1002|王五"));
    EXPECT_TRUE(chartBefore);
    EXPECT_FALSE(chart->isEnabled());
}

// With zero minutes no timer is created, and a manual check at 23:59 neither asks nor hides
// anything.
TEST_F(IdleLockTest, ZeroMinutesNeverLocks) {
    AppContext().IdleLockMinutes = 0;
    openMain();
    QMdiSubWindow *sub = openEntry(QStringLiteral("x"));
    EXPECT_EQ(form->idleLock()->timer(), nullptr);
    at(23, 59);
    LoginAnswer answer([](TFPass &) {});
    form->idleLock()->check();
    EXPECT_FALSE(answer.shown);
    EXPECT_TRUE(sub->isVisible());
}

} // namespace

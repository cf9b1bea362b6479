#include "shell/Pass.h"

#include "ShellFixture.h"
#include "data/SqlCreateTable.h"
#include "data/security/LoginLog.h"
#include "data/security/OperatorPasswords.h"
#include "data/security/PasswordHash.h"
#include "data/security/SuperOperator.h"
#include "foundation/Clock.h"
#include "foundation/XDias.h"
#include "foundation/gui/DialogPresenter.h"
#include "foundation/gui/XDiasWindow.h"
#include "support/ScriptedMessages.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTimer>
#include <functional>

using namespace lumvard;
using namespace lumvard::test;
using lumvard::shell::TFPass;

namespace {

class PassTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        // Table order on purpose not sorted by code.
        // Passwords as an older version kept them (typed text), and 1005 with none at all.
        addOperators({{1002, QStringLiteral("王五"), QStringLiteral("wang"), QString()},
                      {1001, QStringLiteral("张三"), QStringLiteral("zhang"), QString()},
                      {1003, QStringLiteral("无口令"), QStringLiteral(""), QString()},
                      {1004, QStringLiteral("同口令"), QStringLiteral("boss"), QString()},
                      {1005, QStringLiteral("未设口令"), QVariant(), QString()}});
        QStringList log;
        ASSERT_TRUE(BuildCreateStatements(kLoginLogTable, platform::Engine::SQLite, log));
        ASSERT_TRUE(dm.ExecScript(log));
        QStringList super;
        ASSERT_TRUE(BuildCreateStatements(kSuperPasswordTable, platform::Engine::SQLite, super));
        ASSERT_TRUE(dm.ExecScript(super));
        setSuperPassword(QStringLiteral("boss"));
        pass = std::make_unique<TFPass>(dm);
        ASSERT_TRUE(showAndActivate(pass.get()));
    }
    void TearDown() override {
        pass.reset();
        ShellFixture::TearDown();
    }

    // The super operator's password as the database holds it (empty: none).
    void setSuperPassword(const QString &password) {
        dm.DBConn.run(QStringLiteral("delete from CJKLK")).finish();
        if (!password.isEmpty()) {
            ASSERT_TRUE(AdoptSuperPasswordHash(dm.DBConn, HashPassword(password), Now()));
        }
    }

    QComboBox *combo() { return pass->findChild<QComboBox *>(QStringLiteral("ComboBox1")); }
    QLineEdit *edit() { return pass->findChild<QLineEdit *>(QStringLiteral("Edit1")); }
    QPushButton *button(const char *name) {
        return pass->findChild<QPushButton *>(QString::fromLatin1(name));
    }

    void choose(const QString &entry) {
        const int i = combo()->findText(entry);
        ASSERT_GE(i, 0) << entry.toStdString();
        combo()->setCurrentIndex(i);
    }
    void typePassword(const QString &text) {
        edit()->setFocus();
        edit()->clear();
        QTest::keyClicks(edit(), text);
    }
    void pressEnter() { QTest::keyClick(edit(), Qt::Key_Return); }
    // The login log: "code result" per row, oldest first.
    QStringList logRows() {
        QStringList rows;
        QSqlQuery q =
            dm.DBConn.run(QStringLiteral("select F114_03, F114_05, F114_04 from DLRZK order by F114_01"));
        while (q.next()) {
            EXPECT_EQ(q.value(2).toString(), WorkstationName());
            rows << q.value(0).toString() + QLatin1Char(' ') + q.value(1).toString();
        }
        return rows;
    }

    std::unique_ptr<TFPass> pass;
};

TEST_F(PassTest, ListsOperatorsInTableOrderWithNobodyChosenAndFocusOnPassword) {
    QStringList items;
    for (int i = 0; i < combo()->count(); ++i)
        items << combo()->itemText(i);
    EXPECT_EQ(items, QStringList({QStringLiteral("1002|王五"), QStringLiteral("1001|张三"),
                                  QStringLiteral("1003|无口令"), QStringLiteral("1004|同口令"),
                                  QStringLiteral("1005|未设口令")}));
    EXPECT_TRUE(combo()->currentText().isEmpty());
    EXPECT_TRUE(AppContext().OperatorCode.isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), edit());
    EXPECT_EQ(pass->windowTitle(), QStringLiteral("进入Lumvard"));
}

TEST_F(PassTest, ChoosingAnOperatorFillsTheContextAndFocusesThePassword) {
    combo()->setFocus();
    choose(QStringLiteral("1001|张三"));
    const AppContextRecord &ctx = AppContext();
    EXPECT_EQ(ctx.OperatorCode, QStringLiteral("1001"));
    EXPECT_EQ(ctx.OperatorId, 1001);
    EXPECT_EQ(ctx.OperatorName, QStringLiteral("张三"));
    EXPECT_EQ(QApplication::focusWidget(), edit());
}

struct LoginCase {
    const char *label;
    const char *superPassword;
    const char *chosen; // empty: nobody chosen
    const char *typed;
    const char *expectedCode;
    const char *expectedName;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const LoginCase &c, std::ostream *os) {
    *os << c.label;
}

class PassLoginTest : public PassTest, public ::testing::WithParamInterface<LoginCase> {};

TEST_P(PassLoginTest, EnterLogsIn) {
    const LoginCase &c = GetParam();
    setSuperPassword(QString::fromUtf8(c.superPassword));
    if (*c.chosen) choose(QString::fromUtf8(c.chosen));
    typePassword(QString::fromUtf8(c.typed));
    pressEnter();
    const AppContextRecord &ctx = AppContext();
    EXPECT_TRUE(ctx.LoggedIn);
    EXPECT_EQ(pass->result(), QDialog::Accepted);
    EXPECT_EQ(ctx.OperatorCode, QString::fromUtf8(c.expectedCode));
    EXPECT_EQ(ctx.OperatorName, QString::fromUtf8(c.expectedName));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PassLoginTest,
    ::testing::Values(LoginCase{"OwnPassword", "boss", "1001|张三", "zhang", "1001", "张三"},
                      LoginCase{"SuperWithNobodyChosen", "boss", "", "boss", "", "SuperOper"},
                      LoginCase{"SuperAfterChoosing", "boss", "1002|王五", "boss", "1002", "SuperOper"},
                      LoginCase{"PasswordEqualToBoth", "boss", "1004|同口令", "boss", "1004", "SuperOper"}),
    [](const ::testing::TestParamInfo<LoginCase> &i) { return std::string(i.param.label); });

TEST_F(PassTest, WrongPasswordEmptiesTheFieldAndAllowsAnotherTry) {
    choose(QStringLiteral("1001|张三"));
    {
        ScriptedMessages m;
        m.expectInfo(QStringLiteral("口令输入有误,请核对后重新输入!"));
        typePassword(QStringLiteral("wang"));
        pressEnter();
    }
    EXPECT_FALSE(AppContext().LoggedIn);
    EXPECT_TRUE(edit()->text().isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), edit());
    EXPECT_TRUE(pass->isVisible());

    typePassword(QStringLiteral("zhang"));
    QTest::mouseClick(button("Bok"), Qt::LeftButton);
    EXPECT_TRUE(AppContext().LoggedIn);
}

// With no super-operator password configured nobody logs in as the super operator, neither by an
// empty password nor by the empty text matching the empty configuration; the dialog says so.
TEST_F(PassTest, NoConfiguredSuperPasswordNeverLogsIn) {
    setSuperPassword(QString());
    pass = std::make_unique<TFPass>(dm);
    ASSERT_TRUE(showAndActivate(pass.get()));
    EXPECT_TRUE(pass->LNoSuper->isVisible());
    {
        ScriptedMessages m;
        m.expectInfo(QStringLiteral("请选择操作员!"));
        typePassword(QString());
        pressEnter();
    }
    choose(QStringLiteral("1001|张三"));
    {
        ScriptedMessages m;
        m.expectInfo(QStringLiteral("口令输入有误,请核对后重新输入!"));
        typePassword(QString());
        pressEnter();
    }
    EXPECT_FALSE(AppContext().LoggedIn);
    setSuperPassword(QStringLiteral("boss"));
    EXPECT_FALSE(TFPass(dm).LNoSuper->isVisibleTo(nullptr));
}

// An operator whose row has no password (brought in by an import, added without one, or written as
// empty text by an older workstation) cannot log in, not even with the empty password: NULL and empty
// alike.
TEST_F(PassTest, AnOperatorWithoutPasswordIsRefused) {
    for (const char *entry : {"1005|未设口令", "1003|无口令"}) {
        SCOPED_TRACE(entry);
        choose(QString::fromUtf8(entry));
        ScriptedMessages m;
        m.expectInfo(QStringLiteral("该操作员尚未设置口令,请与管理员联系!"));
        typePassword(QString());
        pressEnter();
        EXPECT_FALSE(AppContext().LoggedIn);
    }
    EXPECT_EQ(logRows(), QStringList({QStringLiteral("1005 未设口令"), QStringLiteral("1003 未设口令")}));
}

// A password an older version kept as typed admits once and is then kept as a hash only; the hash
// admits the same password and nothing else.
TEST_F(PassTest, APasswordKeptAsTypedBecomesAHashAtLogin) {
    choose(QStringLiteral("1001|张三"));
    typePassword(QStringLiteral("zhang"));
    pressEnter();
    ASSERT_TRUE(AppContext().LoggedIn);
    const StoredPassword stored = ReadOperatorPassword(dm.DBConn, 1001);
    EXPECT_TRUE(stored.asTyped.isNull());
    EXPECT_TRUE(IsPasswordHash(stored.hash.toString()));
    EXPECT_EQ(CheckPassword(stored, QStringLiteral("zhang")), PasswordCheck::Match);
    EXPECT_EQ(CheckPassword(stored, QStringLiteral("Zhang")), PasswordCheck::Mismatch);
    EXPECT_EQ(CheckPassword(stored, QStringLiteral("zhang ")), PasswordCheck::Mismatch);

    AppContext().LoggedIn = false;
    pass = std::make_unique<TFPass>(dm);
    ASSERT_TRUE(showAndActivate(pass.get()));
    choose(QStringLiteral("1001|张三"));
    {
        ScriptedMessages m;
        m.expectInfo(QStringLiteral("口令输入有误,请核对后重新输入!"));
        typePassword(QStringLiteral("wang"));
        pressEnter();
    }
    typePassword(QStringLiteral("zhang"));
    pressEnter();
    EXPECT_TRUE(AppContext().LoggedIn);
}

// Three wrong passwords and a right one are in the log, with this workstation's name.
TEST_F(PassTest, EveryTryIsLogged) {
    ScopedClock clock(QDateTime(QDate(2026, 12, 13), QTime(9, 0)));
    choose(QStringLiteral("1001|张三"));
    for (int i = 0; i < 3; ++i) {
        ScriptedMessages m;
        m.expectInfo(QStringLiteral("口令输入有误,请核对后重新输入!"));
        typePassword(QStringLiteral("wrong"));
        pressEnter();
    }
    typePassword(QStringLiteral("zhang"));
    pressEnter();
    EXPECT_TRUE(AppContext().LoggedIn);
    EXPECT_EQ(logRows(), QStringList({QStringLiteral("1001 口令错误"), QStringLiteral("1001 口令错误"),
                                      QStringLiteral("1001 口令错误"), QStringLiteral("1001 登录成功")}));
}

// After five wrong passwords within ten minutes the operator waits a minute from the last one: the
// right password is not even checked meanwhile. Other operators are not held up; the super operator,
// tried without choosing anybody, is paced the same way.
TEST_F(PassTest, FiveWrongPasswordsMakeTheOperatorWaitAMinute) {
    struct Case {
        const char *chosen; // empty: the super operator
        const char *right;
        const char *code;
        const char *wrongMessage;
    };
    const Case cases[] = {{"1001|张三", "zhang", "1001", "口令输入有误,请核对后重新输入!"},
                          {"", "boss", "SuperOper", "请选择操作员!"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        QDateTime t(QDate(2026, 12, 13), QTime(9, 0));
        ScopedClock clock(t);
        AppContext().LoggedIn = false;
        pass = std::make_unique<TFPass>(dm);
        ASSERT_TRUE(showAndActivate(pass.get()));
        if (*c.chosen) choose(QString::fromUtf8(c.chosen));
        // Five wrong ones spread over nine minutes.
        for (int i = 0; i < 5; ++i) {
            clock.set(t.addSecs(i * 135));
            ScriptedMessages m;
            m.expectInfo(QString::fromUtf8(c.wrongMessage));
            typePassword(QStringLiteral("guess") + QString::number(i));
            pressEnter();
        }
        const QDateTime fifth = t.addSecs(4 * 135);
        clock.set(fifth.addSecs(59));
        {
            ScriptedMessages m;
            m.expectInfo(QStringLiteral("口令已连续输错5次,请等1秒后再试!"));
            typePassword(QString::fromUtf8(c.right));
            pressEnter();
        }
        EXPECT_FALSE(AppContext().LoggedIn);
        clock.set(fifth.addSecs(60));
        typePassword(QString::fromUtf8(c.right));
        pressEnter();
        EXPECT_TRUE(AppContext().LoggedIn);
        const QString code = QString::fromUtf8(c.code);
        EXPECT_EQ(logRows().filter(code + QStringLiteral(" ")).mid(5),
                  QStringList({code + QStringLiteral(" 等待重试"), code + QStringLiteral(" 登录成功")}));
    }
}

// The holes the super operator's password left: typed under a name not in the list it is counted and
// logged like any other try, and while the super operator waits it logs nobody in under any name;
// Enter pressed again during a wait writes no further row.
TEST_F(PassTest, TheSuperPasswordUnderAnyNameGoesThroughTheSuperOperatorsLockout) {
    const QDateTime t(QDate(2026, 12, 13), QTime(9, 0));
    ScopedClock clock(t);
    for (int i = 0; i < 5; ++i) {
        clock.set(t.addSecs(i * 10));
        combo()->setFocus();
        combo()->clearEditText();
        QTest::keyClicks(combo()->lineEdit(), QStringLiteral("nobody"));
        ScriptedMessages m;
        m.expectInfo(QStringLiteral("请从列表中选择操作员!"));
        typePassword(QStringLiteral("guess") + QString::number(i));
        pressEnter();
    }
    EXPECT_EQ(logRows(), QStringList(5, QStringLiteral("SuperOper 口令错误")));
    clock.set(t.addSecs(50));
    {
        ScriptedMessages m;
        m.expectInfo(QStringLiteral("口令已连续输错5次,请等50秒后再试!"));
        m.expectInfo(QStringLiteral("口令已连续输错5次,请等50秒后再试!"));
        typePassword(QStringLiteral("boss")); // the right one, under the same unknown name
        pressEnter();
        typePassword(QStringLiteral("boss"));
        pressEnter();
    }
    EXPECT_FALSE(AppContext().LoggedIn);
    // Under an operator's name the super operator's password logs nobody in as the super operator.
    choose(QStringLiteral("1002|王五"));
    {
        ScriptedMessages m;
        m.expectInfo(QStringLiteral("口令输入有误,请核对后重新输入!"));
        typePassword(QStringLiteral("boss"));
        pressEnter();
    }
    EXPECT_FALSE(AppContext().LoggedIn);
    EXPECT_EQ(logRows().mid(5),
              QStringList({QStringLiteral("SuperOper 等待重试"), QStringLiteral("1002 口令错误")}));
    // After the minute it does.
    clock.set(t.addSecs(40 + 60));
    typePassword(QStringLiteral("boss"));
    pressEnter();
    EXPECT_TRUE(AppContext().LoggedIn);
    EXPECT_EQ(AppContext().OperatorName, QStringLiteral("SuperOper"));
}

// Wrong passwords older than ten minutes, or from before the operator's last login, do not count.
TEST_F(PassTest, OnlyRecentWrongPasswordsSinceTheLastLoginCount) {
    const QDateTime t(QDate(2026, 12, 13), QTime(9, 0));
    const auto at = [&](int seconds, const QString &result) {
        WriteLoginLog(dm.DBConn, QStringLiteral("1001"), result, t.addSecs(seconds));
    };
    for (int i = 0; i < 4; ++i)
        at(i, kLoginWrongPassword);
    at(10, kLoginSucceeded);
    at(11, kLoginWrongPassword);
    EXPECT_EQ(LoginWaitSeconds(dm.DBConn, QStringLiteral("1001"), t.addSecs(12)), 0);
    for (int i = 0; i < 4; ++i)
        at(20 + i, kLoginWrongPassword);
    EXPECT_EQ(LoginWaitSeconds(dm.DBConn, QStringLiteral("1001"), t.addSecs(30)), 53);
    EXPECT_EQ(LoginWaitSeconds(dm.DBConn, QStringLiteral("1002"), t.addSecs(30)), 0);
    // Ten minutes after the first of the five (11 s), only four remain in the window.
    EXPECT_EQ(LoginWaitSeconds(dm.DBConn, QStringLiteral("1001"), t.addSecs(11 + 600)), 0);
}

TEST_F(PassTest, PasswordWithoutOperatorAsksForOne) {
    ScriptedMessages m;
    m.expectInfo(QStringLiteral("请选择操作员!"));
    typePassword(QStringLiteral("zhang"));
    pressEnter();
    EXPECT_FALSE(AppContext().LoggedIn);
}

TEST_F(PassTest, TypedTextThatNamesNoListEntryIsRefused) {
    for (const QString &typed : {QStringLiteral("zhang"), QStringLiteral("100"), QStringLiteral("x|y"),
                                 QStringLiteral("1001 or 1=1|"), QStringLiteral("9999|nobody")}) {
        SCOPED_TRACE(typed.toStdString());
        combo()->setFocus();
        combo()->clearEditText();
        QTest::keyClicks(combo()->lineEdit(), typed);
        ScriptedMessages m;
        m.expectInfo(QStringLiteral("请从列表中选择操作员!"));
        typePassword(QStringLiteral("zhang"));
        pressEnter();
        EXPECT_FALSE(AppContext().LoggedIn);
    }
}

// Types into the operator box key by key, the way the operator does (Chinese as committed text).
void typeOperator(QComboBox *combo, const QString &text) {
    combo->setFocus();
    combo->clearEditText();
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(combo, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(combo, &release);
        // Never a jump to the password in the middle of typing.
        QWidget *focus = QApplication::focusWidget();
        ASSERT_TRUE(focus == combo || focus == combo->lineEdit()) << "after " << QString(ch).toStdString();
    }
}

TEST_F(PassTest, TypingACodeOrANameSelectsOnlyWhenItNamesOneEntry) {
    struct Case {
        const char *typed;
        const char *code; // the operator the text names
        const char *password;
    };
    const Case cases[] = {
        {"1001", "1001", "zhang"},
        {"张三", "1001", "zhang"},
        {"1002|王五", "1002", "wang"},
        {" 1004 ", "1004", "boss"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        AppContext().OperatorCode.clear();
        AppContext().LoggedIn = false;
        pass = std::make_unique<TFPass>(dm); // a login accepted closes the dialog
        ASSERT_TRUE(showAndActivate(pass.get()));
        typeOperator(combo(), QString::fromUtf8(c.typed));
        EXPECT_EQ(combo()->currentText(), QString::fromUtf8(c.typed)); // nothing completed
        EXPECT_EQ(AppContext().OperatorCode, QString::fromUtf8(c.code));
        EXPECT_TRUE(edit()->text().isEmpty());
        typePassword(QString::fromUtf8(c.password));
        pressEnter();
        EXPECT_TRUE(AppContext().LoggedIn);
        EXPECT_EQ(AppContext().OperatorCode, QString::fromUtf8(c.code));
    }
    // A part of a code names nobody yet.
    AppContext().OperatorCode.clear();
    pass = std::make_unique<TFPass>(dm);
    ASSERT_TRUE(showAndActivate(pass.get()));
    typeOperator(combo(), QStringLiteral("10"));
    EXPECT_TRUE(AppContext().OperatorCode.isEmpty());
}

TEST_F(PassTest, TextChangedAfterChoosingNoLongerCountsAsThatOperator) {
    choose(QStringLiteral("1001|张三"));
    combo()->setEditText(QStringLiteral("9999|张三"));
    ScriptedMessages m;
    m.expectInfo(QStringLiteral("请从列表中选择操作员!"));
    typePassword(QStringLiteral("zhang"));
    pressEnter();
    EXPECT_FALSE(AppContext().LoggedIn);
}

TEST_F(PassTest, OperatorCodesParseOnlyFromListEntries) {
    EXPECT_EQ(TFPass::operatorCodeOf(QStringLiteral("1001|张三")), 1001);
    EXPECT_EQ(TFPass::operatorCodeOf(QStringLiteral("1001|")), 1001);
    EXPECT_EQ(TFPass::operatorCodeOf(QStringLiteral("|张三")), std::nullopt);
    EXPECT_EQ(TFPass::operatorCodeOf(QStringLiteral("1001")), std::nullopt);
    EXPECT_EQ(TFPass::operatorCodeOf(QStringLiteral("1001;drop table CZYK|x")), std::nullopt);
}

TEST_F(PassTest, CancelClearsBothFieldsButKeepsTheChosenOperator) {
    choose(QStringLiteral("1001|张三"));
    typePassword(QStringLiteral("abc"));
    QTest::mouseClick(button("Bcan"), Qt::LeftButton);
    EXPECT_TRUE(combo()->currentText().isEmpty());
    EXPECT_TRUE(edit()->text().isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), combo());
    EXPECT_EQ(AppContext().OperatorCode, QStringLiteral("1001"));
    EXPECT_FALSE(AppContext().LoggedIn);
    EXPECT_TRUE(pass->isVisible());
}

TEST_F(PassTest, ExitLeavesWithoutLoggingIn) {
    choose(QStringLiteral("1001|张三"));
    QTest::mouseClick(button("Bexit"), Qt::LeftButton);
    EXPECT_FALSE(AppContext().LoggedIn);
    EXPECT_EQ(pass->result(), QDialog::Rejected);
    EXPECT_FALSE(pass->isVisible());
}

} // namespace

// The warning of a wrong password takes the next Enter: it closes the warning and the login waits for
// another try; the check does not run again by itself.
TEST_F(PassTest, EnterClosesTheWarningOfAWrongPassword) {
    MessagePresenter *strict = messagePresenter();
    installDialogPresenter();
    choose(QStringLiteral("1001|张三"));
    typePassword(QStringLiteral("wrong"));
    int warnings = 0;
    std::function<void(int)> answer = [&](int attempt) {
        auto *d = qobject_cast<TFXDias *>(QApplication::activeModalWidget());
        if (!d) {
            if (attempt < 100) QTimer::singleShot(20, [&, attempt] { answer(attempt + 1); });
            return;
        }
        ++warnings;
        QTest::qWait(50);
        // Where the operator's key goes: the window the system gave the focus to.
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : d;
        QTest::keyClick(target, Qt::Key_Return);
        // Should it not close, the next check for a modal window closes it (and counts it).
        QTimer::singleShot(200, [&] {
            if (auto *left = qobject_cast<TFXDias *>(QApplication::activeModalWidget())) {
                ++warnings;
                left->done(1);
            }
        });
    };
    QTimer::singleShot(0, [&] { answer(0); });
    pressEnter();
    QTest::qWait(300);
    delete TFXDias::instance();
    installMessagePresenter(strict);
    EXPECT_EQ(warnings, 1);
    EXPECT_FALSE(AppContext().LoggedIn);
    EXPECT_TRUE(edit()->text().isEmpty());
}

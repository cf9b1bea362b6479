// "口令设置" on both engines: the old password compared exactly with the row as it is now, the check
// password untrimmed, the new one stored trimmed (never empty) as a hash, a password too long for
// the column refused with the window left open, and the next login needing the new password.
#include "maintenance/Klsz.h"

#include "data/SqlCreateTable.h"
#include "data/security/LoginLog.h"
#include "data/security/OperatorPasswords.h"
#include "data/security/PasswordHash.h"
#include "data/security/SuperOperator.h"
#include "foundation/Clock.h"
#include "shell/Pass.h"
#include "support/DataModuleTest.h"
#include "support/ScriptedMessages.h"
#include "support/ShowWindow.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

namespace lumvard::test {
namespace {

using maintenance::TFKlsz;

class KlszTest : public DataModuleTest {
protected:
    void SetUp() override {
        DataModuleTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        resetAppContext();
        openWith({QStringLiteral("CZYK")});
        // Each test starts from two operators who both hold the "口令设置;" right in F107_04. Operator
        // 1001 keeps its password as typed, "Old pw", in F107_03, so the first change also moves
        // it from as-typed to hashed. Operator 1002 has no password at all.
        run(QStringLiteral("insert into CZYK (F107_01, F107_02, F107_03, F107_04) values "
                           "(1001, '张三', 'Old pw', '口令设置;'), (1002, '李四', NULL, '口令设置;')"));
        // The operator table is opened only after the rows are inserted. TearDown closes dm->F107
        // again.
        ASSERT_TRUE(dm->OpenOperatorTable());
        logInAs(1001);
    }
    void TearDown() override {
        // The window is destroyed first, so it is gone before the operator table closes and the
        // app context is reset.
        w.reset();
        if (dm) dm->F107.close();
        resetAppContext();
        DataModuleTest::TearDown();
    }

    // The code is stored twice: as text in OperatorCode and as a number in OperatorId. For
    // example, 1001 becomes "1001" and 1001.
    void logInAs(int code) {
        AppContext().OperatorCode = QString::number(code);
        AppContext().OperatorId = code;
        AppContext().LoggedIn = true;
    }
    void openWindow() {
        w = std::make_unique<TFKlsz>();
        // The ASSERT inside this void helper ends only the helper; the calling test carries on.
        ASSERT_TRUE(showAndActivate(w.get()));
    }
    // Typing key by key, rather than setText, fires the window's reactions to typing. This is what
    // unlocks Edit2 and Edit3 after the first letter of the old password.
    static void type(QLineEdit *e, const QString &text) {
        e->setFocus();
        QTest::keyClicks(e, text);
    }
    void fill(const QString &old, const QString &fresh, const QString &check) {
        type(w->Edit1, old);
        type(w->Edit2, fresh);
        type(w->Edit3, check);
    }
    // Whether the stored password of the operator is `password`, read as the login reads it.
    bool passwordIs(const QString &password, int code = 1001) {
        // Only PasswordCheck::Match counts. A mismatch and NotSet both give false.
        return CheckPassword(ReadOperatorPassword(db, code), password) == PasswordCheck::Match;
    }
    // After a change the row holds only the hash: nothing as typed.
    void expectHashedOnly(int code = 1001) {
        const StoredPassword p = ReadOperatorPassword(db, code);
        EXPECT_TRUE(p.asTyped.isNull());
        EXPECT_TRUE(IsPasswordHash(p.hash.toString())) << p.hash.toString().toStdString();
    }
    // A login as the operator with the password: true when it was accepted.
    bool loginWorks(const QString &entry, const QString &password) {
        // LoggedIn is cleared first, so the result reflects this login attempt alone.
        AppContext().LoggedIn = false;
        shell::TFPass pass(*dm);
        if (!showAndActivate(&pass)) return false;
        pass.ComboBox1->setCurrentIndex(pass.ComboBox1->findText(entry));
        pass.Edit1->setText(password);
        ScriptedMessages m;
        // The wrong-password message is expected exactly when the stored hash rejects the typed
        // password. For "  New pw " that means the message, because the stored hash is of the
        // trimmed text. Any unexpected message fails the test.
        if (!passwordIs(password, *shell::TFPass::operatorCodeOf(entry)))
            m.expectInfo(QStringLiteral("口令输入有误,请核对后重新输入!"));
        // Return in the password field submits the login dialog.
        QTest::keyClick(pass.Edit1, Qt::Key_Return);
        return AppContext().LoggedIn;
    }

    std::unique_ptr<TFKlsz> w;
};

TEST_P(KlszTest, StartsWithOnlyTheOldPasswordOpenAndATypedLetterOpensTheRest) {
    openWindow();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("口令设置"));
    EXPECT_TRUE(w->Edit1->isEnabled());
    EXPECT_FALSE(w->Edit2->isEnabled());
    EXPECT_FALSE(w->Edit3->isEnabled());
    for (QLineEdit *e : {w->Edit1, w->Edit2, w->Edit3}) {
        EXPECT_EQ(e->echoMode(), QLineEdit::Password);
        EXPECT_TRUE(e->text().isEmpty());
    }
    // One typed letter unlocks both new-password fields and BB1 together.
    type(w->Edit1, QStringLiteral("O"));
    EXPECT_TRUE(w->Edit2->isEnabled());
    EXPECT_TRUE(w->Edit3->isEnabled());
    EXPECT_TRUE(w->BB1->isEnabled());
}

TEST_P(KlszTest, TheOldPasswordIsComparedExactly) {
    openWindow();
    // Enter in the old-password field: a wrong one is emptied, the right one passes silently.
    for (const QString &wrong :
         {QStringLiteral("old pw"), QStringLiteral("Old pw "), QStringLiteral(" Old pw")}) {
        SCOPED_TRACE(wrong.toStdString());
        w->Edit1->setText(wrong);
        ScriptedMessages m;
        m.expectWarning(QStringLiteral("输入的口令错误,请重新输入!"));
        QTest::keyClick(w->Edit1, Qt::Key_Return);
        // A wrong old password is emptied and keeps the focus, ready for the next try.
        EXPECT_TRUE(w->Edit1->text().isEmpty());
        EXPECT_TRUE(w->Edit1->hasFocus());
    }
    w->Edit1->setText(QStringLiteral("Old pw"));
    {
        // No message may appear at all for the right old password.
        ScriptedMessages none;
        QTest::keyClick(w->Edit1, Qt::Key_Return);
    }
    EXPECT_EQ(w->Edit1->text(), QStringLiteral("Old pw"));
    EXPECT_TRUE(w->Edit2->hasFocus()) << "Enter after the right old password goes on to the new one";
}

TEST_P(KlszTest, AWrongOldPasswordStopsTheChangeAndKeepsTheTexts) {
    openWindow();
    fill(QStringLiteral("old pw"), QStringLiteral("new"), QStringLiteral("new"));
    {
        ScriptedMessages m;
        m.expectWarning(QStringLiteral("输入的口令错误,请重新输入!"));
        // Return in the check field runs the whole change, old-password check included. A wrong
        // old password there leaves all three texts for correction.
        QTest::keyClick(w->Edit3, Qt::Key_Return);
    }
    EXPECT_TRUE(w->Edit1->hasFocus());
    EXPECT_EQ(w->Edit1->text(), QStringLiteral("old pw"));
    EXPECT_EQ(w->Edit2->text(), QStringLiteral("new"));
    EXPECT_EQ(w->Edit3->text(), QStringLiteral("new"));
    EXPECT_TRUE(passwordIs(QStringLiteral("Old pw")));
    EXPECT_TRUE(w->isVisible());
}

TEST_P(KlszTest, TheCheckPasswordMustMatchUntrimmed) {
    openWindow();
    // The check password "new " differs from "new" only by a trailing space. It is refused even
    // though the new password itself would be trimmed.
    fill(QStringLiteral("Old pw"), QStringLiteral("new"), QStringLiteral("new "));
    {
        ScriptedMessages m;
        m.expectWarning(QStringLiteral("输入的核对口令错误,请重新输入!"));
        w->BB1->click();
    }
    EXPECT_TRUE(w->Edit3->hasFocus());
    // After a failed check, BB1 is re-enabled only by typing in the old-password field again.
    EXPECT_FALSE(w->BB1->isEnabled()); // until the old password changes again
    EXPECT_TRUE(passwordIs(QStringLiteral("Old pw")));
}

TEST_P(KlszTest, TheNewPasswordIsStoredTrimmedAndTheNextLoginNeedsIt) {
    openWindow();
    // "  New pw " is trimmed to "New pw" before hashing. So the logins below accept only the
    // trimmed text, and the untyped spaces are not part of the password.
    fill(QStringLiteral("Old pw"), QStringLiteral("  New pw "), QStringLiteral("  New pw "));
    {
        ScriptedMessages m;
        m.expectInfo(QStringLiteral("口令已经成功修改!"));
        QTest::keyClick(w->Edit3, Qt::Key_Return);
    }
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(passwordIs(QStringLiteral("New pw")));
    expectHashedOnly();

    EXPECT_FALSE(loginWorks(QStringLiteral("1001|张三"), QStringLiteral("Old pw")));
    EXPECT_FALSE(loginWorks(QStringLiteral("1001|张三"), QStringLiteral("  New pw ")));
    EXPECT_TRUE(loginWorks(QStringLiteral("1001|张三"), QStringLiteral("New pw")));
}

// An empty password is no password: a new one that trims to nothing is refused (the operator could not
// log in again), and an operator whose password was emptied meanwhile cannot change it here.
TEST_P(KlszTest, AnEmptyPasswordIsNeverSetHere) {
    openWindow();
    fill(QStringLiteral("Old pw"), QStringLiteral("  "), QStringLiteral("  "));
    {
        ScriptedMessages m;
        m.expectWarning(QStringLiteral("新口令不能为空,请重新输入!"));
        w->BB1->click();
    }
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(passwordIs(QStringLiteral("Old pw")));
    w.reset();

    // An empty string stored as typed reads back as NotSet, so the old-password check fails before
    // any new password is looked at.
    run(QStringLiteral("update CZYK set F107_03 = '' where F107_01 = 1002")); // empty, as typed
    logInAs(1002);
    openWindow();
    {
        ScriptedMessages m;
        m.expectWarning(QStringLiteral("输入的口令错误,请重新输入!"));
        w->BB1->click();
    }
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(CheckPassword(ReadOperatorPassword(db, 1002), QString()), PasswordCheck::NotSet);
}

TEST_P(KlszTest, AChangeWhoseCommitFailedIsWrittenByTheNextConfirm) {
    openWindow();
    fill(QStringLiteral("Old pw"), QStringLiteral("New pw"), QStringLiteral("New pw"));
    // Only the first commit fails. The window stays open with BB1 still enabled, so the second
    // click writes the same change.
    dm->DBConn.failNextCommits(1);
    {
        ScriptedMessages m;
        m.expectErrorBox(QStringLiteral("提交事务失败"));
        w->BB1->click();
    }
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(passwordIs(QStringLiteral("Old pw")));
    EXPECT_TRUE(w->BB1->isEnabled());
    {
        ScriptedMessages m;
        m.expectInfo(QStringLiteral("口令已经成功修改!"));
        w->BB1->click();
    }
    EXPECT_TRUE(passwordIs(QStringLiteral("New pw")));
}

TEST_P(KlszTest, APasswordTooLongIsRefusedWithTheWindowLeftOpen) {
    openWindow();
    // This is thirteen characters, one over the column's limit. It is refused with an error box
    // naming F107_03.
    const QString tooLong = QStringLiteral("1234567890123");
    fill(QStringLiteral("Old pw"), tooLong, tooLong);
    {
        ScriptedMessages m;
        m.expectErrorBox(QStringLiteral("F107_03"));
        QTest::keyClick(w->Edit3, Qt::Key_Return);
    }
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(passwordIs(QStringLiteral("Old pw")));
    // Twelve characters fit, and six Chinese ones (two bytes each) do too, seven do not.
    const QString twelve = tooLong.left(12);
    w->Edit2->setText(twelve);
    w->Edit3->setText(twelve);
    {
        ScriptedMessages m;
        m.expectInfo(QStringLiteral("口令已经成功修改!"));
        QTest::keyClick(w->Edit3, Qt::Key_Return);
    }
    EXPECT_TRUE(passwordIs(twelve));
    openWindow();
    // Seven Chinese characters take fourteen bytes at two bytes each, more than the twelve that
    // fit.
    const QString seven = QStringLiteral("口令口令口令口");
    // The old password is now the twelve-character one stored just before.
    w->Edit1->setText(twelve);
    w->Edit2->setText(seven);
    w->Edit3->setText(seven);
    {
        ScriptedMessages m;
        m.expectErrorBox(QStringLiteral("F107_03"));
        QTest::keyClick(w->Edit3, Qt::Key_Return);
    }
    EXPECT_TRUE(passwordIs(twelve));
}

// The old password is a password prompt like the login's: counted, logged and paced alike.
TEST_P(KlszTest, WrongOldPasswordsAreCountedLoggedAndPaced) {
    // The login log table is created for this test only, so only here are wrong guesses written to
    // DLRZK.
    ASSERT_TRUE(test::CreateTables(*dm, engine(), {kLoginLogTable}));
    openWindow();
    // Five wrong guesses in a row, each refused with the usual warning.
    for (int i = 0; i < 5; ++i) {
        w->Edit1->setText(QStringLiteral("guess") + QString::number(i));
        ScriptedMessages m;
        m.expectWarning(QStringLiteral("输入的口令错误,请重新输入!"));
        QTest::keyClick(w->Edit1, Qt::Key_Return);
    }
    w->Edit1->setText(QStringLiteral("Old pw"));
    {
        ScriptedMessages m;
        // The -1 fields match any kind, buttons and count. Only the dialog channel and the text
        // are checked. The right password, typed sixth, still meets the pause message.
        m.expect({MessageRequest::Channel::Dialog, -1, -1, -1, QStringLiteral("口令已连续输错5次"), true});
        QTest::keyClick(w->Edit1, Qt::Key_Return);
    }
    // Each wrong guess is logged once as kLoginWrongPassword against operator '1001'.
    EXPECT_EQ(scalarOf(QStringLiteral("select count(*) from DLRZK where F114_03='1001' and F114_05=:r"),
                       {{QStringLiteral("r"), kLoginWrongPassword}})
                  .toInt(),
              5);
    // The sixth attempt is logged once as kLoginWaiting, and the password stays unchanged.
    EXPECT_EQ(scalarOf(QStringLiteral("select count(*) from DLRZK where F114_03='1001' and F114_05=:r"),
                       {{QStringLiteral("r"), kLoginWaiting}})
                  .toInt(),
              1);
    EXPECT_TRUE(passwordIs(QStringLiteral("Old pw")));
}

// The super operator's own password lives in the database too, and takes at least 8 characters.
TEST_P(KlszTest, TheSuperOperatorChangesTheDatabasesSuperPassword) {
    // The super password table exists only in this test; the hash of "old super" is adopted into
    // it first.
    ASSERT_TRUE(test::CreateTables(*dm, engine(), {kSuperPasswordTable}));
    ASSERT_TRUE(AdoptSuperPasswordHash(dm->DBConn, HashPassword(QStringLiteral("old super")), Now()));
    // With the super operator's code as OperatorName, the window checks and writes the database's
    // super password instead of row 1001.
    AppContext().OperatorName = kSuperOperatorCode;
    openWindow();
    fill(QStringLiteral("wrong one"), QStringLiteral("new super pw"), QStringLiteral("new super pw"));
    {
        ScriptedMessages m;
        m.expectWarning(QStringLiteral("输入的口令错误,请重新输入!"));
        w->BB1->click();
    }
    w->Edit1->setText(QStringLiteral("old super"));
    w->Edit2->setText(QStringLiteral("short"));
    w->Edit3->setText(QStringLiteral("short"));
    {
        ScriptedMessages m;
        // "short" has five characters, under the eight required of the super operator. It is
        // refused before anything is written.
        m.expectWarning(QStringLiteral("超级操作员口令至少要8个字符!"));
        QTest::keyClick(w->Edit3, Qt::Key_Return);
    }
    EXPECT_TRUE(VerifySuperPassword(db, QStringLiteral("old super")));
    w->Edit2->setText(QStringLiteral("new super pw"));
    w->Edit3->setText(QStringLiteral("new super pw"));
    {
        ScriptedMessages m;
        m.expectInfo(QStringLiteral("口令已经成功修改!"));
        QTest::keyClick(w->Edit3, Qt::Key_Return);
    }
    EXPECT_TRUE(VerifySuperPassword(db, QStringLiteral("new super pw")));
    EXPECT_FALSE(VerifySuperPassword(db, QStringLiteral("old super")));
    EXPECT_TRUE(passwordIs(QStringLiteral("Old pw"))); // the operator logged in before is untouched
}

// Deleted meanwhile by an administrator: the row holds no rights any more, 口令设置 among them.
TEST_P(KlszTest, AnOperatorWhoseRowIsGoneIsRefused) {
    // The row is deleted and the operator table reopened. The logged-in operator 1001 now has no
    // row, and so no right.
    run(QStringLiteral("delete from CZYK where F107_01 = 1001"));
    ASSERT_TRUE(dm->OpenOperatorTable());
    openWindow();
    fill(QStringLiteral("Old pw"), QStringLiteral("new"), QStringLiteral("new"));
    {
        ScriptedMessages m;
        m.expectWarning(QStringLiteral("您没有口令设置的权限!"));
        w->BB1->click();
    }
    EXPECT_TRUE(w->isVisible());
}

// The window reads the operator's row when it checks and writes, not as the program read it at
// start-up: an administrator's change of the row on another workstation meanwhile (other rights, or
// the password itself) neither blocks the change nor lets the superseded password through.
TEST_P(KlszTest, TheRowIsReadAfreshWhenAnotherWorkstationChangedItMeanwhile) {
    openWindow();
    // This is another workstation adding a right while the window is open. The change must still
    // go through and leave F107_04 as that workstation wrote it.
    run(QStringLiteral("update CZYK set F107_04 = '报表;口令设置;' where F107_01 = 1001"));
    fill(QStringLiteral("Old pw"), QStringLiteral("New pw"), QStringLiteral("New pw"));
    {
        ScriptedMessages m;
        m.expectInfo(QStringLiteral("口令已经成功修改!"));
        w->BB1->click();
    }
    EXPECT_TRUE(passwordIs(QStringLiteral("New pw")));
    EXPECT_EQ(scalarOf(QStringLiteral("select F107_04 from CZYK where F107_01 = 1001")).toString(),
              QStringLiteral("报表;口令设置;"));

    openWindow();
    // An administrator replaces the password with a hash and clears the as-typed copy. "New pw",
    // set a moment ago, must no longer pass.
    run(QStringLiteral("update CZYK set F107_05 = :h, F107_03 = NULL where F107_01 = 1001"),
        {{QStringLiteral("h"), HashPassword(QStringLiteral("Admin set"))}});
    fill(QStringLiteral("New pw"), QStringLiteral("Mine"), QStringLiteral("Mine"));
    {
        ScriptedMessages m;
        m.expectWarning(QStringLiteral("输入的口令错误,请重新输入!"));
        w->BB1->click();
    }
    EXPECT_TRUE(passwordIs(QStringLiteral("Admin set")));
    // Only the old password is retyped; Edit2 and Edit3 still hold "Mine" from the refused
    // attempt.
    w->Edit1->setText(QStringLiteral("Admin set"));
    {
        ScriptedMessages m;
        m.expectInfo(QStringLiteral("口令已经成功修改!"));
        QTest::keyClick(w->Edit3, Qt::Key_Return);
    }
    EXPECT_TRUE(passwordIs(QStringLiteral("Mine")));
}

TEST_P(KlszTest, CancelLocksTheNewPasswordFieldsAndKeepsTheirTexts) {
    openWindow();
    fill(QStringLiteral("Old pw"), QStringLiteral("abc"), QStringLiteral("abd"));
    // BB2 locks the two new-password fields but keeps their texts and the window. Typing in the
    // old-password field unlocks them again.
    w->BB2->click();
    EXPECT_FALSE(w->Edit2->isEnabled());
    EXPECT_FALSE(w->Edit3->isEnabled());
    EXPECT_EQ(w->Edit2->text(), QStringLiteral("abc"));
    EXPECT_TRUE(w->isVisible());
    type(w->Edit1, QStringLiteral("x"));
    EXPECT_TRUE(w->Edit2->isEnabled());
}

TEST_P(KlszTest, MinimisingAndRestoringKeepsTheHalfTypedEntry) {
    QMdiArea area;
    area.resize(900, 600);
    auto *klsz = new TFKlsz;
    QMdiSubWindow *sub = area.addSubWindow(klsz);
    ASSERT_TRUE(showAndActivate(&area));
    sub->show();
    QTest::qWait(20);
    // The window is centred when first shown, so its x position is positive. Later moves must not
    // be undone by a second centring.
    const QPoint centred = sub->pos();
    EXPECT_GT(centred.x(), 0);
    sub->move(5, 7);
    klsz->Edit1->setText(QStringLiteral("Old"));
    klsz->Edit2->setText(QStringLiteral("half"));
    // Minimising, maximising and restoring must keep the moved position, both half-typed texts,
    // and Edit2 unlocked.
    sub->showMinimized();
    sub->showNormal();
    sub->showMaximized();
    sub->showNormal();
    QTest::qWait(20);
    EXPECT_EQ(sub->pos(), QPoint(5, 7));
    EXPECT_EQ(klsz->Edit1->text(), QStringLiteral("Old"));
    EXPECT_EQ(klsz->Edit2->text(), QStringLiteral("half"));
    EXPECT_TRUE(klsz->Edit2->isEnabled());
}

// Every KlszTest above runs once per database engine.
LUMVARD_ON_BOTH_ENGINES(KlszTest);

} // namespace
} // namespace lumvard::test

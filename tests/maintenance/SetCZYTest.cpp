// "操作员管理" on both engines: numbering from 1001, rights written from the tree to the row under the
// cursor, loading by caption, the tree locked unless editing, a refused send dropping everything with
// "更新数据失败", deletion, import and export, passwords never shown, and the logged-in operator kept
// from locking themselves out. Ends with an operator added here logging in to only their menus.
#include "maintenance/SetCZY.h"

#include "data/security/OperatorPasswords.h"
#include "data/security/PasswordHash.h"
#include "maintenance/RightsTree.h"
#include "platform/TableFile.h"
#include "platform/gui/DataGrid.h"
#include "platform/gui/GridServices.h"
#include "shell/Main.h"
#include "shell/MenuRights.h"
#include "support/DataModuleTest.h"
#include "support/Login.h"
#include "support/ScriptedMessages.h"
#include "support/ShowWindow.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QToolButton>
#include <functional>

namespace lumvard::test {
namespace {

using maintenance::TFczy;
using platform::ColumnType;
using platform::DatasetState;

class SetCZYTest : public DataModuleTest {
protected:
    void SetUp() override {
        DataModuleTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        resetAppContext();
        test::LogInSuperOperator();
        openWith({QStringLiteral("CZYK")});
        ASSERT_TRUE(transDir.isValid());
        AppContext().TransDir = transDir.path();
        AppContext().ExcelDir = transDir.path() + QLatin1Char('/');
        AppContext().OrgName = QStringLiteral("宾馆");
        main = std::make_unique<shell::TMainForm>(*dm);
    }
    void TearDown() override {
        w.reset();
        main.reset();
        resetAppContext();
        DataModuleTest::TearDown();
    }

    void addOperator(int code, const QString &name, const QString &password, const QString &rights) {
        run(QStringLiteral("insert into CZYK (F107_01, F107_02, F107_03, F107_04) values (:c, :n, :p, :r)"),
            {{QStringLiteral("c"), code},
             {QStringLiteral("n"), name},
             {QStringLiteral("p"), password},
             {QStringLiteral("r"), rights}});
    }
    void logInAs(int code, const QString &name) {
        AppContext().OperatorCode = QString::number(code);
        AppContext().OperatorId = code;
        AppContext().OperatorName = name;
    }
    void openWindow() {
        w = std::make_unique<TFczy>();
        ASSERT_TRUE(showAndActivate(w.get()));
    }
    // Moves the grid (and the dataset) to the operator's row.
    void goTo(int code) {
        for (int r = 0; r < w->DBG->gridRowCount(); ++r)
            if (w->DBG->keyValue(r).toInt() == code) {
                w->DBG->setCurrentIndex(w->DBG->model()->index(r, 0));
                return;
            }
        FAIL() << "no row " << code;
    }
    void click(const QString &caption) { w->DBT->clickNode(w->DBT->node(caption)); }
    QVariant stored(int code, const QString &field) {
        return scalarOf(QStringLiteral("select %1 from CZYK where F107_01 = :c").arg(field),
                        {{QStringLiteral("c"), code}});
    }
    int operators() { return scalarOf(QStringLiteral("select count(*) from CZYK")).toInt(); }
    bool editing() const { return w->BOk->isEnabled() && w->BCan->isEnabled() && w->DBG->isEditable(); }

    QTemporaryDir transDir;
    std::unique_ptr<shell::TMainForm> main;
    std::unique_ptr<TFczy> w;
};

TEST_P(SetCZYTest, OpensReadOnlyWithTheTreeOfTheMenuAndTheFirstOperatorsRights) {
    addOperator(1001, QStringLiteral("张三"), QStringLiteral("secret"), QStringLiteral("前台收银;入住登记;"));
    addOperator(1002, QStringLiteral("李四"), QStringLiteral("pw"), QStringLiteral("报表;"));
    openWindow();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("操作员管理"));
    EXPECT_EQ(w->DBT->topLevelItemCount(),
              8); // 初始数据's two items with rights of their own, and seven menus
    EXPECT_FALSE(editing());
    EXPECT_FALSE(w->BOk->isEnabled());
    EXPECT_FALSE(w->BCan->isEnabled());
    EXPECT_FALSE(w->BPrint->isVisible());
    EXPECT_EQ(w->DBG->footerText(QStringLiteral("F107_01")), QStringLiteral("小计2个"));
    EXPECT_EQ(w->DBT->node(QStringLiteral("前台收银"))->checkState(0), Qt::Checked);
    EXPECT_EQ(w->DBT->node(QStringLiteral("入住登记"))->checkState(0), Qt::Checked);
    EXPECT_EQ(w->DBT->node(QStringLiteral("补交押金"))->checkState(0), Qt::Unchecked);
    goTo(1002);
    EXPECT_EQ(w->DBT->node(QStringLiteral("报表"))->checkState(0), Qt::Checked);
    EXPECT_EQ(w->DBT->node(QStringLiteral("入住登记"))->checkState(0), Qt::Unchecked);
    // Not editing: a click on the tree changes nothing.
    click(QStringLiteral("系统维护"));
    EXPECT_EQ(w->DBT->node(QStringLiteral("系统维护"))->checkState(0), Qt::Unchecked);
}

// The password column never shows a password nor its length, whoever is logged in and whatever is
// configured; every password set shows alike, however it is stored, and an operator without one (no
// hash, no text or an empty one) is named. A password typed in is stored as its hash only.
TEST_P(SetCZYTest, PasswordsShowAsStarsAndAreSetByTypingANewOne) {
    struct Stored {
        int code;
        QVariant asTyped, hash;
        const char *shown;
    };
    const QVariant null;
    const Stored rows[] = {
        {1001, null, HashPassword(QStringLiteral("secret")), "******"},
        {1002, null, null, "未设口令"},
        {1003, QStringLiteral("older"), null, "******"},                  // as an older workstation wrote it
        {1004, QString(), null, "未设口令"},                              // empty text: no password either
        {1005, QString(), HashPassword(QStringLiteral("x")), "未设口令"}, // cleared by an older one
    };
    for (const Stored &r : rows)
        run(QStringLiteral("insert into CZYK (F107_01, F107_02, F107_03, F107_05) values (:c, '某', :t, :h)"),
            {{QStringLiteral("c"), r.code}, {QStringLiteral("t"), r.asTyped}, {QStringLiteral("h"), r.hash}});
    for (const QString &name : {QStringLiteral("张三"), QStringLiteral("SuperOper")}) {
        SCOPED_TRACE(name.toStdString());
        AppContext().OperatorName = name;
        openWindow();
        for (int i = 0; i < int(std::size(rows)); ++i)
            EXPECT_EQ(w->DBG->cellText(i, kPasswordHashColumn), QString::fromUtf8(rows[i].shown))
                << rows[i].code;
        w.reset();
    }
    openWindow();
    w->BEdit->click();
    const QModelIndex cell = w->DBG->model()->index(0, w->DBG->columnOfField(kPasswordHashColumn));
    w->DBG->setCurrentIndex(cell);
    w->DBG->edit(cell);
    auto *editor = w->DBG->findChild<QLineEdit *>(QStringLiteral("PasswordEditor"));
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->text().isEmpty());
    EXPECT_EQ(editor->echoMode(), QLineEdit::Password);
    // Twelve GBK bytes at most: the seventh Chinese character is not taken.
    QTest::keyClicks(editor, QStringLiteral("newpw"));
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents(); // the view commits the editor's text after Return, queued
    {
        ScriptedMessages none;
        w->BOk->click();
    }
    const StoredPassword p = ReadOperatorPassword(db, 1001);
    EXPECT_TRUE(p.asTyped.isNull());
    EXPECT_EQ(CheckPassword(p, QStringLiteral("newpw")), PasswordCheck::Match);
    EXPECT_EQ(CheckPassword(p, QStringLiteral("secret")), PasswordCheck::Mismatch);
    EXPECT_EQ(w->DBG->cellText(0, kPasswordHashColumn), QStringLiteral("******"));
}

// What may be typed as a password is what the column of older versions held: 12 GBK bytes.
TEST_P(SetCZYTest, ThePasswordEditorTakesTwelveGbkBytes) {
    addOperator(1001, QStringLiteral("张三"), QStringLiteral("x"), QString());
    openWindow();
    w->BEdit->click();
    const QModelIndex cell = w->DBG->model()->index(0, w->DBG->columnOfField(kPasswordHashColumn));
    w->DBG->setCurrentIndex(cell);
    w->DBG->edit(cell);
    auto *editor = w->DBG->findChild<QLineEdit *>(QStringLiteral("PasswordEditor"));
    ASSERT_NE(editor, nullptr);
    const QValidator *v = editor->validator();
    ASSERT_NE(v, nullptr);
    struct Case {
        const char *text;
        bool taken;
    };
    for (const Case &c :
         {Case{"123456789012", true}, Case{"1234567890123", false}, Case{"口令口令口令", true},
          Case{"口令口令口令口", false}, Case{"a口令口令口令", false}, Case{"😀", false}}) {
        QString text = QString::fromUtf8(c.text);
        int pos = 0;
        EXPECT_EQ(v->validate(text, pos) == QValidator::Acceptable, c.taken) << c.text;
    }
}

// An operator saved without a password gets no rights until one is set, and "确认" says which.
TEST_P(SetCZYTest, AnOperatorWithoutPasswordIsSavedWithoutRights) {
    openWindow();
    w->BAdd->click();
    w->QP.fieldByName(QStringLiteral("F107_02")).setAsString(QStringLiteral("王五"));
    click(QStringLiteral("入住登记"));
    {
        ScriptedMessages m;
        m.expectInfo(QStringLiteral("以下操作员尚未设置口令,其权限未保存:\r\n1001|王五\r\n"
                                    "请先在“口令”栏设置口令,再给予权限。"));
        w->BOk->click();
    }
    EXPECT_EQ(operators(), 1);
    EXPECT_EQ(stored(1001, QStringLiteral("F107_04")).toString(), QString());
    EXPECT_EQ(w->DBG->cellText(0, kPasswordHashColumn), QStringLiteral("未设口令"));
}

TEST_P(SetCZYTest, AddNumbersFrom1001AndSavesTheRightsOfTheTree) {
    openWindow();
    w->BAdd->click();
    EXPECT_TRUE(editing());
    EXPECT_EQ(w->QP.fieldByName(QStringLiteral("F107_01")).asInteger(), 1001);
    EXPECT_TRUE(w->DBT->rightsString().isEmpty()); // a new row starts empty
    w->QP.fieldByName(QStringLiteral("F107_02")).setAsString(QStringLiteral("王五"));
    w->QP.fieldByName(kPasswordHashColumn).setAsString(HashPassword(QStringLiteral("wang")));
    click(QStringLiteral("入住登记"));
    EXPECT_EQ(w->DBT->node(QStringLiteral("前台收银"))->checkState(0), Qt::PartiallyChecked);
    {
        ScriptedMessages none;
        w->BOk->click();
    }
    EXPECT_FALSE(editing());
    EXPECT_EQ(stored(1001, QStringLiteral("F107_04")).toString(), QStringLiteral("前台收银;入住登记;"));
    EXPECT_EQ(stored(1001, QStringLiteral("F107_02")).toString(), QStringLiteral("王五"));

    addOperator(1007, QStringLiteral("赵六"), QStringLiteral("pw"), QString());
    w.reset();
    openWindow();
    w->BAdd->click();
    EXPECT_EQ(w->QP.fieldByName(QStringLiteral("F107_01")).asInteger(), 1008);
    w->BCan->click();
    EXPECT_EQ(operators(), 2);
    EXPECT_FALSE(editing());
}

TEST_P(SetCZYTest, ARefusedSendDropsEveryChangeAndSaysSo) {
    addOperator(1001, QStringLiteral("张三"), QStringLiteral("pw"), QString());
    addOperator(1002, QStringLiteral("李四"), QStringLiteral("pw"), QString());
    openWindow();
    goTo(1002);
    w->BEdit->click();
    w->QP.fieldByName(QStringLiteral("F107_01")).setAsInteger(1001); // a code that is taken
    click(QStringLiteral("报表"));
    {
        ScriptedMessages m;
        m.expectWarning(QStringLiteral("更新数据失败"));
        w->BOk->click();
    }
    EXPECT_FALSE(editing());
    EXPECT_FALSE(w->QP.hasPendingUpdates());
    EXPECT_EQ(stored(1002, QStringLiteral("F107_04")).toString(), QString());
    EXPECT_EQ(operators(), 2);
    EXPECT_TRUE(w->DBT->rightsString().isEmpty());
}

TEST_P(SetCZYTest, ACommitThatFailsWritesNothingAndTheEntryCanBeMadeAgain) {
    addOperator(1002, QStringLiteral("李四"), QStringLiteral("pw"), QString());
    openWindow();
    goTo(1002);
    for (const bool fails : {true, false}) {
        SCOPED_TRACE(fails ? "commit fails" : "made again");
        w->BEdit->click();
        click(QStringLiteral("报表"));
        if (fails) dm->DBConn.failNextCommits(1);
        {
            ScriptedMessages m;
            if (fails) m.expectWarning(QStringLiteral("更新数据失败"));
            w->BOk->click();
        }
        EXPECT_FALSE(editing());
        EXPECT_FALSE(w->QP.hasPendingUpdates());
        EXPECT_EQ(stored(1002, QStringLiteral("F107_04")).toString().isEmpty(), fails);
    }
}

// Ticks made for one operator stay with that operator when another row is chosen: each row shows its
// own until "确认" writes them all, and "取消" drops them all.
TEST_P(SetCZYTest, TicksAreKeptForEachOperatorUntilConfirmedOrCancelled) {
    for (const bool confirm : {false, true}) {
        SCOPED_TRACE(confirm ? "确认" : "取消");
        run(QStringLiteral("delete from CZYK"));
        addOperator(1001, QStringLiteral("张三"), QStringLiteral("pw"), QStringLiteral("报表;"));
        addOperator(1002, QStringLiteral("李四"), QStringLiteral("pw"), QStringLiteral("经理查询;"));
        openWindow();
        w->BEdit->click();
        click(QStringLiteral("口令设置"));
        goTo(1002);
        EXPECT_EQ(w->DBT->rightsString(), QStringLiteral("经理查询;"));
        click(QStringLiteral("入住登记")); // the tree is open for the second operator too
        goTo(1001);
        EXPECT_EQ(w->DBT->rightsString(), QStringLiteral("报表;系统维护;口令设置;"));
        goTo(1002);
        EXPECT_EQ(w->DBT->rightsString(), QStringLiteral("前台收银;入住登记;经理查询;"));
        {
            ScriptedMessages none;
            (confirm ? w->BOk : w->BCan)->click();
        }
        EXPECT_FALSE(editing());
        EXPECT_EQ(stored(1001, QStringLiteral("F107_04")).toString(),
                  confirm ? QStringLiteral("报表;系统维护;口令设置;") : QStringLiteral("报表;"));
        EXPECT_EQ(stored(1002, QStringLiteral("F107_04")).toString(),
                  confirm ? QStringLiteral("前台收银;入住登记;经理查询;") : QStringLiteral("经理查询;"));
        EXPECT_EQ(w->DBT->rightsString(), stored(1002, QStringLiteral("F107_04")).toString());
        click(QStringLiteral("系统维护")); // not editing: locked
        EXPECT_EQ(w->DBT->rightsString(), stored(1002, QStringLiteral("F107_04")).toString());
        w.reset();
    }
}

TEST_P(SetCZYTest, DeleteRemovesTheSelectedRowsButNeverTheOperatorsOwn) {
    addOperator(1001, QStringLiteral("张三"), QStringLiteral("pw"), QStringLiteral("系统维护;操作员设置;"));
    addOperator(1002, QStringLiteral("李四"), QStringLiteral("pw"), QString());
    addOperator(1003, QStringLiteral("王五"), QStringLiteral("pw"), QString());
    logInAs(1001, QStringLiteral("张三"));
    openWindow();
    w->DBG->selectAll();
    {
        ScriptedMessages m;
        m.expectWarning(QStringLiteral("不能删除自己的操作员记录!"));
        w->BDel->click();
    }
    EXPECT_EQ(operators(), 3);
    goTo(1002);
    {
        ScriptedMessages m;
        m.expectConfirm(QStringLiteral("删除所选数据吗?"), false);
        w->BDel->click();
    }
    EXPECT_EQ(operators(), 3);
    {
        ScriptedMessages m;
        m.expectConfirm(QStringLiteral("删除所选数据吗?"), true);
        w->BDel->click();
    }
    EXPECT_EQ(operators(), 2);
    EXPECT_TRUE(stored(1002, QStringLiteral("F107_02")).isNull());
    EXPECT_FALSE(editing());
}

TEST_P(SetCZYTest, TheOperatorCannotTakeTheMaintenanceRightFromThemselves) {
    addOperator(1001, QStringLiteral("张三"), QStringLiteral("pw"), QStringLiteral("系统维护;操作员设置;"));
    logInAs(1001, QStringLiteral("张三"));
    openWindow();
    w->BEdit->click();
    click(QStringLiteral("操作员设置"));
    {
        ScriptedMessages m;
        m.expectWarning(QStringLiteral("不能取消自己的“操作员设置”权限!"));
        w->BOk->click();
    }
    EXPECT_TRUE(editing()); // the entry stays to be put right
    EXPECT_EQ(stored(1001, QStringLiteral("F107_04")).toString(), QStringLiteral("系统维护;操作员设置;"));
    click(QStringLiteral("操作员设置"));
    click(QStringLiteral("口令设置"));
    {
        ScriptedMessages none;
        w->BOk->click();
    }
    EXPECT_EQ(stored(1001, QStringLiteral("F107_04")).toString(),
              QStringLiteral("系统维护;操作员设置;口令设置;"));
}

// Passwords never travel in a table file: the export leaves them out (in both forms of the file), and
// an import keeps the stored ones, even from a file that carries the column; a new operator comes in
// with none, to be set by typing it.
TEST_P(SetCZYTest, ExportedOperatorsComeBackByImportWithoutTheirPasswords) {
    const QByteArray secrets[] = {"zhang-7731", "li-4412"};
    addOperator(1001, QStringLiteral("张三"), QString::fromLatin1(secrets[0]), QStringLiteral("报表;"));
    addOperator(1002, QStringLiteral("李四"), QString::fromLatin1(secrets[1]), QString());
    openWindow();
    const QString file = transDir.filePath(QStringLiteral("操作员信息表_宾馆.XA1"));
    for (const QString &path : {transDir.filePath(QStringLiteral("操作员信息表_宾馆.xml")), file}) {
        SCOPED_TRACE(path.toStdString());
        {
            platform::ScopedFileDialogs dialogs;
            dialogs.answer(path);
            ScriptedMessages m;
            m.expectInfo(QStringLiteral("成功完成导出..."));
            w->BExport->click();
        }
        QFile written(path);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        const QByteArray bytes = written.readAll();
        for (const QByteArray &secret : secrets)
            EXPECT_FALSE(bytes.contains(secret)) << secret.constData();
        const platform::TableFileData data = platform::ReadTableFile(path);
        EXPECT_EQ(data.rows.size(), 2u);
        for (const platform::TableFileColumn &c : data.columns)
            EXPECT_NE(c.name.toUpper(), QStringLiteral("F107_03"));
    }
    // A file that carries passwords anyway (edited by hand, or written by an older export).
    platform::TableFileData planted = platform::ReadTableFile(file);
    planted.columns.append({QStringLiteral("F107_03"), ColumnType::Text, 12});
    for (QVariantList &row : planted.rows)
        row.append(QStringLiteral("planted"));
    platform::WriteTableFile(file, planted);

    run(QStringLiteral("delete from CZYK where F107_01 = 1002"));
    run(QStringLiteral("update CZYK set F107_03 = 'changed' where F107_01 = 1001"));
    w.reset();
    openWindow();
    {
        platform::ScopedFileDialogs dialogs;
        dialogs.answer(file);
        ScriptedMessages m;
        m.expectInfo(QStringLiteral("成功完成导入..."));
        w->BImport->click();
    }
    EXPECT_TRUE(editing());
    EXPECT_EQ(operators(), 1); // nothing sent yet
    {
        ScriptedMessages none;
        w->BOk->click();
    }
    EXPECT_EQ(operators(), 2);
    EXPECT_EQ(stored(1002, QStringLiteral("F107_02")).toString(), QStringLiteral("李四"));
    EXPECT_EQ(stored(1001, QStringLiteral("F107_03")).toString(), QStringLiteral("changed"));
    EXPECT_TRUE(stored(1002, QStringLiteral("F107_03")).toString().isEmpty());
}

// An operator that a table file brings back comes without a password (the file never carries one),
// so it comes without its rights too, and the window names it; once a password is typed in for it,
// its rights can be given again.
TEST_P(SetCZYTest, AnOperatorAnImportCreatesHasNoRightsUntilItHasAPassword) {
    addOperator(1001, QStringLiteral("张三"), QStringLiteral("zhang"), QStringLiteral("报表;"));
    addOperator(1002, QStringLiteral("李四"), QStringLiteral("li"), QStringLiteral("系统维护;操作员设置;"));
    openWindow();
    const QString file = transDir.filePath(QStringLiteral("操作员信息表_宾馆.XA1"));
    {
        platform::ScopedFileDialogs dialogs;
        dialogs.answer(file);
        ScriptedMessages m;
        m.expectInfo(QStringLiteral("成功完成导出..."));
        w->BExport->click();
    }
    run(QStringLiteral("delete from CZYK where F107_01 = 1002"));
    w.reset();
    openWindow();
    {
        platform::ScopedFileDialogs dialogs;
        dialogs.answer(file);
        ScriptedMessages m;
        m.expectInfo(QStringLiteral("成功完成导入..."));
        w->BImport->click();
    }
    {
        ScriptedMessages m;
        m.expectInfo(QStringLiteral("以下操作员尚未设置口令,其权限未保存:\r\n1002|李四\r\n"
                                    "请先在“口令”栏设置口令,再给予权限。"));
        w->BOk->click();
    }
    EXPECT_EQ(stored(1002, QStringLiteral("F107_04")).toString(), QString());
    EXPECT_EQ(stored(1001, QStringLiteral("F107_04")).toString(), QStringLiteral("报表;"));
    EXPECT_EQ(CheckPassword(ReadOperatorPassword(db, 1002), QString()), PasswordCheck::NotSet);
    EXPECT_EQ(w->DBG->cellText(1, kPasswordHashColumn), QStringLiteral("未设口令"));
    goTo(1002);
    EXPECT_EQ(w->DBT->rightsString(), QString()); // the tree shows what was saved

    w->BEdit->click();
    click(QStringLiteral("系统维护"));
    const QModelIndex cell = w->DBG->model()->index(1, w->DBG->columnOfField(kPasswordHashColumn));
    w->DBG->setCurrentIndex(cell);
    w->DBG->edit(cell);
    auto *editor = w->DBG->findChild<QLineEdit *>(QStringLiteral("PasswordEditor"));
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, QStringLiteral("li-new"));
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    {
        ScriptedMessages none;
        w->BOk->click();
    }
    EXPECT_TRUE(stored(1002, QStringLiteral("F107_04")).toString().contains(QStringLiteral("操作员设置;")));
    EXPECT_EQ(CheckPassword(ReadOperatorPassword(db, 1002), QStringLiteral("li-new")), PasswordCheck::Match);
}

// "确认" looks at the whole batch, not only at the tree of the row under the cursor: an import, a typed
// code or a deletion that would take the logged-in operator's row, its code or its right "操作员设置"
// is refused with the batch left pending, and nothing is written.
TEST_P(SetCZYTest, TheOperatorsOwnRowSurvivesEveryRouteIntoTheBatch) {
    const QString file = transDir.filePath(QStringLiteral("操作员信息表_宾馆.XA1"));
    const QString ownRights = QStringLiteral("系统维护;操作员设置;");
    const std::pair<const char *, std::function<void()>> routes[] = {
        {"an import without the right",
         [&] {
             platform::WriteTableFile(file, {{{QStringLiteral("F107_01"), ColumnType::Integer, 0},
                                              {QStringLiteral("F107_04"), ColumnType::Memo, 0}},
                                             {{qint64(1001), QStringLiteral("系统维护;口令设置;")},
                                              {qint64(1002), QStringLiteral("报表;")}}});
             platform::ScopedFileDialogs dialogs;
             dialogs.answer(file);
             ScriptedMessages m;
             m.expectInfo(QStringLiteral("成功完成导入..."));
             w->BImport->click();
             goTo(1002); // the tree shows somebody else
         }},
        {"its code typed over",
         [&] {
             goTo(1001);
             w->BEdit->click();
             w->QP.fieldByName(QStringLiteral("F107_01")).setAsInteger(1005);
         }},
        {"its row deleted from the dataset",
         [&] {
             ASSERT_TRUE(w->QP.locate(QStringLiteral("F107_01"), 1001));
             w->QP.deleteRecord();
             ASSERT_TRUE(w->QP.locate(QStringLiteral("F107_01"), 1002));
             w->BEdit->click();
         }},
    };
    for (const auto &[route, act] : routes) {
        SCOPED_TRACE(route);
        run(QStringLiteral("delete from CZYK"));
        addOperator(1001, QStringLiteral("张三"), QStringLiteral("pw"), ownRights);
        addOperator(1002, QStringLiteral("李四"), QStringLiteral("pw"), QString());
        logInAs(1001, QStringLiteral("张三"));
        openWindow();
        act();
        {
            ScriptedMessages m;
            m.expectWarning(QStringLiteral("不能取消自己的“操作员设置”权限!"));
            w->BOk->click();
        }
        EXPECT_TRUE(editing());
        EXPECT_TRUE(w->QP.hasPendingUpdates() || w->QP.state() != DatasetState::Browse);
        EXPECT_EQ(stored(1001, QStringLiteral("F107_04")).toString(), ownRights);
        EXPECT_EQ(operators(), 2);
        w.reset();
    }
}

// An administrator adds an operator with two rights; that operator's menu then offers only those.
TEST_P(SetCZYTest, AnAddedOperatorSeesOnlyTheMenusGivenHere) {
    openWindow();
    w->BAdd->click();
    w->QP.fieldByName(QStringLiteral("F107_02")).setAsString(QStringLiteral("新人"));
    w->QP.fieldByName(kPasswordHashColumn).setAsString(HashPassword(QStringLiteral("xin")));
    click(QStringLiteral("客房查询"));
    click(QStringLiteral("口令设置"));
    {
        ScriptedMessages none;
        w->BOk->click();
    }
    ASSERT_TRUE(shell::ApplyRights(*dm, 1001, main->MM));
    for (const auto &[item, enabled] :
         {std::pair{"MenuItem9", true}, std::pair{"N51", true}, std::pair{"N40", false},
          std::pair{"N56", true}, std::pair{"N58", true}, std::pair{"N57", false}, std::pair{"N59", false},
          std::pair{"MenuItem16", false}})
        EXPECT_EQ(main->menuItem(QString::fromLatin1(item))->isEnabled(), enabled) << item;
}

TEST_P(SetCZYTest, MinimisingAndRestoringKeepsTheEntry) {
    addOperator(1001, QStringLiteral("张三"), QStringLiteral("pw"), QString());
    QMdiArea area;
    auto *czy = new TFczy;
    QMdiSubWindow *sub = area.addSubWindow(czy);
    ASSERT_TRUE(showAndActivate(&area));
    sub->showMaximized();
    czy->BEdit->click();
    czy->DBT->clickNode(czy->DBT->node(QStringLiteral("报表")));
    sub->showMinimized();
    sub->showNormal();
    sub->showMaximized();
    EXPECT_EQ(czy->DBT->rightsString(),
              QStringLiteral("报表;预定现金日报表;入住现金日报表;客房收入日报表;预定现金期间报表;"
                             "入住现金期间报表;客房收入期间报表;收款日报表;交班报表;更正往日收款;"));
    EXPECT_TRUE(czy->BOk->isEnabled());
    EXPECT_EQ(czy->QP.state(), DatasetState::Edit);
}

LUMVARD_ON_BOTH_ENGINES(SetCZYTest);

} // namespace
} // namespace lumvard::test

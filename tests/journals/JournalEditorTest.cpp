/*
 * Drives the TFeditrzls editor through its edit, confirm, cancel, delete and log buttons on the
 * fixture's four RZK rows. After each step it checks the stored values and the JLXGK change log.
 * SetUp opens the window and queries with no criterion ticked, so every test starts from a
 * four-row grid. The helpers find rows by key value rather than position, and log() turns JLXGK
 * into pipe-joined strings that are compared whole. Edits go through the grid model as the cell
 * editor would send them, and ScriptedMessages answers each expected error or confirmation in
 * place.
 */
#include "journals/JournalFixture.h"

#include "journals/Editrzls.h"
#include "journals/Edittfls.h"
#include "journals/Editydls.h"
#include "lists/ChangeLogViewer.h"
#include "platform/gui/DataGrid.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMetaProperty>
#include <QTest>

using namespace lumvard;
using journals::TFeditrzls;

namespace {

class JournalEditorTest : public test::JournalFixture {
protected:
    // Returns early when the base fixture skipped or failed, so w is never built on a database
    // that did not open. An ASSERT failing here aborts the test before its body runs, and the
    // count of 4 is all of the fixture's RZK rows.
    void SetUp() override {
        test::JournalFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        w = std::make_unique<TFeditrzls>();
        ASSERT_TRUE(test::showAndActivate(w.get()));
        button(w.get(), "BQuery")->click();
        ASSERT_EQ(w->DBG->gridRowCount(), 4);
    }
    // The window is destroyed before the base fixture tears down the database it was reading from.
    void TearDown() override {
        w.reset();
        test::JournalFixture::TearDown();
    }

    // Types a value into a cell, as the in-place editor hands it to the grid.
    bool setCell(const QString &key, const char *field, const QVariant &value) {
        // Rows are matched by key value, not position. The result is setData's own, so a refused
        // cell shows up as false. A key absent from the grid records a failure and returns false.
        QAbstractItemModel *m = w->DBG->model();
        const int col = w->DBG->columnOfField(QString::fromLatin1(field));
        for (int r = 0; r < w->DBG->gridRowCount(); ++r)
            if (w->DBG->keyValue(r).toString() == key)
                return m->setData(m->index(r, col), value, Qt::EditRole);
        ADD_FAILURE() << "row not listed: " << key.toStdString();
        return false;
    }
    void select(const QStringList &keys) {
        // Clears the selection first so only the given keys end up selected; keys the grid does
        // not list are skipped. Each hit selects a whole row through its column 0 index and the
        // Rows flag.
        QItemSelectionModel *s = w->DBG->selectionModel();
        s->clearSelection();
        for (int r = 0; r < w->DBG->gridRowCount(); ++r)
            if (keys.contains(w->DBG->keyValue(r).toString()))
                s->select(w->DBG->model()->index(r, 0),
                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Reads the guest column F104_09 of one key from the database, so it shows what was written,
    // not what the grid holds.
    QString guest(const char *key) {
        return scalarOf(QStringLiteral("select F104_09 from RZK where F104_01=:k"),
                        {{"k", QString::fromLatin1(key)}})
            .toString();
    }
    double depositOf(const char *key) {
        return scalarOf(QStringLiteral("select F104_07 from RZK where F104_01=:k"),
                        {{"k", QString::fromLatin1(key)}})
            .toDouble();
    }
    // The change log as "oper|table|key|kind|column|old|new", in number order.
    QStringList log() {
        QStringList list;
        // Orders by F108_01 so the entries come in number order. The seven columns F108_03 to
        // F108_09 map in turn to oper, table, key, kind, column, old and new.
        QSqlQuery q =
            db.run(QStringLiteral("select F108_03, F108_04, F108_05, F108_06, F108_07, F108_08, F108_09 "
                                  "from JLXGK order by F108_01"));
        while (q.next()) {
            QStringList cells;
            for (int c = 0; c < 7; ++c)
                cells << q.value(c).toString();
            list << cells.join(u'|');
        }
        return list;
    }
    // True only while both BOk and BCan are enabled; the tests take this as the sign that an edit
    // session is open.
    bool pairEnabled() { return button(w.get(), "BOk")->isEnabled() && button(w.get(), "BCan")->isEnabled(); }

    // Created in SetUp and reset in TearDown. Tests that need a window with no query yet build
    // their own instead.
    std::unique_ptr<TFeditrzls> w;
};

// Two rows are edited in one session: 00000001's deposit goes from 100 to 150.25, and 00000003's
// guest becomes a name with a quote. Both are written only on BOk, and each changed cell gets its
// own log entry.
TEST_P(JournalEditorTest, EditsOfTwoRowsAreConfirmedTogetherAndLogged) {
    button(w.get(), "BEdit")->click();
    EXPECT_TRUE(pairEnabled());
    EXPECT_TRUE(w->DBG->isEditable());
    EXPECT_TRUE(setCell(QStringLiteral("00000001"), "F104_07", 150.25));
    EXPECT_TRUE(setCell(QStringLiteral("00000003"), "F104_09", QStringLiteral("赵'六")));
    EXPECT_EQ(guest("00000003"), QStringLiteral("王五")); // nothing is written before "确认"
    button(w.get(), "BOk")->click();
    // After a successful confirm BOk goes off and the grid turns read-only again.
    EXPECT_FALSE(button(w.get(), "BOk")->isEnabled());
    EXPECT_FALSE(w->DBG->isEditable());
    EXPECT_DOUBLE_EQ(depositOf("00000001"), 150.25);
    EXPECT_EQ(guest("00000003"), QStringLiteral("赵'六"));
    EXPECT_EQ(log(), (QStringList{"1001|RZK|00000001|修改|F104_07|100|150.25",
                                  "1001|RZK|00000003|修改|F104_09|王五|赵'六"}));
    // The room of a corrected check-in is left as it was.
    EXPECT_EQ(text(QStringLiteral("select F103_04 from FJK where F103_01='0101'")), QStringLiteral("入住房"));
}

// The fixture marks 00000001 '是' in F104_16 and 00000002 '否', so the deposit correction is refused
// for the first and accepted for the second. The ledger rows take the deposits 100 and 200 read
// back from RZK, and :n fills both F111_01 and F111_10.
TEST_P(JournalEditorTest, AStaysDepositTheLedgerHoldsIsCorrectedThereTooWhileTheStayIsOpen) {
    // Both stays' deposits were taken with the ledger; 00000001 has been settled since.
    for (const char *stay : {"00000001", "00000002"})
        run(QStringLiteral(
                "insert into SKLSK (F111_01, F111_02, F111_03, F111_04, F111_05, F111_06, F111_07, "
                "F111_08, F111_09, F111_10) values (:n, '2024-05-01 00:00:00', '1001', '押金', '微信', "
                ":d, '0101', '', '入住', :n)"),
            {{"n", QString::fromLatin1(stay)}, {"d", depositOf(stay)}});
    button(w.get(), "BEdit")->click();
    EXPECT_TRUE(setCell(QStringLiteral("00000001"), "F104_07", 150.25));
    {
        test::ScriptedMessages m;
        m.expectErrorBox(QStringLiteral("入住单00000001已结帐或已关闭,押金已结清,不能修改!"));
        button(w.get(), "BOk")->click();
    }
    EXPECT_TRUE(pairEnabled()); // unsent, to be dropped or put right
    EXPECT_DOUBLE_EQ(depositOf("00000001"), 100);
    // The refusal adds nothing to SKLSK: the two inserted rows are still its only rows.
    EXPECT_EQ(text(QStringLiteral("select count(*) from SKLSK")), QStringLiteral("2"));
    // Cancel drops the refused edit before a fresh edit session starts.
    button(w.get(), "BCan")->click();
    button(w.get(), "BEdit")->click();
    EXPECT_TRUE(setCell(QStringLiteral("00000002"), "F104_07", 80.0));
    button(w.get(), "BOk")->click();
    EXPECT_FALSE(pairEnabled());
    // The ledger sum for 00000002 must follow the new deposit: it started at 200 and must now read
    // 80, so any rows added bring it down by 120.
    EXPECT_EQ(text(QStringLiteral("select sum(F111_06) from SKLSK where F111_10='00000002'")),
              QStringLiteral("80"));
    // The correction row keeps the payment method '微信' of the deposit it corrects.
    EXPECT_EQ(text(QStringLiteral("select F111_05 from SKLSK where F111_04='更正'")), QStringLiteral("微信"));
}

// The cancelled rename must leave the stored guest as O'Brien and show it again in the dataset's
// display text. Nothing may be logged.
TEST_P(JournalEditorTest, CancelDropsTheEditsAndTheGridShowsTheStoredValues) {
    button(w.get(), "BEdit")->click();
    EXPECT_TRUE(setCell(QStringLiteral("00000002"), "F104_09", QStringLiteral("改名")));
    button(w.get(), "BCan")->click();
    EXPECT_FALSE(pairEnabled());
    EXPECT_FALSE(w->DBG->isEditable());
    EXPECT_EQ(guest("00000002"), QStringLiteral("O'Brien"));
    const int row = w->query().fieldIndex(QStringLiteral("F104_09"));
    QStringList shown;
    for (int r = 0; r < w->query().recordCount(); ++r)
        shown << w->query().displayText(r, row);
    EXPECT_TRUE(shown.contains(QStringLiteral("O'Brien")));
    EXPECT_FALSE(shown.contains(QStringLiteral("改名")));
    EXPECT_TRUE(log().isEmpty());
}

// What the database refuses is shown; the edits stay unsent until corrected or dropped.
struct RefusedCase {
    const char *name;
    const char *key;
    const char *field;
    QVariant value;
};

// failNextCommits(1) makes only the first commit fail. The pending update must survive that
// failure, so the second BOk writes 150.25 and logs it exactly once.
TEST_P(JournalEditorTest, AConfirmWhoseCommitFailedIsWrittenAndLoggedOnceByTheNextConfirm) {
    button(w.get(), "BEdit")->click();
    EXPECT_TRUE(setCell(QStringLiteral("00000001"), "F104_07", 150.25));
    dm->DBConn.failNextCommits(1);
    {
        test::ScriptedMessages m;
        m.expectErrorBox(QStringLiteral("提交事务失败"));
        button(w.get(), "BOk")->click();
    }
    EXPECT_TRUE(pairEnabled());
    // The edit is still queued in the dataset after the failed commit, and that queued edit is
    // what the next confirm sends.
    EXPECT_TRUE(w->query().hasPendingUpdates());
    EXPECT_DOUBLE_EQ(depositOf("00000001"), 100);
    // Nothing is logged for the failed attempt, so the entry checked below is the only one.
    EXPECT_TRUE(log().isEmpty());
    button(w.get(), "BOk")->click();
    EXPECT_FALSE(pairEnabled());
    EXPECT_DOUBLE_EQ(depositOf("00000001"), 150.25);
    EXPECT_EQ(log(), QStringList{"1001|RZK|00000001|修改|F104_07|100|150.25"});
}

TEST_P(JournalEditorTest, ARefusedChangeIsShownAndStaysUnsent) {
    // Each case pairs a valid rename of 00000003 with one refused change. The whole batch is
    // refused, so even the rename is not written, both edits stay pending until BCan, and the log
    // stays empty. The room case moves 00000002 into 0102, where 00000003 is already open with
    // '否'.
    const RefusedCase cases[] = {
        {"a key taken by another row", "00000001", "F104_01", QStringLiteral("00000002")},
        {"a second open check-in for one room", "00000002", "F104_02", QStringLiteral("0102")},
        {"a text longer than its column", "00000001", "F104_02", QStringLiteral("010101")},
    };
    for (const RefusedCase &c : cases) {
        SCOPED_TRACE(c.name);
        button(w.get(), "BEdit")->click();
        EXPECT_TRUE(setCell(QStringLiteral("00000003"), "F104_09", QStringLiteral("先改")));
        EXPECT_TRUE(setCell(QString::fromLatin1(c.key), c.field, c.value));
        {
            test::ScriptedMessages m;
            m.expectErrorBox(QString());
            button(w.get(), "BOk")->click();
        }
        EXPECT_TRUE(pairEnabled());
        EXPECT_TRUE(w->query().hasPendingUpdates());
        EXPECT_EQ(guest("00000003"), QStringLiteral("王五"));
        EXPECT_TRUE(log().isEmpty());
        // BCan clears the queued updates, so the next case starts from a dataset with nothing
        // pending.
        button(w.get(), "BCan")->click();
        EXPECT_FALSE(w->query().hasPendingUpdates());
    }
}

// The first attempt is answered No and must leave all four rows. The second is answered Yes and
// removes the three selected rows, leaving only 00000003 in both the table and the grid.
TEST_P(JournalEditorTest, DeletingThreeSelectedRowsAfterYes) {
    select({"00000001", "00000002", "00000005"});
    {
        test::ScriptedMessages m;
        m.expectConfirm(QStringLiteral("删除所选数据吗?"), false);
        button(w.get(), "TeThemeButton2")->click();
    }
    EXPECT_EQ(count(QStringLiteral("select count(*) from RZK")), 4);
    // The selection is made afresh, so the second attempt does not depend on what the first left
    // selected.
    select({"00000001", "00000002", "00000005"});
    {
        test::ScriptedMessages m;
        m.expectConfirm(QStringLiteral("删除所选数据吗?"), true);
        button(w.get(), "TeThemeButton2")->click();
    }
    EXPECT_EQ(text(QStringLiteral("select F104_01 from RZK")), QStringLiteral("00000003"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from RZK")), 1);
    EXPECT_EQ(w->DBG->gridRowCount(), 1);
    // The open check-in of 0101 is gone; the room stays occupied, as nothing else follows.
    EXPECT_EQ(text(QStringLiteral("select F103_04 from FJK where F103_01='0101'")), QStringLiteral("入住房"));
    const QStringList records = log();
    // There is one 删除 entry per deleted row. Each entry is checked on its own because the order of
    // entries is not relied on, which is also why the keys are sorted before comparing.
    ASSERT_EQ(records.size(), 3);
    QStringList keys;
    for (const QString &r : records) {
        EXPECT_TRUE(r.startsWith(QStringLiteral("1001|RZK|"))) << r.toStdString();
        EXPECT_EQ(r.section(u'|', 3, 3), QStringLiteral("删除"));
        // Section 5 is the old value. For a deletion it must name the row's own key taken from
        // section 2, e.g. 'F104_01=00000002' for key 00000002.
        EXPECT_TRUE(r.section(u'|', 5, 5).contains(QStringLiteral("F104_01=") + r.section(u'|', 2, 2)));
        keys << r.section(u'|', 2, 2);
    }
    keys.sort();
    EXPECT_EQ(keys, (QStringList{"00000001", "00000002", "00000005"}));
    // The old value holds more than the key: F104_15 appears too, checked on the first entry only.
    EXPECT_TRUE(records[0].contains(QStringLiteral("F104_15=")));
}

// An edit needs a queried dataset, so BEdit on a fresh window raises an error and leaves BOk off.
// After a query for key 99999999, which matches none of the fixture's keys, BEdit turns the pair
// on over an empty, read-only grid. Confirming that logs nothing.
TEST_P(JournalEditorTest, EditBeforeAnyQueryIsAnErrorAndChangesNothing) {
    TFeditrzls fresh;
    {
        test::ScriptedMessages m;
        m.expectErrorBox(QString());
        button(&fresh, "BEdit")->click();
    }
    EXPECT_FALSE(button(&fresh, "BOk")->isEnabled());
    // An empty result: the pair comes on with nothing to edit.
    child<QCheckBox>(&fresh, "CKLS")->setChecked(true);
    child<QLineEdit>(&fresh, "ELS")->setText(QStringLiteral("99999999"));
    button(&fresh, "BQuery")->click();
    button(&fresh, "BEdit")->click();
    EXPECT_TRUE(button(&fresh, "BOk")->isEnabled());
    EXPECT_FALSE(fresh.DBG->isEditable());
    button(&fresh, "BOk")->click();
    EXPECT_TRUE(log().isEmpty());
}

// The other two editors write their own journals and record them under their names.
TEST_P(JournalEditorTest, TheOtherEditorsLogTheirJournals) {
    struct Case {
        std::function<lists::JournalEditor *()> make;
        const char *table;
        const char *field;
        QVariant value;
        const char *expected;
    };
    // Each expected line pairs the fixture's value for 00000002 with the new one. KRYDK's F106_08
    // holds the second deposit, 200, and KRXFK's F105_07 holds that deposit plus 0.1, 200.1.
    const Case cases[] = {
        {[] { return new journals::TFEditydls; }, "KRYDK", "F106_08", 55.5,
         "1001|KRYDK|00000002|修改|F106_08|200|55.5"},
        {[] { return new journals::TFEdittfls; }, "KRXFK", "F105_07", 9.9,
         "1001|KRXFK|00000002|修改|F105_07|200.1|9.9"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.table);
        // JLXGK is emptied before each case so log() shows only that case's entry.
        run(QStringLiteral("delete from JLXGK"));
        // The factory returns a new window, which this unique_ptr owns.
        std::unique_ptr<lists::JournalEditor> e(c.make());
        button(e.get(), "BQuery")->click();
        button(e.get(), "BEdit")->click();
        QAbstractItemModel *m = e->DBG->model();
        int row = -1;
        for (int r = 0; r < e->DBG->gridRowCount(); ++r)
            if (e->DBG->keyValue(r).toString() == QLatin1String("00000002")) row = r;
        ASSERT_GE(row, 0);
        EXPECT_TRUE(m->setData(m->index(row, e->DBG->columnOfField(QString::fromLatin1(c.field))), c.value));
        button(e.get(), "BOk")->click();
        EXPECT_EQ(log(), QStringList{QString::fromUtf8(c.expected)});
    }
}

// One RZK correction is confirmed, then a KRYDK entry numbered 99 is inserted by hand. The viewer
// opened by BLog must list only the RZK entry, under key 1, with its column and new value.
TEST_P(JournalEditorTest, TheLogViewerListsTheCorrectionsOfTheJournal) {
    button(w.get(), "BEdit")->click();
    EXPECT_TRUE(setCell(QStringLiteral("00000002"), "F104_09", QStringLiteral("新")));
    button(w.get(), "BOk")->click();
    run(QStringLiteral("insert into JLXGK (F108_01, F108_02, F108_03, F108_04, F108_05, F108_06) values "
                       "(99, '2024-05-19 08:00:00', '1000', 'KRYDK', '00000001', '删除')"));
    button(w.get(), "BLog")->click();
    // Searches the top-level widgets for the viewer that BLog opened. The lambda yields nullptr
    // when none is a TFViewxgls, so the ASSERT below fails instead of the test dereferencing null.
    auto *viewer = QApplication::topLevelWidgets().isEmpty() ? nullptr : [] {
        for (QWidget *t : QApplication::topLevelWidgets())
            if (auto *v = qobject_cast<lists::TFViewxgls *>(t)) return v;
        return static_cast<lists::TFViewxgls *>(nullptr);
    }();
    ASSERT_TRUE(viewer);
    EXPECT_EQ(keysListed(*viewer), QStringList{"1"});
    EXPECT_EQ(viewer->query().fieldByName(QStringLiteral("F108_07")).asString(), QStringLiteral("F104_09"));
    EXPECT_EQ(viewer->query().fieldByName(QStringLiteral("F108_09")).asString(), QStringLiteral("新"));
    // The viewer is a top-level window, deleted here so it does not outlive the test.
    delete viewer;
}

// The in-place editor holds a number exactly as stored: opened and closed with Return it changes
// nothing (not written, not logged); a value of three decimals typed in is kept whole.
TEST_P(JournalEditorTest, TheCellEditorKeepsNumbersExactlyAndAnUntouchedCellIsNoChange) {
    struct Case {
        const char *name;
        const char *field;
        double stored;
        const char *typed; // nullptr: Return on the untouched editor
        const char *shown; // the editor's text when opened
        double expected;
    };
    // The four untouched cases store a value, open the editor and press Return. The last case
    // types 0.925 over 0.875 and expects exactly that to be written and logged with old text
    // 0.875. The 199.99 × 0.9 case stores the product of C++ arithmetic and expects the editor to
    // show 179.991.
    const Case cases[] = {
        {"a rate of three decimals", "F104_05", 0.875, nullptr, "0.875", 0.875},
        {"an actual price of four decimals", "F104_06", 84.5775, nullptr, "84.5775", 84.5775},
        {"a total of four decimals", "F104_08", 184.7025, nullptr, "184.7025", 184.7025},
        {"a price computed by the engine's arithmetic", "F104_06", 199.99 * 0.9, nullptr, "179.991",
         199.99 * 0.9},
        {"three decimals typed in", "F104_05", 0.875, "0.925", "0.875", 0.925},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString field = QString::fromLatin1(c.field);
        run(QStringLiteral("delete from JLXGK"));
        // Each case clears the log and stores its value on 00000001 first. The before value is
        // read back from the database, so the untouched cases compare against what the engine
        // actually holds.
        run(QStringLiteral("update RZK set %1=:v where F104_01='00000001'").arg(field), {{"v", c.stored}});
        const QString sql = QStringLiteral("select %1 from RZK where F104_01='00000001'").arg(field);
        const double before = scalarOf(sql).toDouble();
        // Querying again reloads the grid with the value just stored.
        button(w.get(), "BQuery")->click();
        button(w.get(), "BEdit")->click();
        int row = -1;
        for (int r = 0; r < w->DBG->gridRowCount(); ++r)
            if (w->DBG->keyValue(r).toString() == QLatin1String("00000001")) row = r;
        ASSERT_GE(row, 0);
        const QModelIndex cell = w->DBG->model()->index(row, w->DBG->columnOfField(field));
        w->DBG->setCurrentIndex(cell);
        w->DBG->edit(cell);
        // Whatever editor the grid gives, as the operator sees and types into it.
        QWidget *editor = w->DBG->indexWidget(cell);
        ASSERT_TRUE(editor);
        // Reads the editor's user property, so the check works whatever widget the grid chose.
        // 0.875 must show as '0.875', not rounded.
        EXPECT_EQ(editor->metaObject()->userProperty().read(editor).toString(), QString::fromLatin1(c.shown));
        if (c.typed) {
            // Ctrl+A selects the editor's text, so the typed value replaces it instead of being
            // appended.
            QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(editor, QString::fromLatin1(c.typed));
        }
        QTest::keyClick(editor, Qt::Key_Return);
        // The view commits and closes the editor on its next turn of the event loop.
        for (int i = 0; i < 50 && w->DBG->indexWidget(cell); ++i)
            QCoreApplication::processEvents();
        // A failure here means the editor was still open after 50 turns, so nothing was committed.
        EXPECT_FALSE(w->DBG->indexWidget(cell));
        button(w.get(), "BOk")->click();
        const double after = scalarOf(sql).toDouble();
        if (c.typed) {
            EXPECT_DOUBLE_EQ(after, c.expected);
            EXPECT_EQ(log(), QStringList{QStringLiteral("1001|RZK|00000001|修改|%1|%2|%3")
                                             .arg(field, QString::fromLatin1(c.shown),
                                                  QString::fromLatin1(c.typed))});
        } else {
            EXPECT_EQ(after, before); // bit for bit
            EXPECT_TRUE(log().isEmpty()) << log().join(u'\n').toStdString();
        }
    }
}

} // namespace

// Instantiates the parameterised suite once for each database engine.
LUMVARD_ON_BOTH_ENGINES(JournalEditorTest);

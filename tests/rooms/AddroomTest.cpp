/*
 * Drives the room-setup window through its widgets and checks both what it shows and what lands in
 * the LCK, LBK and FJK tables. Each test opens a fresh TFaddroom through the fixture's open(),
 * acts by setting text and clicking buttons, and wraps each expected message box in a
 * ScriptedMessages block around the click that raises it. The floor and category pages are tested
 * against empty tables. AddroomRoomTest first adds one floor, one category and room 0101, and
 * covers the room page's path of insert, checks, confirmation and commit. The window member is
 * destroyed before the base fixture tears down.
 */
#include "rooms/Addroom.h"

#include "RoomsFixture.h"
#include "platform/gui/DataGrid.h"
#include "support/MdiHost.h"
#include "support/ScriptedMessages.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <functional>

using namespace lumvard;
using namespace lumvard::test;
using lumvard::platform::DatasetState;
using lumvard::rooms::TFaddroom;

namespace {

// Returns the texts in row order, so comparing with a QStringList checks the order as well as the
// members.
QStringList itemsOf(const QListWidget *list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Same as the list version, for the items a combo box offers; an edit text that is not one of the
// items is not included.
QStringList itemsOf(const QComboBox *combo) {
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}

class AddroomTest : public RoomsTest {
protected:
    // The window is destroyed before the base fixture's own teardown runs, while the state that
    // teardown handles still exists.
    void TearDown() override {
        w.reset();
        RoomsTest::TearDown();
    }
    // Assigning a new window destroys any window left by an earlier call, so a loop can open one
    // window per case.
    TFaddroom &open() {
        w = std::make_unique<TFaddroom>();
        w->show();
        return *w;
    }
    // Requires exactly one item with that exact text. ASSERT_EQ in a void helper only returns from
    // the helper, so the calling test keeps running after the failure is recorded.
    void selectItem(QListWidget *list, const QString &text) {
        const auto found = list->findItems(text, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        list->setCurrentItem(found.first());
    }
    // Fills a new room that passes every check.
    void fillRoom(const QString &no, const QString &price) {
        // The price is left to the caller, so the same entry can be tried with a valid price, a
        // non-numeric one, or a room number that already exists.
        w->DB10301->setText(no);
        choose(w->DB10302, QStringLiteral("标准间"));
        choose(w->DB10303, QStringLiteral("一楼"));
        choose(w->DB10304, QStringLiteral("空房间"));
        w->DB10305->setText(price);
    }
    // Null until open() or a test assigns it; held here so TearDown controls when it is destroyed.
    std::unique_ptr<TFaddroom> w;
};

// Worked cases: no floors gives 001; codes 001 to 009 give 010; 001 and 099 give 100. The last
// case shows that the new code follows the highest existing code, not the number of rows.
TEST_P(AddroomTest, FloorCodesAreNumberedToThreeDigits) {
    struct Case {
        QStringList existing;
        QString expected;
    };
    const Case cases[] = {
        {{}, QStringLiteral("001")},
        {{"001", "002", "003", "004", "005", "006", "007", "008", "009"}, QStringLiteral("010")},
        {{"001", "099"}, QStringLiteral("100")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        // Each case starts with an empty floor table and a new window, so no list or code carries
        // over from the previous case.
        exec(QStringLiteral("delete from LCK"));
        for (const QString &code : c.existing)
            addFloor(code, QStringLiteral("F") + code);
        open();
        w->PageControl->setCurrentIndex(2);
        w->LCEdit->setText(QStringLiteral("新楼层"));
        w->LCSave->click();
        EXPECT_EQ(scalar(QStringLiteral("select F101_01 from LCK where F101_02='新楼层'")).toString(),
                  c.expected);
        EXPECT_EQ(itemsOf(w->LCList).last(), QStringLiteral("新楼层"));
        EXPECT_EQ(w->LCEdit->text(), QStringLiteral("新楼层")); // the edit keeps its text
        w.reset();
    }
}

// With 999 taken, the three-digit code has no next value. The save is refused with a warning, and
// neither the table nor the list gains an entry.
TEST_P(AddroomTest, CategoryCodePastNineHundredNinetyNineIsRefused) {
    addCategory(QStringLiteral("999"), QStringLiteral("套房"));
    open();
    w->LBEdit->setText(QStringLiteral("总统套房"));
    {
        ScriptedMessages m;
        m.expect({MessageRequest::Channel::Dialog, KindWarning, -1, -1, QStringLiteral("编号已用完"), true});
        w->LBSave->click();
    }
    EXPECT_EQ(count(QStringLiteral("LBK")), 1);
    EXPECT_EQ(itemsOf(w->LBList), QStringList{QStringLiteral("套房")});
}

// Floors and categories share the same rules but not the same box kinds. An empty name gives an
// information box on both pages. A duplicate floor gives a warning, and a duplicate category gives
// an information box. Duplicates are caught regardless of letter case, as LOBBY and suite show.
TEST_P(AddroomTest, EmptyAndDuplicateNamesAreRefused) {
    addFloor(QStringLiteral("001"), QStringLiteral("Lobby"));
    addCategory(QStringLiteral("001"), QStringLiteral("Suite"));
    struct Case {
        bool floor;
        QString typed;
        bool warning; // else an information box
        QString message;
        QString left; // what the edit holds afterwards
    };
    const Case cases[] = {
        {true, QString(), false, QStringLiteral("楼层名不能为空，请重新录入!"), QString()},
        {true, QStringLiteral("LOBBY"), true, QStringLiteral("该楼层已存在，请重新录入!"), QString()},
        {false, QString(), false, QStringLiteral("类别名不能为空，请重新录入!"), QString()},
        {false, QStringLiteral("suite"), false, QStringLiteral("该类别已存在，请重新录入!"), QString()},
    };
    open();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        // One loop drives both pages by picking the matching edit and save button for each case.
        QLineEdit *edit = c.floor ? w->LCEdit : w->LBEdit;
        edit->setText(c.typed);
        {
            ScriptedMessages m;
            if (c.warning)
                m.expectWarning(c.message);
            else
                m.expectInfo(c.message);
            (c.floor ? w->LCSave : w->LBSave)->click();
        }
        // Every refusal clears the edit, including when it held a duplicate name.
        EXPECT_EQ(edit->text(), c.left);
    }
    // None of the refused names reached either table or either list.
    EXPECT_EQ(count(QStringLiteral("LCK")), 1);
    EXPECT_EQ(count(QStringLiteral("LBK")), 1);
    EXPECT_EQ(itemsOf(w->LCList), QStringList{QStringLiteral("Lobby")});
    EXPECT_EQ(itemsOf(w->LBList), QStringList{QStringLiteral("Suite")});
}

TEST_P(AddroomTest, RefusedFloorIsNotListedAndTheNextOneIsWritten) {
    open();
    // Nine Chinese characters take 18 bytes: the 8-byte column refuses them.
    w->LCEdit->setText(QStringLiteral("一二三四五六七八九"));
    {
        ScriptedMessages m;
        m.expectErrorBox(QStringLiteral("F101_02"));
        w->LCSave->click();
    }
    // The refused row leaves nothing behind: no list item, no LCK row, and no pending update or
    // record in Q101.
    EXPECT_TRUE(itemsOf(w->LCList).isEmpty());
    EXPECT_EQ(count(QStringLiteral("LCK")), 0);
    EXPECT_FALSE(w->Q101.hasPendingUpdates());
    EXPECT_EQ(w->Q101.recordCount(), 0);

    // Because the failed attempt used up nothing, the next floor still gets the first code, 001.
    w->LCEdit->setText(QStringLiteral("一楼"));
    w->LCSave->click();
    EXPECT_EQ(itemsOf(w->LCList), QStringList{QStringLiteral("一楼")});
    EXPECT_EQ(scalar(QStringLiteral("select F101_01 from LCK where F101_02='一楼'")).toString(),
              QStringLiteral("001"));
}

// Deleting a floor leaves the rooms that name it untouched. The room page's floor combo is
// refreshed only when that page is shown again.
TEST_P(AddroomTest, DeletedFloorLeavesRoomsAndLeavesTheDropDown) {
    addFloor(QStringLiteral("001"), QStringLiteral("一楼"));
    addFloor(QStringLiteral("002"), QStringLiteral("二楼"));
    addRoom(QStringLiteral("0201"), QStringLiteral("标准间"), QStringLiteral("二楼"),
            QStringLiteral("空房间"), 120);
    open();
    EXPECT_EQ(itemsOf(w->DB10303), (QStringList{QStringLiteral("一楼"), QStringLiteral("二楼")}));
    w->PageControl->setCurrentIndex(2);

    // Nothing selected: nothing happens, no question.
    w->LCList->clearSelection();
    // With no current row, the delete button does nothing and asks nothing, so no ScriptedMessages
    // block surrounds this click.
    w->LCList->setCurrentRow(-1);
    w->LCDel->click();
    EXPECT_EQ(count(QStringLiteral("LCK")), 2);

    selectItem(w->LCList, QStringLiteral("二楼"));
    {
        ScriptedMessages m;
        m.expectConfirm(QStringLiteral("确定删除该楼层吗?"), false);
        w->LCDel->click();
    }
    // Answering no to the question keeps both floors.
    EXPECT_EQ(count(QStringLiteral("LCK")), 2);

    {
        ScriptedMessages m;
        m.expectConfirm(QStringLiteral("确定删除该楼层吗?"), true);
        w->LCDel->click();
    }
    EXPECT_EQ(count(QStringLiteral("LCK")), 1);
    EXPECT_EQ(itemsOf(w->LCList), QStringList{QStringLiteral("一楼")});
    // The room on the deleted floor still holds that floor's name, so the deletion does not
    // cascade to FJK.
    EXPECT_EQ(scalar(QStringLiteral("select F103_03 from FJK where F103_01='0201'")).toString(),
              QStringLiteral("二楼"));
    EXPECT_EQ(itemsOf(w->DB10303).size(), 2); // not before the room page shows again
    w->PageControl->setCurrentIndex(0);
    EXPECT_EQ(itemsOf(w->DB10303), QStringList{QStringLiteral("一楼")});
    // The room under the cursor names a floor no longer offered: the list shows nothing.
    EXPECT_EQ(w->DB10301->text(), QStringLiteral("0201"));
    EXPECT_EQ(w->DB10303->currentText(), QString());
}

// A category saved on its page appears in the room page's combo once that page is shown again. The
// new category gets code 002, after the existing 001.
TEST_P(AddroomTest, CategoryAddedOnItsPageIsOfferedOnTheRoomPage) {
    addCategory(QStringLiteral("001"), QStringLiteral("标准间"));
    open();
    EXPECT_EQ(itemsOf(w->DB10302), QStringList{QStringLiteral("标准间")});
    w->PageControl->setCurrentIndex(1);
    w->LBEdit->setText(QStringLiteral("豪华套房"));
    w->LBSave->click();
    EXPECT_EQ(scalar(QStringLiteral("select F102_01 from LBK where F102_02='豪华套房'")).toString(),
              QStringLiteral("002"));
    w->PageControl->setCurrentIndex(0);
    EXPECT_EQ(itemsOf(w->DB10302), (QStringList{QStringLiteral("标准间"), QStringLiteral("豪华套房")}));

    // Deleting a category after the question, the same way as a floor.
    w->PageControl->setCurrentIndex(1);
    selectItem(w->LBList, QStringLiteral("标准间"));
    {
        ScriptedMessages m;
        m.expectConfirm(QStringLiteral("确定删除该类别吗?"), true);
        w->LBDel->click();
    }
    EXPECT_EQ(count(QStringLiteral("LBK")), 1);
    EXPECT_EQ(itemsOf(w->LBList), QStringList{QStringLiteral("豪华套房")});
}

// Adds floor 001, category 001 and room 0101, with status 入住房 and price 168, for the room-page
// tests to browse or collide with.
class AddroomRoomTest : public AddroomTest {
protected:
    void SetUp() override {
        AddroomTest::SetUp();
        // Stops if the base setup skipped the test or failed fatally, so no rows are inserted
        // without the state they depend on.
        if (IsSkipped() || HasFatalFailure()) return;
        addFloor(QStringLiteral("001"), QStringLiteral("一楼"));
        addCategory(QStringLiteral("001"), QStringLiteral("标准间"));
        addRoom(QStringLiteral("0101"), QStringLiteral("标准间"), QStringLiteral("一楼"),
                QStringLiteral("入住房"), 168);
    }
};

// In browse mode only the add button is enabled. The status combo offers five fixed words, in this
// order.
TEST_P(AddroomRoomTest, BrowsingShowsTheRoomUnderTheCursorWithFieldsDisabled) {
    open();
    EXPECT_EQ(w->DB10301->text(), QStringLiteral("0101"));
    EXPECT_EQ(w->DB10302->currentText(), QStringLiteral("标准间"));
    EXPECT_EQ(w->DB10304->currentText(), QStringLiteral("入住房"));
    EXPECT_EQ(w->DB10305->text(), QStringLiteral("168"));
    for (QWidget *c : std::initializer_list<QWidget *>{w->DB10301, w->DB10302, w->DB10303, w->DB10304,
                                                       w->DB10305, w->BOk, w->BCan})
        EXPECT_FALSE(c->isEnabled()) << c->objectName().toStdString();
    EXPECT_TRUE(w->BAdd->isEnabled());
    EXPECT_EQ(itemsOf(w->DB10304),
              (QStringList{QStringLiteral("空房间"), QStringLiteral("入住房"), QStringLiteral("预定房"),
                           QStringLiteral("打扫中"), QStringLiteral("修理中")}));
}

// The checks run in a fixed order and stop at the first failure. Each step fills one more field,
// so the next check's warning appears and focus lands on the field at fault, while the row stays
// in Insert and OK stays enabled. Empty, 0 and 0.00 all count as zero, an 18-digit number is over
// the limit, and -5 passes.
TEST_P(AddroomRoomTest, TheFiveChecksComeInOrderAndANegativePricePasses) {
    open();
    // Focus is checked below, and that requires the window to be active.
    ASSERT_TRUE(showAndActivate(w.get()));
    w->BAdd->click();
    ASSERT_EQ(w->Q103.state(), DatasetState::Insert);
    EXPECT_TRUE(w->DB10301->isEnabled());
    EXPECT_TRUE(w->BOk->isEnabled());
    // The grid is disabled while a row is being entered.
    EXPECT_FALSE(w->FJGrid->isEnabled());
    // The new row starts empty: no column default ("0000", price 0) stands in for a forgotten field.
    for (QLineEdit *e : {w->DB10301, w->DB10305})
        EXPECT_TRUE(e->text().isEmpty()) << e->objectName().toStdString();
    for (QComboBox *c : {w->DB10302, w->DB10303, w->DB10304})
        EXPECT_TRUE(c->currentText().isEmpty()) << c->objectName().toStdString();

    struct Step {
        std::function<void()> fill; // applied before pressing "保存"
        const char *message;
        QWidget *focus;
    };
    // The fills are cumulative: each lambda adds to what the earlier ones entered.
    const Step steps[] = {
        {[] {}, "房间号不能为空!", w->DB10301}, // nothing typed yet
        {[&] { w->DB10301->setText(QStringLiteral("0102")); }, "房间类别不能为空!", w->DB10302},
        {[&] { choose(w->DB10302, QStringLiteral("标准间")); }, "楼层不能为空!", w->DB10303},
        {[&] { choose(w->DB10303, QStringLiteral("一楼")); }, "房间状态不能为空!", w->DB10304},
        {[&] { choose(w->DB10304, QStringLiteral("空房间")); }, "单价不能为零!", w->DB10305},
        {[&] { w->DB10305->setText(QStringLiteral("0")); }, "单价不能为零!", w->DB10305},
        {[&] { w->DB10305->setText(QStringLiteral("0.00")); }, "单价不能为零!", w->DB10305},
        {[&] { w->DB10305->setText(QStringLiteral("110101199001011234")); }, "单价不能超过9,999,999.99元!",
         w->DB10305},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.message);
        s.fill();
        {
            ScriptedMessages m;
            m.expectWarning(QString::fromUtf8(s.message));
            w->BOk->click();
        }
        EXPECT_EQ(QApplication::focusWidget(), s.focus);
        EXPECT_EQ(w->Q103.state(), DatasetState::Insert);
        EXPECT_TRUE(w->BOk->isEnabled());
    }
    // None of the refused saves wrote a row; only 0101 is in the table.
    EXPECT_EQ(count(QStringLiteral("FJK")), 1);

    w->DB10305->setText(QStringLiteral("-5"));
    {
        ScriptedMessages m;
        m.expectConfirm(QStringLiteral("确定保存此房间信息吗?"), true);
        w->BOk->click();
    }
    EXPECT_EQ(count(QStringLiteral("FJK")), 2);
    // The three combo choices are stored as their texts, read back here joined in one value.
    EXPECT_EQ(scalar(QStringLiteral("select F103_02 || '/' || F103_03 || '/' || F103_04 from FJK "
                                    "where F103_01='0102'"))
                  .toString(),
              QStringLiteral("标准间/一楼/空房间"));
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select F103_05 from FJK where F103_01='0102'")).toDouble(), -5);
    // Once the row is written, the page returns to browse mode: fields and OK disabled, grid
    // enabled, nothing pending.
    EXPECT_EQ(w->Q103.state(), DatasetState::Browse);
    EXPECT_FALSE(w->roomPending());
    EXPECT_FALSE(w->DB10301->isEnabled());
    EXPECT_FALSE(w->BOk->isEnabled());
    EXPECT_TRUE(w->FJGrid->isEnabled());
}

// A price that does not parse produces an error box quoting the text. Unlike the checks above, it
// leaves the entry open with the row pending, and a corrected price then saves.
TEST_P(AddroomRoomTest, PriceThatIsNoNumberShowsTheErrorBoxAndTheEntryStaysOpen) {
    open();
    w->BAdd->click();
    fillRoom(QStringLiteral("0102"), QStringLiteral("abc"));
    {
        ScriptedMessages m;
        m.expectErrorBox(QStringLiteral("'abc'"));
        w->BOk->click();
    }
    EXPECT_EQ(w->Q103.state(), DatasetState::Insert);
    EXPECT_TRUE(w->roomPending());
    EXPECT_TRUE(w->DB10305->isEnabled());
    EXPECT_EQ(count(QStringLiteral("FJK")), 1);

    w->DB10305->setText(QStringLiteral("188.5"));
    {
        ScriptedMessages m;
        m.expectConfirm(QStringLiteral("确定保存此房间信息吗?"), true);
        w->BOk->click();
    }
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select F103_05 from FJK where F103_01='0102'")).toDouble(),
                     188.5);
}

// Answering no drops the insert: the dataset is back to its one row, in Browse mode, showing 0101
// again.
TEST_P(AddroomRoomTest, NoToTheSaveQuestionDropsTheRow) {
    open();
    w->BAdd->click();
    fillRoom(QStringLiteral("0102"), QStringLiteral("200"));
    {
        ScriptedMessages m;
        m.expectConfirm(QStringLiteral("确定保存此房间信息吗?"), false);
        w->BOk->click();
    }
    EXPECT_EQ(count(QStringLiteral("FJK")), 1);
    EXPECT_EQ(w->Q103.recordCount(), 1);
    EXPECT_FALSE(w->Q103.hasPendingUpdates());
    EXPECT_EQ(w->Q103.state(), DatasetState::Browse);
    EXPECT_FALSE(w->DB10301->isEnabled());
    EXPECT_FALSE(w->BOk->isEnabled());
    EXPECT_EQ(w->DB10301->text(), QStringLiteral("0101"));
}

// Number 0101 passes every check and the question, then fails on write. The existing row keeps its
// price of 168, and the new row stays pending for correction. Corrected to 0103, it writes one
// row. After a second refusal, 取消 drops the pending row.
TEST_P(AddroomRoomTest, ExistingRoomNumberIsRefusedByTheDatabaseAndCanBeCorrectedOrCancelled) {
    open();
    w->BAdd->click();
    fillRoom(QStringLiteral("0101"), QStringLiteral("200"));
    {
        ScriptedMessages m;
        m.expectConfirm(QStringLiteral("确定保存此房间信息吗?"), true);
        m.expectErrorBox(QString());
        w->BOk->click();
    }
    EXPECT_EQ(count(QStringLiteral("FJK")), 1);
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select F103_05 from FJK where F103_01='0101'")).toDouble(), 168);
    EXPECT_TRUE(w->roomPending());
    EXPECT_TRUE(w->BOk->isEnabled());
    EXPECT_TRUE(w->DB10301->isEnabled());

    // Corrected and saved again: the one new row is written.
    w->DB10301->setText(QStringLiteral("0103"));
    {
        ScriptedMessages m;
        m.expectConfirm(QStringLiteral("确定保存此房间信息吗?"), true);
        w->BOk->click();
    }
    EXPECT_EQ(count(QStringLiteral("FJK")), 2);
    EXPECT_EQ(scalar(QStringLiteral("select F103_04 from FJK where F103_01='0103'")).toString(),
              QStringLiteral("空房间"));

    // Refused again, then dropped with "取消".
    w->BAdd->click();
    fillRoom(QStringLiteral("0101"), QStringLiteral("300"));
    {
        ScriptedMessages m;
        m.expectConfirm(QStringLiteral("确定保存此房间信息吗?"), true);
        m.expectErrorBox(QString());
        w->BOk->click();
    }
    w->BCan->click();
    EXPECT_FALSE(w->Q103.hasPendingUpdates());
    EXPECT_EQ(w->Q103.recordCount(), 2);
    EXPECT_FALSE(w->roomPending());
    EXPECT_FALSE(w->DB10301->isEnabled());
    EXPECT_EQ(count(QStringLiteral("FJK")), 2);
}

// On each of the room, floor and category pages, one failed commit leaves the table's count
// unchanged, and the next press of the same button writes the row. Only the room save asks the
// confirmation question first.
TEST_P(AddroomRoomTest, ASaveWhoseCommitFailedIsWrittenByTheNextPress) {
    open();
    struct Case {
        const char *name;
        QString table;
        std::function<void()> enter;
        QPushButton *button;
        bool asks; // the room's save asks first
    };
    const Case cases[] = {
        {"room", QStringLiteral("FJK"),
         [&] {
             w->BAdd->click();
             fillRoom(QStringLiteral("0102"), QStringLiteral("200"));
         },
         w->BOk, true},
        {"floor", QStringLiteral("LCK"), [&] { w->LCEdit->setText(QStringLiteral("二楼")); }, w->LCSave,
         false},
        {"category", QStringLiteral("LBK"), [&] { w->LBEdit->setText(QStringLiteral("套房")); }, w->LBSave,
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int before = count(c.table);
        c.enter();
        // Only the next commit fails, so the second press below commits normally.
        dm->DBConn.failNextCommits(1);
        {
            ScriptedMessages m;
            if (c.asks) m.expectConfirm(QStringLiteral("确定保存此房间信息吗?"), true);
            m.expectErrorBox(QStringLiteral("提交事务失败"));
            c.button->click();
        }
        EXPECT_EQ(count(c.table), before);
        {
            ScriptedMessages m;
            if (c.asks) m.expectConfirm(QStringLiteral("确定保存此房间信息吗?"), true);
            c.button->click();
        }
        EXPECT_EQ(count(c.table), before + 1);
    }
    // The floor and category saved on the second presses are each listed once, after the fixture's
    // own entries.
    EXPECT_EQ(itemsOf(w->LCList), (QStringList{"一楼", "二楼"}));
    EXPECT_EQ(itemsOf(w->LBList), (QStringList{"标准间", "套房"}));
    EXPECT_FALSE(w->roomPending());
}

// Return and Enter alternate through i % 2, so both keys are shown moving focus to the next field.
// On the price field, Return stays put.
TEST_P(AddroomRoomTest, EnterMovesThroughTheFieldsUpToThePrice) {
    open();
    ASSERT_TRUE(showAndActivate(w.get()));
    w->BAdd->click();
    ASSERT_EQ(QApplication::focusWidget(), w->DB10301);
    const QList<QWidget *> chain{w->DB10301, w->DB10302, w->DB10303, w->DB10304, w->DB10305};
    for (int i = 0; i + 1 < chain.size(); ++i) {
        QTest::keyClick(chain[i], i % 2 ? Qt::Key_Enter : Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), chain[i + 1]) << i;
    }
    QTest::keyClick(w->DB10305, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), w->DB10305);
    // Cancels so the window is not left in Insert mode for teardown.
    w->BCan->click();
}

// 取消 drops the typed row without writing, and the window shows 0101 again.
TEST_P(AddroomRoomTest, CancelDropsTheNewRow) {
    open();
    w->BAdd->click();
    w->DB10301->setText(QStringLiteral("0109"));
    w->BCan->click();
    EXPECT_EQ(w->Q103.recordCount(), 1);
    EXPECT_FALSE(w->Q103.hasPendingUpdates());
    EXPECT_FALSE(w->roomPending());
    EXPECT_EQ(w->DB10301->text(), QStringLiteral("0101"));
    EXPECT_EQ(count(QStringLiteral("FJK")), 1);
}

// Here the window lives in an MdiHost instead of being shown on its own. The entry in progress
// must survive host.cycle and then save normally.
TEST_P(AddroomRoomTest, MovingTheWindowInTheFrameKeepsTheNewRoomPending) {
    MdiHost host;
    w = std::make_unique<TFaddroom>();
    ASSERT_NE(host.adopt(w.get()), nullptr);
    w->BAdd->click();
    fillRoom(QStringLiteral("0102"), QStringLiteral("200"));
    host.cycle(w.get());
    EXPECT_TRUE(w->roomPending());
    EXPECT_EQ(w->DB10301->text(), QStringLiteral("0102"));
    {
        ScriptedMessages m;
        m.expectConfirm(QStringLiteral("确定保存此房间信息吗?"), true);
        w->BOk->click();
    }
    EXPECT_EQ(count(QStringLiteral("FJK")), 2);
    EXPECT_FALSE(w->Q103.hasPendingUpdates());
}

// Each of the three exit buttons must close both the window and its sub-window. Both carry
// WA_DeleteOnClose, and sending the posted DeferredDelete events runs the deletions immediately.
// Afterwards the QPointer reads null and the area has no sub-window left.
TEST_P(AddroomTest, EachExitButtonClosesAndFreesTheWindowInTheFrame) {
    for (const char *name : {"FJExit", "LBExit", "LCExit"}) {
        SCOPED_TRACE(name);
        QMdiArea area;
        // QPointer becomes null when the window is deleted; that is what the test checks, instead
        // of holding a raw pointer.
        QPointer<TFaddroom> room = new TFaddroom;
        room->setAttribute(Qt::WA_DeleteOnClose);
        QMdiSubWindow *sub = area.addSubWindow(room);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->show();
        room->findChild<QPushButton *>(QString::fromLatin1(name))->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(room.isNull());
        EXPECT_TRUE(area.subWindowList().isEmpty());
    }
}

// TEST_P cases run only once their fixture is instantiated, and both fixtures are instantiated
// here.
LUMVARD_ON_BOTH_ENGINES(AddroomTest);
LUMVARD_ON_BOTH_ENGINES(AddroomRoomTest);

} // namespace

// The room maintenance windows and, through them, the grid services: deletion (Delroom), editing,
// table export and import (Editroom), grouping, colours, print and spreadsheet export (Queryroom).
#include "rooms/Delroom.h"
#include "rooms/Editroom.h"
#include "rooms/Queryroom.h"

#include "RoomsFixture.h"
#include "data/AppContext.h"
#include "data/calendar/RoomNights.h"
#include "foundation/Clock.h"
#include "platform/gui/BandedReport.h"
#include "platform/gui/DataGrid.h"
#include "platform/gui/GridServices.h"
#include "support/MdiHost.h"
#include "support/ScriptedMessages.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>

using namespace lumvard;
using namespace lumvard::test;
using lumvard::platform::DatasetState;

namespace {

// Fixture with five rooms on two floors and in two categories, each room in a different status. It
// points the application context's export directories into a temporary directory and restores the
// context afterwards.
class RoomMaintenanceTest : public RoomsTest {
protected:
    // This member is built before SetUp, so every test here runs with today fixed at 2024-03-06
    // 10:00.
    ScopedClock clock{QDateTime(QDate(2024, 3, 6), QTime(10, 0))};

    void SetUp() override {
        RoomsTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(CreateTables(*dm, engine(), {QStringLiteral("KRYDK")}));
        addFloor(QStringLiteral("1"), QStringLiteral("一楼"));
        addFloor(QStringLiteral("2"), QStringLiteral("二楼"));
        addCategory(QStringLiteral("1"), QStringLiteral("标准间"));
        addCategory(QStringLiteral("2"), QStringLiteral("套房"));
        addRoom(QStringLiteral("0101"), QStringLiteral("标准间"), QStringLiteral("一楼"),
                QStringLiteral("空房间"), 19.99);
        addRoom(QStringLiteral("0102"), QStringLiteral("标准间"), QStringLiteral("一楼"),
                QStringLiteral("入住房"), 19.99);
        addRoom(QStringLiteral("0103"), QStringLiteral("标准间"), QStringLiteral("一楼"),
                QStringLiteral("修理中"), 19.99);
        addRoom(QStringLiteral("0201"), QStringLiteral("套房"), QStringLiteral("二楼"),
                QStringLiteral("打扫中"), 0.1);
        addRoom(QStringLiteral("0202"), QStringLiteral("套房"), QStringLiteral("二楼"),
                QStringLiteral("预定房"), 0.2);
        // The directory must exist before ExcelDir and TransDir are derived from its path. The
        // tests expect the files under "/Excel/" and "/Trans/".
        ASSERT_TRUE(dir.isValid());
        AppContext().OrgName = QStringLiteral("测试宾馆");
        AppContext().ExcelDir = dir.path() + QStringLiteral("/Excel/");
        AppContext().TransDir = dir.path() + QStringLiteral("/Trans");
    }
    void TearDown() override {
        // AppContext() is shared by every test, so the organisation name and directories set in
        // SetUp are undone here.
        resetAppContext();
        RoomsTest::TearDown();
    }
    // Adds a check-in with number 00000009 for guest 王五, with F104_16 set to '否'. A later case
    // sets F104_16 to '是' so that this check-in no longer blocks a deletion.
    void openCheckIn(const QString &room) {
        exec(QStringLiteral(
                 "insert into RZK (F104_01, F104_02, F104_09, F104_15, F104_16) values ('00000009', '%1', "
                 "'王五', '2024-03-06 08:00:00', '否')")
                 .arg(room));
    }
    // Adds reservation 00000007 for guest 赵六. A later case sets F106_13 to '是' so that it no
    // longer blocks.
    void openReservation(const QString &room) {
        exec(QStringLiteral("insert into KRYDK (F106_01, F106_03, F106_04, F106_11) values ('00000007', "
                            "'%1', '赵六', '2024-03-06 08:00:00')")
                 .arg(room));
    }
    // Reads the room numbers straight from FJK, sorted. Rows still pending in a window's dataset
    // therefore do not appear here.
    QStringList rooms() {
        QStringList out;
        platform::Query q(&dm->DBConn);
        q.setSql(QStringLiteral("select F103_01 from FJK order by F103_01"));
        q.open();
        for (; !q.eof(); q.next())
            out << q.fieldByName(QStringLiteral("F103_01")).asString();
        return out;
    }
    QString roomField(const QString &room, const QString &field) {
        platform::Query q(&dm->DBConn);
        q.setSql(QStringLiteral("select * from FJK where F103_01=:r"));
        q.bindValue(QStringLiteral("r"), room);
        q.open();
        // Returns an empty string when the room is not in the table. Otherwise it returns the
        // named field as text.
        return q.isEmpty() ? QString() : q.fieldByName(field).asString();
    }
    // Clears the selection, then selects every whole grid row whose F103_01 is in keys. Keys not
    // found in the grid are ignored.
    static void selectRooms(platform::DataGrid *grid, const QStringList &keys) {
        grid->selectionModel()->clear();
        for (int r = 0; r < grid->gridRowCount(); ++r)
            if (keys.contains(grid->cellText(r, QStringLiteral("F103_01"))))
                grid->selectionModel()->select(grid->model()->index(r, 0),
                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    QTemporaryDir dir;
};

// ---- Delroom ----

TEST_P(RoomMaintenanceTest, DeletesTheSelectedRoomsUnlessOneIsInUse) {
    struct Case {
        const char *name;
        std::function<void()> arrange;
        bool yes;
        QString warning;
        QStringList left;
    };
    // The cases share one database and run in order. Each arrange step removes the previous case's
    // blocker before adding its own: the check-in on 0102 is closed before the reservation on
    // 0103, and the reservation is closed before the last case.
    const QList<Case> cases{
        {"declined", [] {}, false, {}, {"0101", "0102", "0103", "0201", "0202"}},
        {"open check-in",
         [&] { openCheckIn(QStringLiteral("0102")); },
         true,
         QStringLiteral("房间0102在03-06已有客人入住(00000009 王五),不能删除!"),
         {"0101", "0102", "0103", "0201", "0202"}},
        {"open reservation",
         [&] {
             // Closes the check-in from the previous case, so only the reservation on 0103 stands
             // in the way.
             exec(QStringLiteral("update RZK set F104_16='是'"));
             openReservation(QStringLiteral("0103"));
         },
         true,
         QStringLiteral("房间0103在03-06已被预定(00000007 赵六),不能删除!"),
         {"0101", "0102", "0103", "0201", "0202"}},
        {"three rooms, one question",
         [&] { exec(QStringLiteral("update KRYDK set F106_13='是'")); },
         true,
         {},
         {"0201", "0202"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        // A fresh window per case reloads the rows from the table, including rows a refused
        // deletion left in place.
        rooms::TFdelroom w;
        ASSERT_TRUE(showAndActivate(&w));
        // Multi-select is needed for the three rows to be selected at once.
        EXPECT_TRUE(w.DBG->isMultiSelect());
        selectRooms(w.DBG, {"0101", "0102", "0103"});
        {
            ScriptedMessages m;
            m.expectConfirm(QStringLiteral("删除所选数据吗?"), c.yes);
            if (!c.warning.isEmpty()) m.expectWarning(c.warning);
            w.LCDel->click();
        }
        EXPECT_EQ(rooms(), c.left);
        // With "open check-in", 0102 alone blocks the whole deletion, so 0101 and 0103 stay as
        // well.
        EXPECT_EQ(w.Q103.recordCount(), c.left.size()); // a refused deletion puts the rows back
        EXPECT_FALSE(w.Q103.hasPendingUpdates());
    }
}

TEST_P(RoomMaintenanceTest, ADeletionWhoseCommitFailedPutsTheRoomsBackUnsent) {
    rooms::TFdelroom w;
    ASSERT_TRUE(showAndActivate(&w));
    const QStringList all{"0101", "0102", "0103", "0201", "0202"};
    selectRooms(w.DBG, {"0101", "0103"});
    // Only the next commit fails. The confirmation is answered yes, and the deletion then ends in
    // the error box.
    dm->DBConn.failNextCommits(1);
    {
        ScriptedMessages m;
        m.expectConfirm(QStringLiteral("删除所选数据吗?"), true);
        m.expectErrorBox(QStringLiteral("提交事务失败"));
        w.LCDel->click();
    }
    EXPECT_EQ(rooms(), all);
    EXPECT_EQ(w.Q103.recordCount(), all.size()); // back in the grid
    EXPECT_FALSE(w.Q103.hasPendingUpdates());
    // Meanwhile 0101 is taken: the next deletion (of 0103 alone) must not carry it along unchecked.
    openCheckIn(QStringLiteral("0101"));
    // If the failed deletion had left 0101 pending, this deletion of 0103 alone would send 0101
    // along with it, past the in-use check. The expected list keeps 0101.
    selectRooms(w.DBG, {"0103"});
    {
        ScriptedMessages m;
        m.expectConfirm(QStringLiteral("删除所选数据吗?"), true);
        w.LCDel->click();
    }
    EXPECT_EQ(rooms(), (QStringList{"0101", "0102", "0201", "0202"}));
}

// ---- Editroom ----

class EditroomTest : public RoomMaintenanceTest {
protected:
    void SetUp() override {
        RoomMaintenanceTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The window is created after the rows exist so that it loads them. TearDown destroys it
        // before the base fixture resets the context.
        w = std::make_unique<rooms::TFeditroom>();
        ASSERT_TRUE(showAndActivate(w.get()));
    }
    void TearDown() override {
        w.reset();
        RoomMaintenanceTest::TearDown();
    }
    // Moves Q103's current record; the edit fields show that record.
    void pick(const QString &room) { ASSERT_TRUE(w->Q103.locate(QStringLiteral("F103_01"), room)); }
    // Focus is set before the text so that a later leave() counts as leaving this field.
    void type(QLineEdit *edit, const QString &text) {
        edit->setFocus();
        edit->setText(text);
    }
    void leave(QWidget *from) {
        from->setFocus();
        w->DB10304->setFocus();
        // Lets the queued focus handling, and with it the field's leave check, run before the
        // caller continues.
        QApplication::processEvents();
    }
    std::unique_ptr<rooms::TFeditroom> w;
};

TEST_P(EditroomTest, FieldChecksOnLeavingAndAtTheWrite) {
    // Before TeThemeButton1 is clicked, the number field and BOk are disabled. The combo holds the
    // fixture's two entries.
    EXPECT_FALSE(w->DB10301->isEnabled());
    EXPECT_FALSE(w->BOk->isEnabled());
    EXPECT_EQ(w->BOk->text(), QStringLiteral("保存"));
    EXPECT_EQ(w->DB10303->count(), 2); // floors and categories listed once on the first show
    pick(QStringLiteral("0101"));
    w->TeThemeButton1->click();
    EXPECT_TRUE(w->DB10301->isEnabled());
    EXPECT_EQ(w->Q103.state(), DatasetState::Edit);
    struct Case {
        QLineEdit *field;
        QString text;
        QString warning;
    };
    // Each case is refused twice: once on leaving the field, with focus kept there, and once at
    // BOk. The table keeps 19.99 throughout. After each case a valid value is typed back so the
    // next case starts from a clean row.
    for (const Case &c : {Case{w->DB10301, QString(), QStringLiteral("房间号不能为空!")},
                          Case{w->DB10305, QStringLiteral("0"), QStringLiteral("单价不能为零!")},
                          Case{w->DB10305, QStringLiteral("abc"), QStringLiteral("单价必须是数字!")},
                          Case{w->DB10305, QStringLiteral("110101199001011234"),
                               QStringLiteral("单价不能超过9,999,999.99元!")}}) {
        SCOPED_TRACE(c.warning.toStdString());
        type(c.field, c.text);
        {
            ScriptedMessages m;
            m.expectWarning(c.warning);
            leave(c.field);
        }
        // Lets the focus that the check returned take effect before focusWidget() is read.
        QApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), c.field);
        // Also at the write: "保存" refuses what the field still holds.
        type(c.field, c.text);
        {
            ScriptedMessages m;
            m.expectWarning(c.warning);
            w->BOk->click();
        }
        EXPECT_EQ(roomField(QStringLiteral("0101"), QStringLiteral("F103_05")), QStringLiteral("19.99"));
        type(c.field, c.field == w->DB10301 ? QStringLiteral("0101") : QStringLiteral("19.99"));
    }
    // "取消" after "修改" restores the row as it was.
    type(w->DB10305, QStringLiteral("88"));
    leave(w->DB10305);
    // BCan drops the typed 88 and ends editing. A new TeThemeButton1 click is therefore needed
    // before the next change.
    w->BCan->click();
    EXPECT_EQ(w->DB10305->text(), QStringLiteral("19.99"));
    EXPECT_FALSE(w->Q103.hasPendingUpdates());
    // A change saved.
    w->TeThemeButton1->click();
    type(w->DB10305, QStringLiteral("25.5"));
    leave(w->DB10305);
    w->BOk->click();
    EXPECT_EQ(roomField(QStringLiteral("0101"), QStringLiteral("F103_05")), QStringLiteral("25.5"));
    // BOk is disabled again once the change has been saved.
    EXPECT_FALSE(w->BOk->isEnabled());
}

TEST_P(EditroomTest, ARoomInUseKeepsItsNumberWhateverTheOrderOfClicks) {
    openCheckIn(QStringLiteral("0102"));
    const QStringList before = rooms();
    const QString refusal = QStringLiteral("房间0102在03-06已有客人入住(00000009 王五),不能修改房间号!");
    // After the first refusal the renumbered row waits in the dataset: "保存" pressed again, or
    // "修改" and "保存", must be refused as well.
    struct Case {
        const char *name;
        bool editAgain;
    };
    // Each case types 0999 into the number of the occupied room 0102 and presses BOk twice. In the
    // second case, TeThemeButton1 is clicked again before the second press. Both presses must show
    // the refusal, and BCan then clears the waiting row.
    for (const Case &c : {Case{"保存 again", false}, Case{"修改, then 保存", true}}) {
        SCOPED_TRACE(c.name);
        pick(QStringLiteral("0102"));
        w->TeThemeButton1->click();
        type(w->DB10301, QStringLiteral("0999"));
        leave(w->DB10301);
        for (int press = 0; press < 2; ++press) {
            if (press == 1 && c.editAgain) w->TeThemeButton1->click();
            ScriptedMessages m;
            m.expectWarning(refusal);
            w->BOk->click();
        }
        EXPECT_EQ(rooms(), before);
        w->BCan->click();
        EXPECT_FALSE(w->Q103.hasPendingUpdates());
    }
    // A room not in use is renumbered.
    pick(QStringLiteral("0103"));
    w->TeThemeButton1->click();
    type(w->DB10301, QStringLiteral("0999"));
    leave(w->DB10301);
    w->BOk->click();
    // 0103 is free, so its renumbering to 0999 is written. Sorted, 0999 comes last.
    EXPECT_EQ(rooms(), (QStringList{"0101", "0102", "0201", "0202", "0999"}));
}

// Edited out of "修理中", the room opens its closed nights from today on with the save, when the operator
// says so (yes by default).
TEST_P(EditroomTest, ARoomEditedOutOfRepairReopensItsClosedNights) {
    // Closes 0103 for the nights of 2024-03-06 and 2024-03-07. The prompt gives this span as
    // 03-06至03-08, and answering yes removes both rows from FJRQK.
    for (int d = 0; d < 2; ++d)
        exec(QStringLiteral(
                 "insert into FJRQK (F110_01, F110_02, F110_03, F110_04) values ('0103', '%1', '维修', "
                 "'0103')")
                 .arg(NightText(QDate(2024, 3, 6).addDays(d))));
    pick(QStringLiteral("0103"));
    w->TeThemeButton1->click();
    choose(w->DB10304, QStringLiteral("空房间"));
    leave(w->DB10304);
    {
        ScriptedMessages m;
        m.expectConfirmYesByDefault(QStringLiteral("房间0103从03-06至03-08关闭维修,要一并取消维修吗?"), true);
        w->BOk->click();
    }
    EXPECT_EQ(roomField(QStringLiteral("0103"), QStringLiteral("F103_04")), QStringLiteral("空房间"));
    EXPECT_EQ(count(QStringLiteral("FJRQK")), 0);
}

TEST_P(EditroomTest, ASaveWhoseCommitFailedIsWrittenByTheNextSave) {
    pick(QStringLiteral("0101"));
    w->TeThemeButton1->click();
    type(w->DB10305, QStringLiteral("25.5"));
    leave(w->DB10305);
    // The first save fails at commit. Its price stays pending in Q103 with BOk enabled, and the
    // second click writes it.
    dm->DBConn.failNextCommits(1);
    {
        ScriptedMessages m;
        m.expectErrorBox(QStringLiteral("提交事务失败"));
        w->BOk->click();
    }
    EXPECT_EQ(roomField(QStringLiteral("0101"), QStringLiteral("F103_05")), QStringLiteral("19.99"));
    EXPECT_TRUE(w->Q103.hasPendingUpdates());
    EXPECT_TRUE(w->BOk->isEnabled());
    w->BOk->click();
    EXPECT_EQ(roomField(QStringLiteral("0101"), QStringLiteral("F103_05")), QStringLiteral("25.5"));
    EXPECT_FALSE(w->Q103.hasPendingUpdates());
}

TEST_P(EditroomTest, ExportAndImportMergeByRoomNumber) {
    const QString file = dir.path() + QStringLiteral("/房间信息表_测试宾馆.XA1");
    {
        platform::ScopedFileDialogs dialogs;
        dialogs.answer(file);
        ScriptedMessages m;
        m.expectInfo(QStringLiteral("成功完成导出..."));
        w->BExport->click();
        ASSERT_EQ(dialogs.requests().size(), 1);
        EXPECT_TRUE(dialogs.requests()[0].save);
        // The save dialog proposes TransDir, then the table name joined by "_" to OrgName, with
        // XA1 as the default suffix.
        EXPECT_EQ(dialogs.requests()[0].path, dir.path() + QStringLiteral("/Trans/房间信息表_测试宾馆"));
        EXPECT_EQ(dialogs.requests()[0].defaultSuffix, QStringLiteral("XA1"));
    }
    ASSERT_TRUE(QFile::exists(file));
    // The table changes: one price, one room gone; the file brings them back on import.
    exec(QStringLiteral("update FJK set F103_05=77 where F103_01='0101'"));
    exec(QStringLiteral("delete from FJK where F103_01='0202'"));
    // Reopening reloads Q103 from the changed table: four rooms, and 0101 at 77.
    w->Q103.close();
    w->Q103.open();
    struct Case {
        const char *name;
        QString path;
        QString warning;
        QString info;
    };
    const QString foreign = dir.path() + QStringLiteral("/操作员信息表_x.XA1");
    // The copy has valid content but another table's name. The warning shows that the name alone
    // gets the file refused.
    QFile::copy(file, foreign);
    // This file has the right name but content that cannot be read. Its import must leave Q103 at
    // four rows with nothing pending.
    const QString corrupt = dir.path() + QStringLiteral("/房间信息表_坏.XA1");
    {
        QFile f(corrupt);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArrayLiteral("not a table file"));
    }
    {
        SCOPED_TRACE("another table's file");
        platform::ScopedFileDialogs dialogs;
        dialogs.answer(foreign);
        ScriptedMessages m;
        m.expectWarning(QStringLiteral("请选择正确的文件...\r\n应该是“房间信息表”文件"));
        w->BImport->click();
        EXPECT_TRUE(dialogs.requests()[0].title.startsWith(QStringLiteral("打开")));
    }
    {
        SCOPED_TRACE("corrupt file: nothing changes");
        platform::ScopedFileDialogs dialogs;
        dialogs.answer(corrupt);
        ScriptedMessages m;
        m.expectErrorBox(QString());
        w->BImport->click();
        EXPECT_FALSE(w->Q103.hasPendingUpdates());
        EXPECT_EQ(w->Q103.recordCount(), 4);
    }
    {
        SCOPED_TRACE("merged");
        platform::ScopedFileDialogs dialogs;
        dialogs.answer(file);
        ScriptedMessages m;
        m.expectInfo(QStringLiteral("成功完成导入..."));
        w->BImport->click();
    }
    // The merge restores 0202 and 0101's price in the dataset only, giving 5 records, while the
    // table still has 4 rooms until BOk.
    EXPECT_TRUE(w->BOk->isEnabled());
    EXPECT_EQ(w->Q103.recordCount(), 5);
    EXPECT_EQ(rooms().size(), 4); // kept in the dataset until "保存"
    w->BOk->click();
    EXPECT_EQ(rooms(), (QStringList{"0101", "0102", "0103", "0201", "0202"}));
    EXPECT_EQ(roomField(QStringLiteral("0101"), QStringLiteral("F103_05")), QStringLiteral("19.99"));
    EXPECT_EQ(roomField(QStringLiteral("0202"), QStringLiteral("F103_04")), QStringLiteral("预定房"));
    // Cancelled dialogs do nothing.
    platform::ScopedFileDialogs dialogs;
    w->BExport->click();
    w->BImport->click();
    EXPECT_EQ(dialogs.requests().size(), 2);
}

// ---- Queryroom ----

TEST_P(RoomMaintenanceTest, QueryGroupsColoursPrintsAndExports) {
    rooms::TFqueryroom w;
    ASSERT_TRUE(showAndActivate(&w));
    platform::DataGrid *g = w.DBG;
    QStringList groups;
    for (int r = 0; r < g->gridRowCount(); ++r)
        if (g->isGroupRow(r) && g->groupLevel(r) == 0) groups << g->groupRowText(r);
    // Level-0 group rows are categories with their room counts. 标准间 comes before 套房 by pinyin
    // (biao, tao).
    EXPECT_EQ(groups, (QStringList{"类别: 标准间 (共3个房间)", "类别: 套房 (共2个房间)"})); // pinyin
    EXPECT_EQ(g->footerTextUnder(g->visibleColumns().first()), QStringLiteral("共5个房间"));
    // Category and status are grouped, so only room, floor and price remain as columns, as the
    // spreadsheet header below shows.
    EXPECT_EQ(g->visibleColumns().size(), 3); // category and status group
    EXPECT_EQ(g->groupPanelText(), QStringLiteral("类别 > 状态"));

    struct Colour {
        QString room;
        QColor colour; // invalid: the grid's own
    };
    // Price-column background by status: 空房间 green, 入住房 red, 修理中 none, 打扫中 yellow, 预定房 cyan.
    for (const Colour &c :
         {Colour{"0101", QColor(0, 255, 0)}, Colour{"0102", QColor(255, 0, 0)}, Colour{"0103", QColor()},
          Colour{"0201", QColor(255, 255, 0)}, Colour{"0202", QColor(0, 255, 255)}}) {
        // Grouping reorders the rows, so the record is found by its room number in Q103 and mapped
        // to its grid row.
        const int record = [&] {
            for (int r = 0; r < w.Q103.recordCount(); ++r)
                if (w.Q103.displayText(r, 0) == c.room) return r;
            return -1;
        }();
        const QVariant bg = g->model()->index(g->gridRowOfRecord(record), 2).data(Qt::BackgroundRole);
        EXPECT_EQ(bg.isValid() ? bg.value<QColor>() : QColor(), c.colour) << c.room.toStdString();
    }

    // Bgroup hides the group panel. Bfilter turns the filter on and, clicked again, off.
    w.Bgroup->click();
    EXPECT_FALSE(g->isGroupPanelVisible());
    w.Bfilter->click();
    EXPECT_TRUE(g->isFilterActive());
    w.Bfilter->click();

    {
        platform::ScopedPreviewCapture capture;
        w.Bprint->click();
        ASSERT_EQ(capture.count(), 1);
        const platform::LaidOutReport &r = capture.last();
        // The title is the organisation name and the report name, each followed by CRLF.
        EXPECT_EQ(r.title, QStringLiteral("测试宾馆\r\n房间明细表\r\n"));
        const QStringList texts = r.texts();
        for (const char *t : {"测试宾馆", "房间明细表", "房间号", "楼层", "单价", "类别: 套房 (共2个房间)",
                              "    状态: 修理中 (共1个房间)", "0103", "19.99", "共5个房间", "第1页 共1页"})
            EXPECT_TRUE(texts.contains(QString::fromUtf8(t))) << t << "\n" << texts.join(u'|').toStdString();
        // Statuses are printed only inside group headers such as "    状态: 修理中 (共1个房间)", so no text
        // is a bare 空房间.
        EXPECT_FALSE(texts.contains(QStringLiteral("空房间"))); // the grouped status column is not a column
    }
    {
        ScriptedMessages m;
        const QString path = dir.path() + QStringLiteral("/Excel/客房信息表.xls");
        // The spreadsheet goes to ExcelDir + 客房信息表.xls, and its full path is shown in the message.
        m.expectInfo(QStringLiteral("导出成功!\r\n") + path);
        w.BExcel->click();
        ASSERT_TRUE(QFile::exists(path));
        QProcess xlrd;
        xlrd.start(
            QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys, xlrd\nb = xlrd.open_workbook(sys.argv[1])\ns = b.sheet_by_index(0)\n"
                            "for r in range(s.nrows): print('|'.join(str(c.value) for c in s.row(r)))"),
             path});
        ASSERT_TRUE(xlrd.waitForFinished(20000));
        // Without xlrd the test is skipped here. This also skips the empty-grid checks below.
        if (xlrd.exitCode() != 0)
            GTEST_SKIP() << "xlrd not available: " << xlrd.readAllStandardError().toStdString();
        const QStringList lines = QString::fromUtf8(xlrd.readAllStandardOutput()).trimmed().split(u'\n');
        // The grouped columns too, one row per room.
        EXPECT_EQ(lines.value(0), QStringLiteral("类别|状态|房间号|楼层|单价"));
        // One header line plus five rooms. The grouped category and status come first in each row.
        EXPECT_EQ(lines.size(), 6); // every room, not only the selected one
        EXPECT_TRUE(lines.contains(QStringLiteral("套房|打扫中|0201|二楼|0.1")))
            << lines.join(u'\n').toStdString();
    }
    // An empty grid prints and exports nothing.
    exec(QStringLiteral("delete from FJK"));
    // After the table is emptied, Q103 is reopened so that the grid really is empty.
    w.Q103.close();
    w.Q103.open();
    platform::ScopedPreviewCapture capture;
    w.Bprint->click();
    w.BExcel->click();
    // No preview is captured, and no message box is scripted for the export.
    EXPECT_EQ(capture.count(), 0);
}

// A long room list opens at its top, wherever the first room of the table falls among the groups.
TEST_P(RoomMaintenanceTest, TheRoomQueryOpensAtTheTopOfItsList) {
    // Adds rooms 0301 to 0340; arg pads i to two digits, so 1 gives "0301".
    for (int i = 1; i <= 40; ++i)
        addRoom(QStringLiteral("03%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("标准间"),
                QStringLiteral("二楼"), QStringLiteral("打扫中"), 19.99);
    test::MdiHost host;
    auto w = std::make_unique<rooms::TFqueryroom>();
    // The window is shown at its MDI size, so the grid must scroll.
    ASSERT_NE(host.adopt(w.get()), nullptr);
    ASSERT_GT(w->DBG->verticalScrollBar()->maximum(), 0) << "a list longer than its window";
    EXPECT_EQ(w->DBG->verticalScrollBar()->value(), 0);
    const QModelIndex top = w->DBG->indexAt(QPoint(4, 4));
    EXPECT_EQ(top.row(), 0);
}

// Floors follow their code (十楼 after 三楼), categories and statuses pinyin; prices show their cents.
TEST_P(RoomMaintenanceTest, FloorsSortByTheirCodeTextsInPinyinAndPricesToTheCent) {
    addFloor(QStringLiteral("10"), QStringLiteral("十楼"));
    addFloor(QStringLiteral("3"), QStringLiteral("三楼"));
    addRoom(QStringLiteral("1001"), QStringLiteral("标准间"), QStringLiteral("十楼"),
            QStringLiteral("空房间"), 268.5);
    addRoom(QStringLiteral("0301"), QStringLiteral("套房"), QStringLiteral("三楼"), QStringLiteral("空房间"),
            268);
    rooms::TFqueryroom w;
    ASSERT_TRUE(showAndActivate(&w));
    platform::DataGrid *g = w.DBG;
    // Grouping is cleared so that cellText runs over one row per room.
    g->groupBy({});
    auto column = [g](const char *field) {
        QStringList out;
        for (int r = 0; r < g->gridRowCount(); ++r)
            out << g->cellText(r, QString::fromLatin1(field));
        return out;
    };
    g->setInitialSort(QStringLiteral("F103_03"));
    // As text, code "10" would sort before "2". 十楼 is last here because it follows 三楼 (code 3), so
    // the floors are ordered by their codes' numeric value.
    EXPECT_EQ(column("F103_03"), (QStringList{"一楼", "一楼", "一楼", "二楼", "二楼", "三楼", "十楼"}));
    g->setInitialSort(QStringLiteral("F103_02"));
    EXPECT_EQ(column("F103_02"),
              (QStringList{"标准间", "标准间", "标准间", "标准间", "套房", "套房", "套房"}));
    g->setInitialSort(QStringLiteral("F103_04"));
    EXPECT_EQ(column("F103_04").first(), QStringLiteral("打扫中")); // da, kong, ru, xiu, yu
    EXPECT_EQ(column("F103_04").last(), QStringLiteral("预定房"));
    g->setInitialSort(QStringLiteral("F103_01"));
    EXPECT_EQ(column("F103_05"),
              (QStringList{"19.99", "19.99", "19.99", "0.10", "0.20", "268.00", "268.50"}));
    g->groupBy({QStringLiteral("F103_03")});
    QStringList floors;
    for (int r = 0; r < g->gridRowCount(); ++r)
        if (g->isGroupRow(r)) floors << g->groupRowText(r).section(u' ', 1, 1);
    EXPECT_EQ(floors, (QStringList{"一楼", "二楼", "三楼", "十楼"}));
}

TEST_P(RoomMaintenanceTest, WindowsOpenOnceFromTheMdiFrameAndSurviveMinimising) {
    QMdiArea area;
    area.resize(900, 600);
    area.show();
    // addSubWindow gives the area ownership of the window, so the raw new is not deleted here.
    auto *w = new rooms::TFeditroom;
    QMdiSubWindow *sub = area.addSubWindow(w);
    sub->show();
    const int floors = w->DB10303->count();
    sub->showMinimized();
    sub->showNormal();
    sub->showMaximized();
    QApplication::processEvents();
    // Minimising, restoring and maximising must not refill the combo, so its count stays the same.
    EXPECT_EQ(w->DB10303->count(), floors);
    w->FJExit->click();
    // Runs the deferred deletions queued by the exit button before the sub-window list is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(area.subWindowList().isEmpty() || !area.subWindowList().first()->isVisible());
}

LUMVARD_ON_BOTH_ENGINES(RoomMaintenanceTest);
// EditroomTest is a fixture of its own and needs its own instantiation on both engines.
LUMVARD_ON_BOTH_ENGINES(EditroomTest);

} // namespace

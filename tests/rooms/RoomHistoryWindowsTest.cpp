// The room windows record what they change in the rooms' history with the change itself: a room added
// ("添加客房"), deleted ("删除旧客房") or renumbered ("编辑客房") on the day it happens; a refused write
// records nothing.
#include "rooms/Addroom.h"
#include "rooms/Delroom.h"
#include "rooms/Editroom.h"

#include "RoomsFixture.h"
#include "data/calendar/RoomNights.h"
#include "foundation/Clock.h"
#include "platform/gui/DataGrid.h"
#include "support/ScriptedMessages.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QToolButton>
#include <functional>

using namespace lumvard;
using namespace lumvard::test;

namespace {

// Fixture for the history checks. After the base setup it creates the tables, passing a list that
// names KRYDK, and adds the one floor and the one category that every room here uses.
class RoomHistoryWindowsTest : public RoomsTest {
protected:
    void SetUp() override {
        RoomsTest::SetUp();
        // An ASSERT in the base SetUp returns only from that function, so this check keeps the
        // table setup from running after a skip or a fatal failure.
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(CreateTables(*dm, engine(), {QStringLiteral("KRYDK")}));
        addFloor(QStringLiteral("001"), QStringLiteral("一楼"));
        addCategory(QStringLiteral("001"), QStringLiteral("标准间"));
    }
    // Rooms 0101 and 0102, in the house since before their history began.
    void house() {
        // house() runs again for each case in the same fixture, so the previous case's rooms and
        // history rows are cleared first.
        exec(QStringLiteral("delete from FJK"));
        exec(QStringLiteral("delete from FBDK"));
        for (const char *room : {"0101", "0102"})
            addRoom(QString::fromLatin1(room), QStringLiteral("标准间"), QStringLiteral("一楼"),
                    QStringLiteral("空房间"), 150);
        // Each room gets one history row with F118_02 set to 1 and no days. history() prints these
        // rows as "0101 1 - -" and "0102 1 - -".
        exec(QStringLiteral("insert into FBDK (F118_01, F118_02) values ('0101', 1), ('0102', 1)"));
    }
    // Returns one line per FBDK row, ordered by room and then F118_02, in the form "room F118_02
    // day day". The two days come from F118_03 and F118_04.
    QStringList history() {
        QStringList out;
        QSqlQuery q = dm->DBConn.run(QStringLiteral("select F118_01, F118_02, F118_03, F118_04 from FBDK "
                                                    "order by F118_01, F118_02"));
        // A null day prints as "-". Any other day prints as MM-dd, so a stored 2026-12-06 reads
        // "12-06".
        auto day = [](const QVariant &v) {
            return v.isNull() ? QStringLiteral("-") : DayFromStorage(v).toString(QStringLiteral("MM-dd"));
        };
        while (q.next())
            out << QStringLiteral("%1 %2 %3 %4")
                       .arg(q.value(0).toString().trimmed(), q.value(1).toString(), day(q.value(2)),
                            day(q.value(3)));
        // Releases the result set before the window or the next check runs its own statements.
        q.finish();
        return out;
    }
};

TEST_P(RoomHistoryWindowsTest, EachRoomWindowRecordsItsChangeOnTheDayItHappens) {
    // name labels the trace, act drives one window, and history is the expected output of
    // history() afterwards.
    struct Case {
        const char *name;
        std::function<void()> act;
        QStringList history;
    };
    const QList<Case> cases{
        {"added",
         [] {
             rooms::TFaddroom w;
             ASSERT_TRUE(showAndActivate(&w));
             // On the first pass, 0101 already exists. The save is confirmed, an error box is
             // expected, and BCan abandons the row. Only the second pass adds 0103, which is why
             // the expected history has no entry for the refused write.
             for (const bool exists : {true, false}) { // an existing number is refused
                 w.BAdd->click();
                 w.DB10301->setText(exists ? QStringLiteral("0101") : QStringLiteral("0103"));
                 choose(w.DB10302, QStringLiteral("标准间"));
                 choose(w.DB10303, QStringLiteral("一楼"));
                 choose(w.DB10304, QStringLiteral("空房间"));
                 w.DB10305->setText(QStringLiteral("150"));
                 ScriptedMessages m;
                 m.expectConfirm(QStringLiteral("确定保存此房间信息吗?"), true);
                 if (exists) m.expectErrorBox(QString());
                 w.BOk->click();
                 if (exists) w.BCan->click();
             }
         },
         {"0101 1 - -", "0102 1 - -", "0103 1 12-06 -"}},
        {"deleted",
         [] {
             rooms::TFdelroom w;
             ASSERT_TRUE(showAndActivate(&w));
             ASSERT_TRUE(w.Q103.locate(QStringLiteral("F103_01"), QStringLiteral("0102")));
             // LCDel deletes the grid's selection, so the located record is mapped to its grid row
             // and that row is selected. The expected "0102 1 - 12-06" shows the day in the fourth
             // column.
             w.DBG->selectRow(w.DBG->gridRowOfRecord(w.Q103.currentRow()));
             ScriptedMessages m;
             m.expectConfirm(QStringLiteral("删除所选数据吗?"), true);
             w.LCDel->click();
         },
         {"0101 1 - -", "0102 1 - 12-06"}},
        {"renumbered",
         [] {
             rooms::TFeditroom w;
             ASSERT_TRUE(showAndActivate(&w));
             ASSERT_TRUE(w.Q103.locate(QStringLiteral("F103_01"), QStringLiteral("0101")));
             // After TeThemeButton1 the number can be typed. Focus then moves to DB10304 and
             // events are processed so the field's leave check has run before BOk. The old number
             // 0101 gets the day in the fourth column and 0111 gets a new row dated in the third.
             w.TeThemeButton1->click();
             w.DB10301->setFocus();
             w.DB10301->setText(QStringLiteral("0111"));
             w.DB10304->setFocus();
             QApplication::processEvents();
             w.BOk->click();
         },
         {"0101 1 - 12-06", "0102 1 - -", "0111 1 12-06 -"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        house();
        // Today is pinned to 2026-12-06 for the one case, which is where every "12-06" in the
        // expectations comes from. The clock ends with the loop body.
        const ScopedClock clock(QDateTime(QDate(2026, 12, 6), QTime(10, 0)));
        c.act();
        EXPECT_EQ(history(), c.history);
    }
}

} // namespace

// Instantiates the test on both database engines.
LUMVARD_ON_BOTH_ENGINES(RoomHistoryWindowsTest);

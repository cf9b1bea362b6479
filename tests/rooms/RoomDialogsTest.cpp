/*
 * Tests two room dialogs. TFeditstatus writes a new status word for one room and, around repair,
 * closes or reopens that room's nights in FJRQK. TFRZZL shows a row from a caller's open query in
 * read-only edits. The status tests drive the dialog directly, or through the modal run() with a
 * zero-delay timer that answers from inside the modal loop, and read the results back from FJK,
 * FJRQK and the clean state. The status fixture starts with rooms 0101 and 0102, both 入住房 at price
 * 168, so a write to one can be checked against the other.
 */
#include "data/AppContext.h"
#include "data/calendar/RoomNights.h"
#include "data/housekeeping/CleanState.h"
#include "foundation/Clock.h"
#include "rooms/Editstatus.h"
#include "rooms/RZZL.h"

#include "RoomsFixture.h"
#include "support/ScriptedMessages.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

using namespace lumvard;
using namespace lumvard::test;
using lumvard::rooms::TFeditstatus;
using lumvard::rooms::TFRZZL;

namespace {

class EditstatusTest : public RoomsTest {
protected:
    void SetUp() override {
        RoomsTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        addRoom(QStringLiteral("0101"), QStringLiteral("标准间"), QStringLiteral("一楼"),
                QStringLiteral("入住房"), 168);
        addRoom(QStringLiteral("0102"), QStringLiteral("标准间"), QStringLiteral("一楼"),
                QStringLiteral("入住房"), 168);
    }
    // Reads a room's stored status word straight from the table, bypassing the dialog.
    QString status(const QString &room) {
        return scalar(QStringLiteral("select F103_04 from FJK where F103_01='%1'").arg(room)).toString();
    }
};

// The list offers three words and starts on the first; the room number appears in the label.
TEST_P(EditstatusTest, ShowsTheRoomAndOffersTheThreeWords) {
    TFeditstatus d(QStringLiteral("0101"));
    d.show();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("改变房间状态"));
    EXPECT_EQ(d.LZT->text(), QStringLiteral("房间0101的状态改变为:"));
    ASSERT_EQ(d.ZTCombox->count(), 3);
    EXPECT_EQ(d.ZTCombox->itemText(0), QStringLiteral("空房间"));
    EXPECT_EQ(d.ZTCombox->itemText(1), QStringLiteral("打扫中"));
    EXPECT_EQ(d.ZTCombox->itemText(2), QStringLiteral("修理中"));
    EXPECT_EQ(d.ZTCombox->currentText(), QStringLiteral("空房间"));
    EXPECT_EQ(d.TeThemeButton1->text(), QStringLiteral("确定"));
}

// Both a chosen item and free text are written, and the second case stores a quote exactly as
// typed. Room 0102 is checked after each case to show that only the named room changes.
TEST_P(EditstatusTest, TheChosenOrTypedWordIsWrittenToThatRoomOnly) {
    struct Case {
        QString typed; // empty: choose 打扫中 from the list
        QString stored;
    };
    const Case cases[] = {
        {QString(), QStringLiteral("打扫中")},
        // Taken as typed, quote included: the word is a bound value, not statement text.
        {QStringLiteral("修'理"), QStringLiteral("修'理")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        TFeditstatus d(QStringLiteral("0101"));
        d.show();
        if (c.typed.isEmpty())
            d.ZTCombox->setCurrentIndex(1);
        else
            d.ZTCombox->setEditText(c.typed);
        d.TeThemeButton1->click();
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_TRUE(d.statusWritten());
        EXPECT_EQ(status(QStringLiteral("0101")), c.stored);
        EXPECT_EQ(status(QStringLiteral("0102")), QStringLiteral("入住房"));
    }
}

// Room 0102 is booked for today+3. The range 2 to 5 covers that night and is refused, naming the
// booking's date; 3 to 2 is refused as reversed; 0101 from 1 to 3 is written. The final counts
// show two repair rows, one of them on today+1, so the end date itself is not closed: 1 to 3
// closes today+1 and today+2.
TEST_P(EditstatusTest, UnderRepairClosesTheRoomsNightsWithTheWordOrWritesNeither) {
    const QDate today = Today();
    exec(
        QStringLiteral("insert into FJRQK (F110_01, F110_02, F110_03, F110_04) values ('0102', '%1', '预订', "
                       "'00000007')")
            .arg(NightText(today.addDays(3))));
    struct Case {
        const char *room;
        int from, to;
        const char *refusal; // empty: written
    };
    const Case cases[] = {
        {"0102", 2, 5, "房间0102在%1已被预订(00000007),请另选房间或日期!"},
        {"0102", 3, 2, "维修结束日期必须在开始日期之后!"},
        {"0101", 1, 3, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.room);
        const QString room = QString::fromLatin1(c.room);
        TFeditstatus d(room);
        d.show();
        // The date range stays hidden until the third word is chosen.
        EXPECT_FALSE(d.DTFrom->isVisibleTo(&d));
        d.ZTCombox->setCurrentIndex(2);
        EXPECT_TRUE(d.DTFrom->isVisibleTo(&d));
        d.DTFrom->setDate(today.addDays(c.from));
        d.DTTo->setDate(today.addDays(c.to));
        if (*c.refusal) {
            test::ScriptedMessages m;
            m.expectInfo(
                QString::fromUtf8(c.refusal).arg(today.addDays(3).toString(QStringLiteral("MM-dd"))));
            d.TeThemeButton1->click();
            EXPECT_TRUE(d.isVisible()); // another range may be tried
            EXPECT_EQ(status(room), QStringLiteral("入住房"));
        } else {
            d.TeThemeButton1->click();
            EXPECT_EQ(status(room), QStringLiteral("修理中"));
        }
    }
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from FJRQK where F110_03='维修'")).toInt(), 2);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from FJRQK where F110_01='0101' and F110_02='%1'")
                         .arg(NightText(today.addDays(1))))
                  .toInt(),
              1);
}

// A room leaving "修理中" opens the nights it was closed for from today on, when the operator says so
// (yes by default; the fault: the room read vacant and was offered nowhere); the nights before today stay
// as they were. No night before today can be closed.
TEST_P(EditstatusTest, LeavingRepairAsksToReopenTheClosedNights) {
    // Fixes today's date so the question can be written out with literal dates.
    ScopedClock clock(QDateTime(QDate(2026, 12, 14), QTime(10, 0)));
    const QDate today = Today();
    const struct {
        const char *name;
        bool reopen;
        int left; // repair nights left of the four
    } cases[] = {{"reopened", true, 1}, {"kept closed", false, 4}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("delete from FJRQK"));
        exec(QStringLiteral("update FJK set F103_04='修理中' where F103_01='0101'"));
        // Four repair nights, from yesterday to today+2. Reopening removes the three from today on
        // and keeps yesterday's, leaving 1; declining keeps all 4.
        for (int d = -1; d < 3; ++d)
            exec(
                QStringLiteral("insert into FJRQK (F110_01, F110_02, F110_03, F110_04) values ('0101', '%1', "
                               "'维修', '0101')")
                    .arg(NightText(today.addDays(d))));
        TFeditstatus d(QStringLiteral("0101"));
        d.show();
        d.ZTCombox->setCurrentIndex(0); // 空房间
        {
            ScriptedMessages m;
            m.expectConfirmYesByDefault(QStringLiteral("房间0101从12-14至12-17关闭维修,要一并取消维修吗?"),
                                        c.reopen);
            d.TeThemeButton1->click();
        }
        EXPECT_TRUE(d.statusWritten());
        EXPECT_EQ(status(QStringLiteral("0101")), QStringLiteral("空房间"));
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from FJRQK where F110_03='维修'")).toInt(), c.left);
    }
    TFeditstatus d(QStringLiteral("0102"));
    d.show();
    // Yesterday cannot be a repair start: the from date is raised to today.
    d.ZTCombox->setCurrentIndex(2);
    d.DTFrom->setDate(today.addDays(-1));
    EXPECT_EQ(d.DTFrom->date(), today);
}

// Empty text closes the dialog without writing. Closing through the box rejects the dialog even
// with a word chosen.
TEST_P(EditstatusTest, EmptyTextOrTheCloseBoxChangesNothing) {
    {
        TFeditstatus d(QStringLiteral("0101"));
        d.show();
        d.ZTCombox->setEditText(QString());
        d.TeThemeButton1->click();
        EXPECT_FALSE(d.isVisible()); // closes all the same
        EXPECT_FALSE(d.statusWritten());
    }
    {
        TFeditstatus d(QStringLiteral("0101"));
        d.show();
        d.ZTCombox->setCurrentIndex(1);
        d.close();
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(d.result(), QDialog::Rejected);
        EXPECT_FALSE(d.statusWritten());
    }
    EXPECT_EQ(status(QStringLiteral("0101")), QStringLiteral("入住房"));
}

TEST_P(EditstatusTest, RunIsModalAndTellsWhetherTheStatusWasWritten) {
    // run() blocks in a modal loop, so the zero-delay timer does the acting: it fires inside that
    // loop, finds the dialog as the active modal widget and chooses the third word. An ASSERT in
    // the lambda only returns from the lambda.
    QTimer::singleShot(0, [] {
        auto *d = qobject_cast<TFeditstatus *>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        d->ZTCombox->setCurrentIndex(2);
        d->TeThemeButton1->click();
    });
    EXPECT_TRUE(TFeditstatus::run(QStringLiteral("0102")));
    EXPECT_EQ(status(QStringLiteral("0102")), QStringLiteral("修理中"));
}

// After a checkout the room is "脏": the question offers "打扫中" first; the word chosen carries the clean
// state with it ("空房间" is clean, "打扫中" is not), in the same transaction.
TEST_P(EditstatusTest, TheWordOfferedAndChosenAgreesWithTheCleanState) {
    // Only room 0101 is marked dirty here; 0102 has no row, and the dialog offers it the vacant
    // word.
    exec(QStringLiteral("insert into QJZTK (F120_01, F120_02, F120_03) values ('0101', '脏', 1)"));
    struct Case {
        const char *room, *offered, *chosen, *state;
    };
    // Each case lists the room, the word the dialog starts on, the word chosen, and the clean
    // state expected afterwards.
    const Case cases[] = {{"0101", "打扫中", "空房间", "干净"}, {"0102", "空房间", "打扫中", "脏"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.room);
        QString offered;
        QTimer::singleShot(0, [&] {
            auto *d = qobject_cast<TFeditstatus *>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            offered = d->ZTCombox->currentText();
            d->ZTCombox->setCurrentText(QString::fromUtf8(c.chosen));
            d->TeThemeButton1->click();
        });
        EXPECT_TRUE(TFeditstatus::run(QString::fromLatin1(c.room), QStringLiteral("入住房"), nullptr));
        EXPECT_EQ(offered, QString::fromUtf8(c.offered));
        EXPECT_EQ(status(QString::fromLatin1(c.room)), QString::fromUtf8(c.chosen));
        EXPECT_EQ(housekeeping::CleanStateOf(FDM().DBConn, QString::fromLatin1(c.room)),
                  QString::fromUtf8(c.state));
    }
}

TEST_P(EditstatusTest, FailedUpdateIsReportedAndTheDialogClosesAllTheSame) {
    // Dropping the table makes the update fail. The failure is reported with a warning, and the
    // dialog still closes with nothing written.
    exec(QStringLiteral("drop table FJK"));
    TFeditstatus d(QStringLiteral("0101"));
    d.show();
    {
        ScriptedMessages m;
        m.expect({MessageRequest::Channel::Dialog, KindWarning, -1, -1,
                  QStringLiteral("房间0101的状态未能改变!"), true});
        d.TeThemeButton1->click();
    }
    EXPECT_FALSE(d.isVisible());
    EXPECT_FALSE(d.statusWritten());
}

// With a from-status set, the write happens only if the room still holds that status. 0101 does
// and changes; 0102 was set to repair beforehand, keeps it, and an information box is shown.
TEST_P(EditstatusTest, FromTheCheckoutTheRoomChangesOnlyFromTheStatusTheCheckoutLeft) {
    exec(QStringLiteral("update FJK set F103_04='修理中' where F103_01='0102'")); // another workstation
    struct Case {
        const char *room;
        bool written;
        const char *stored;
    };
    for (const Case &c : {Case{"0101", true, "打扫中"}, Case{"0102", false, "修理中"}}) {
        SCOPED_TRACE(c.room);
        TFeditstatus d(QString::fromLatin1(c.room));
        d.setFromStatus(QStringLiteral("入住房"));
        d.show();
        d.ZTCombox->setCurrentIndex(1);
        {
            ScriptedMessages m;
            if (!c.written) m.expectInfo(QStringLiteral("该房间状态已改变,请刷新后重新选择!"));
            d.TeThemeButton1->click();
        }
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(d.statusWritten(), c.written);
        EXPECT_EQ(status(QString::fromLatin1(c.room)), QString::fromUtf8(c.stored));
    }
}

TEST_P(EditstatusTest, AWordWiderThanTheStatusColumnIsRefusedWithNothingWritten) {
    // Both the plain write and the write with a from-status refuse the word before anything is
    // stored, and both keep the dialog open.
    for (const bool fromCheckout : {false, true}) {
        SCOPED_TRACE(fromCheckout);
        TFeditstatus d(QStringLiteral("0101"));
        if (fromCheckout) d.setFromStatus(QStringLiteral("入住房"));
        d.show();
        d.ZTCombox->setEditText(QStringLiteral("等待维修中")); // 10 bytes in GBK, the column holds 8
        {
            ScriptedMessages m;
            m.expectErrorBox(QStringLiteral("等待维修中"));
            d.TeThemeButton1->click();
        }
        EXPECT_TRUE(d.isVisible()); // open for a shorter word
        EXPECT_FALSE(d.statusWritten());
        EXPECT_EQ(status(QStringLiteral("0101")), QStringLiteral("入住房"));
    }
}

class RZZLTest : public RoomsTest {};

// The dialog reads from the caller's query. Its 11 edits follow a fixed order starting with
// F104_15, each read-only, and they follow the cursor to the second row without leaving a pending
// update.
TEST_P(RZZLTest, ShowsTheCurrentCheckInReadOnly) {
    exec(QStringLiteral(
        "insert into RZK (F104_01, F104_02, F104_03, F104_04, F104_06, F104_07, F104_09, F104_10, "
        "F104_11, F104_12, F104_14, F104_15) values ('00000001', '0101', '标准间', 168, 150.5, "
        "500, '张三', '身份证', '110101199001011234', '北京市', '1001', '2024-03-05 14:30:00')"));
    // The second row fills only a few columns, enough to show the edits following the cursor.
    exec(QStringLiteral("insert into RZK (F104_01, F104_02, F104_09, F104_15, F104_16) values ('00000002', "
                        "'0102', '李四', '2024-03-06 08:00:00', '是')"));
    platform::Query q104(&dm->DBConn);
    q104.setSql(QStringLiteral("select * from RZK order by F104_01"));
    q104.open();
    TFRZZL d(&q104, QStringLiteral("0101"));
    d.show();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("房客入住资料"));
    EXPECT_EQ(d.LBT->text(), QStringLiteral("以下是0101房间的客人入住资料"));
    ASSERT_EQ(d.fields.size(), 11);
    const QList<QPair<QString, QString>> expected{
        {"F104_15", "2024-03-05 14:30:00"},
        {"F104_02", "0101"},
        {"F104_03", "标准间"},
        {"F104_04", "168"},
        {"F104_06", "150.5"},
        {"F104_07", "500"},
        {"F104_09", "张三"},
        {"F104_10", "身份证"},
        {"F104_11", "110101199001011234"},
        {"F104_12", "北京市"},
        {"F104_14", "1001"},
    };
    for (int i = 0; i < expected.size(); ++i) {
        QLineEdit *e = d.fields[i];
        SCOPED_TRACE(expected[i].first.toStdString());
        EXPECT_EQ(d.fieldFor(expected[i].first), e); // in the designed order
        EXPECT_EQ(e->text(), expected[i].second);
        EXPECT_TRUE(e->isReadOnly());
    }
    q104.next();
    EXPECT_EQ(d.fieldFor(QStringLiteral("F104_09"))->text(), QStringLiteral("李四"));
    EXPECT_FALSE(q104.hasPendingUpdates());
    q104.close();
}

// The document number as the receipts print it: masked for an operator without "查看证件号码", also
// when the cursor moves; in full with the right.
TEST_P(RZZLTest, TheDocumentNumberIsMaskedWithoutTheRightToSeeIt) {
    // Two rows with document numbers of different lengths, so the masking can be seen on both as
    // the cursor moves.
    exec(QStringLiteral("insert into RZK (F104_01, F104_02, F104_09, F104_11, F104_15) values "
                        "('00000001', '0101', '张三', '110101199001011234', '2024-03-05 14:30:00'), "
                        "('00000002', '0102', 'MILLER', 'E12345678', '2024-03-06 08:00:00')"));
    // CZYK is created for this test. Operator 1002, set in AppContext below, starts without the
    // right to see document numbers.
    ASSERT_TRUE(test::CreateTables(*dm, engine(), {QStringLiteral("CZYK")}));
    exec(QStringLiteral(
        "insert into CZYK (F107_01, F107_02, F107_04) values (1002, '李四', '前台收银;退房登记;')"));
    AppContext().OperatorName = QStringLiteral("李四");
    AppContext().OperatorCode = QStringLiteral("1002");
    AppContext().OperatorId = 1002;
    platform::Query q104(&dm->DBConn);
    q104.setSql(QStringLiteral("select * from RZK order by F104_01"));
    q104.open();
    {
        TFRZZL d(&q104, QStringLiteral("0101"));
        d.show();
        // The 18-character number keeps its first 6 and last 4 characters with 8 stars between;
        // the 9-character number keeps 2 and 2 with 5 stars.
        EXPECT_EQ(d.fieldFor(QStringLiteral("F104_11"))->text(), QStringLiteral("110101********1234"));
        q104.next();
        EXPECT_EQ(d.fieldFor(QStringLiteral("F104_11"))->text(), QStringLiteral("E1*****78"));
    }
    // Granting the right applies to a dialog opened afterwards; the first dialog was destroyed at
    // the end of its block.
    exec(QStringLiteral("update CZYK set F107_04='前台收银;退房登记;查看证件号码;'"));
    q104.first();
    TFRZZL d(&q104, QStringLiteral("0101"));
    d.show();
    EXPECT_EQ(d.fieldFor(QStringLiteral("F104_11"))->text(), QStringLiteral("110101199001011234"));
    q104.close();
}

// Instantiates both fixtures so their TEST_P cases run.
LUMVARD_ON_BOTH_ENGINES(EditstatusTest);
LUMVARD_ON_BOTH_ENGINES(RZZLTest);

} // namespace

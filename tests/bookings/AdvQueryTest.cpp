/*
 * Tests the booking query window against two bookings made by other workstations: room 0101 from
 * today+5 for three nights with a deposit of 50, and room 0102 from today+6 for two nights. The
 * tests query by status, modify and cancel the highlighted booking, refuse past arrivals, choose
 * the price when the room category changes, and check that the list is read again after this
 * workstation's own check-in. The window's editors follow the highlighted row, so each change
 * starts with highlight.
 */
#include "bookings/AdvQuery.h"

#include "bookings/BookingCancel.h"
#include "bookings/BookingsFixture.h"
#include "data/ledger/Ledger.h"
#include "frontdesk/DJroom.h"
#include "platform/gui/DataGrid.h"
#include "support/WindowFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QSqlQuery>
#include <QToolButton>

using namespace lumvard;
using lumvard::bookings::TFAdvQuery;

namespace {

class AdvQueryTest : public test::WindowFixture<test::BookingsFixture, TFAdvQuery> {
protected:
    void SetUp() override {
        startAt = QDateTime(today(), QTime(10, 0));
        WindowFixture::SetUp();
        // If the base SetUp skipped or failed, the bookings are not inserted.
        if (IsSkipped() || HasFatalFailure()) return;
        // The two bookings share nights today+6 and today+7, each in its own room.
        first = otherBooking("0101", today().addDays(5), 3, "王五", 50);
        second = otherBooking("0102", today().addDays(6), 2, "李四");
    }
    void highlight(const QString &number) {
        for (int r = 0; r < w->DBG->gridRowCount(); ++r)
            if (w->DBG->keyValue(r).toString() == number) {
                w->DBG->setCurrentIndex(w->DBG->model()->index(r, 0));
                return;
            }
        FAIL() << "not listed: " << number.toStdString();
    }
    QString first, second;
};

TEST_P(AdvQueryTest, FindsByStatusAndShowsDaysAndMoneyToTheCent) {
    // Cancelling the second booking before the window opens leaves only the first as open.
    run(QStringLiteral("update YDDK set F109_11='已取消' where F109_01=:n"), {{"n", second}});
    openWindow();
    w->criteria()->check(QStringLiteral("CKZT"))->setChecked(true);
    auto *status = w->findChild<QComboBox *>(QStringLiteral("CZT"));
    ASSERT_NE(status, nullptr);
    status->setCurrentText(BookingStatus::Open);
    w->button(QStringLiteral("BQuery"))->click();
    ASSERT_EQ(w->DBG->gridRowCount(), 1);
    EXPECT_EQ(w->DBG->cellText(0, QStringLiteral("F109_01")), first);
    EXPECT_EQ(w->DBG->cellText(0, QStringLiteral("F109_03")), QStringLiteral("2026-12-19"));
    EXPECT_EQ(w->DBG->cellText(0, QStringLiteral("F109_09")), QStringLiteral("50.00"));
    // The footer sums the deposits listed: the single row gives 50.00.
    EXPECT_EQ(w->DBG->footerText(QStringLiteral("F109_09")), QStringLiteral("小计50.00元"));
}

TEST_P(AdvQueryTest, CancelsAndMovesTheHighlightedBookingOnlyFromWhatItShows) {
    openWindow();
    w->button(QStringLiteral("BQuery"))->click();
    highlight(first);
    // Highlighting loads the row's room and arrival date into the editors.
    EXPECT_EQ(w->CBRoom->currentText(), QStringLiteral("0101"));
    EXPECT_EQ(w->DTArrive->date(), today().addDays(5));

    // Moved onto the other booking's room: refused naming its night.
    w->CBRoom->setCurrentText(QStringLiteral("0102"));
    {
        test::ScriptedMessages m;
        m.expectConfirm(
            QStringLiteral("将预订单%1从0101(2026-12-19至2026-12-22)改为0102(2026-12-19至2026-12-22)吗?")
                .arg(first),
            true);
        // The first night the two bookings share is today+6. The refusal names that night and the
        // booking that holds it.
        m.expectInfo(QStringLiteral("房间0102在12-20已被预订(%1 李四),请另选房间或日期!").arg(second));
        w->button(QStringLiteral("BModify"))->click();
    }
    // A day later in its own room: it keeps the nights it shares.
    highlight(first);
    // The booking is highlighted again so the editors reload after the refused change.
    w->CBRoom->setCurrentText(QStringLiteral("0101"));
    // The departure moves first, to today+9, so the arrival of today+6 never passes it. The new
    // range overlaps the old one on nights today+6 and today+7.
    w->DTDepart->setDate(today().addDays(9));
    w->DTArrive->setDate(today().addDays(6));
    {
        test::ScriptedMessages m;
        m.expectConfirm(
            QStringLiteral("将预订单%1从0101(2026-12-19至2026-12-22)改为0101(2026-12-20至2026-12-23)吗?")
                .arg(first),
            true);
        m.expectInfo(QStringLiteral("修改预订成功!"));
        w->button(QStringLiteral("BModify"))->click();
    }
    EXPECT_EQ(DayFromStorage(yddk(first, "F109_03")), today().addDays(6));
    // The range from today+6 to today+9 is still three nights.
    EXPECT_EQ(nightsOf(NightKind::Booking, first), 3);

    // Cancelled by another workstation since the list was read: told, nothing written.
    highlight(second);
    // The cancellation is written after the highlight, so the window is acting on a stale row.
    run(QStringLiteral("update YDDK set F109_11='已取消' where F109_01=:n"), {{"n", second}});
    {
        test::ScriptedMessages m;
        m.expectConfirm(QStringLiteral("取消预订单%1(0102 李四)吗?").arg(second), true);
        m.expectInfo(kBookingChangedMessage);
        w->button(QStringLiteral("BCancel"))->click();
    }
    highlight(first);
    {
        test::ScriptedMessages m;
        m.expectConfirm(QStringLiteral("取消预订单%1(0101 王五)吗?").arg(first), true);
        // The refund question carries the booking number and the deposit, 50.00. Answering yes
        // leads to the cash refund message.
        m.expectConfirm(bookings::kRefundQuestion.arg(first, QStringLiteral("50.00")), true);
        m.expectInfo(QStringLiteral("取消预订成功!\n请退还定金:现金50.00元"));
        w->button(QStringLiteral("BCancel"))->click();
    }
    EXPECT_EQ(yddk(first, "F109_11").toString(), BookingStatus::Cancelled);
    EXPECT_EQ(nightsOf(NightKind::Booking, first), 0);
    // Its deposit (taken before the ledger) was paid back in cash.
    QSqlQuery q = db.run(QStringLiteral("select F111_04, F111_05, F111_06, F111_09, F111_10 from SKLSK"));
    // The ledger holds only the refund row: minus 50 in cash against the booking's number.
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), PaymentKind::Refund);
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("现金"));
    EXPECT_EQ(q.value(2).toDouble(), -50.0);
    EXPECT_EQ(q.value(3).toString(), LedgerDocument::Booking);
    EXPECT_EQ(q.value(4).toString(), first);
    EXPECT_FALSE(q.next());
}

// "修改" refuses an arrival moved to before today, as the chart's move does (the fault: it moved a
// booking into the past, which then stood among the arrivals); into a room of another category it asks
// which price holds.
TEST_P(AdvQueryTest, AModifiedBookingNeverArrivesBeforeTodayAndTakesThePriceChosen) {
    openWindow();
    w->button(QStringLiteral("BQuery"))->click();
    highlight(first);
    w->DTArrive->setDate(today().addDays(-8));
    w->DTDepart->setDate(today().addDays(-6));
    clickExpectingInfo(w->button(QStringLiteral("BModify")), QStringLiteral("抵店日期不能早于今天!"));
    // The refused change left both the stored arrival and the earliest held night untouched.
    // left(10) keeps only the date part of the stored night.
    EXPECT_EQ(DayFromStorage(yddk(first, "F109_03")), today().addDays(5));
    EXPECT_EQ(scalarOf(QStringLiteral("select min(F110_02) from FJRQK where F110_04=:n"), {{"n", first}})
                  .toString()
                  .left(10),
              QStringLiteral("2026-12-19"));

    // The original range is restored, so only the room changes. Room 0201 is a suite at 380
    // against 180, and the second confirmation asks which price applies; yes takes 380.
    w->DTArrive->setDate(today().addDays(5));
    w->DTDepart->setDate(today().addDays(8));
    w->CBRoom->setCurrentText(QStringLiteral("0201"));
    {
        test::ScriptedMessages m;
        m.expectConfirm(
            QStringLiteral("将预订单%1从0101(2026-12-19至2026-12-22)改为0201(2026-12-19至2026-12-22)吗?")
                .arg(first),
            true);
        m.expectConfirm(
            QStringLiteral("房间0201是套房,房价380.00元:按新房间的房价计费吗?(否:仍按原房价180.00元)"), true);
        m.expectInfo(QStringLiteral("修改预订成功!"));
        w->button(QStringLiteral("BModify"))->click();
    }
    EXPECT_EQ(yddk(first, "F109_02").toString(), QStringLiteral("0201"));
    EXPECT_DOUBLE_EQ(yddk(first, "F109_16").toDouble(), 380);
}

// What this workstation writes elsewhere shows here without "查询": a booking checked in through
// "入住登记" reads "已入住", stays highlighted, and "修改" says why it cannot be changed instead of
// blaming another workstation; the list is read again with the criteria it was queried with.
TEST_P(AdvQueryTest, ReadsItsListAgainAfterThisWorkstationsOwnCheckIn) {
    // This booking arrives today, so the check-in window accepts it.
    const QString arriving = otherBooking("0103", today(), 2, "赵六");
    openWindow();
    w->button(QStringLiteral("BQuery"))->click();
    highlight(arriving);
    const std::optional<Booking> b = ReadBooking(db, arriving);
    ASSERT_TRUE(b.has_value());
    {
        // The check-in window lives in its own scope and is destroyed before the query window is
        // examined.
        frontdesk::TFDJroom checkIn;
        ASSERT_TRUE(test::showAndActivate(&checkIn));
        ASSERT_TRUE(checkIn.startFromBooking(*b));
        test::ScriptedMessages m;
        m.expectConfirm(QStringLiteral("入住信息正确吗?"), true);
        m.expectInfo(QStringLiteral("入住登记成功!"));
        checkIn.BDJ->click();
    }
    // Two rounds of event processing let the query window's re-read run.
    QApplication::processEvents();
    QApplication::processEvents();
    // The list is re-read with its earlier empty criteria, so all three bookings appear.
    EXPECT_EQ(w->DBG->gridRowCount(), 3);
    EXPECT_EQ(w->DBG->currentKeyValue().toString(), arriving);
    EXPECT_EQ(w->DBG->cellText(w->DBG->currentIndex().row(), QStringLiteral("F109_11")),
              BookingStatus::CheckedIn);
    clickExpectingInfo(w->button(QStringLiteral("BModify")),
                       QStringLiteral("预订单%1的状态是\"已入住\",不能修改!").arg(arriving));
}

LUMVARD_ON_BOTH_ENGINES(AdvQueryTest);

} // namespace

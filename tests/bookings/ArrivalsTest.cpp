#include "bookings/Arrivals.h"

#include "bookings/BookingsFixture.h"
#include "frontdesk/DJroom.h"
#include "platform/gui/DataGrid.h"
#include "support/WindowFixture.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>

using namespace lumvard;
using lumvard::bookings::TFArrivals;

namespace {

class ArrivalsTest : public test::WindowFixture<test::BookingsFixture, TFArrivals> {
protected:
    void SetUp() override {
        startAt = QDateTime(today(), QTime(10, 0));
        WindowFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // Due today, due yesterday (a no-show candidate), next week (not listed), cancelled (not listed).
        dueToday = otherBooking("0101", today(), 2, "王五", 200);
        dueYesterday = otherBooking("0103", today().addDays(-1), 3, "李四");
        otherBooking("0201", today().addDays(7), 2, "赵六");
        run(QStringLiteral("update YDDK set F109_11='已取消' where F109_01='00000003'"));
        // Stays: 0301 leaves today, 0302 should have left yesterday.
        stay(QStringLiteral("00000001"), QStringLiteral("0301"), today().addDays(-2), today());
        stay(QStringLiteral("00000002"), QStringLiteral("0302"), today().addDays(-3), today().addDays(-1));
    }
    void stay(const QString &number, const QString &room, const QDate &from, const QDate &to) {
        otherCheckIn(number, room, QDateTime(from, QTime(15, 0)), 150, 100, 250);
        for (QDate d = from; d < to; d = d.addDays(1))
            run(QStringLiteral(
                    "insert into FJRQK (F110_01, F110_02, F110_03, F110_04) values (:r, :d, '入住', :n)"),
                {{"r", room}, {"d", NightText(d)}, {"n", number}});
    }
    static QStringList keys(platform::DataGrid *g) {
        QStringList out;
        for (int r = 0; r < g->gridRowCount(); ++r)
            out << g->keyValue(r).toString();
        return out;
    }
    void highlight(platform::DataGrid *g, const QString &key) {
        const int row = keys(g).indexOf(key);
        ASSERT_GE(row, 0) << key.toStdString();
        g->setCurrentIndex(g->model()->index(row, 0));
    }
    QString dueToday, dueYesterday;
};

TEST_P(ArrivalsTest, ListsTheDaysArrivalsDeparturesAndOverstays) {
    openWindow();
    EXPECT_EQ(keys(w->ArriveGrid), QStringList({dueYesterday, dueToday}));
    EXPECT_EQ(keys(w->LeaveGrid), QStringList({QStringLiteral("00000001")}));
    EXPECT_EQ(keys(w->OverGrid), QStringList({QStringLiteral("00000002")}));
    EXPECT_EQ(w->OverGrid->cellText(0, QStringLiteral("LAST")), QStringLiteral("2026-12-13"));
}

TEST_P(ArrivalsTest, ChecksTheBookingsGuestInThroughTheCheckInWindow) {
    openWindow();
    highlight(w->ArriveGrid, dueToday);
    w->BCheckIn->click();
    QPointer<frontdesk::TFDJroom> checkIn;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *c = qobject_cast<frontdesk::TFDJroom *>(top)) checkIn = c;
    ASSERT_TRUE(checkIn);
    EXPECT_EQ(checkIn->bookingNumber(), dueToday);
    EXPECT_EQ(checkIn->DB10402->text(), QStringLiteral("0101"));
    EXPECT_EQ(checkIn->DB10409->text(), QStringLiteral("王五"));
    EXPECT_EQ(checkIn->DB10407->text(), QStringLiteral("0"));   // a further deposit only
    EXPECT_EQ(checkIn->DB10909->text(), QStringLiteral("200")); // the booking's, carried into the stay
    EXPECT_EQ(checkIn->DTLeave->date(), today().addDays(2));
    {
        test::ScriptedMessages m;
        m.expectConfirm(QStringLiteral("入住信息正确吗?"), true);
        m.expectInfo(QStringLiteral("入住登记成功!"));
        checkIn->BDJ->click();
    }
    const QString stayNo = checkIn->DB10401->text();
    EXPECT_EQ(yddk(dueToday, "F109_11").toString(), BookingStatus::CheckedIn);
    EXPECT_EQ(yddk(dueToday, "F109_15").toString(), stayNo);
    EXPECT_EQ(nightsOf(NightKind::Booking, dueToday), 0);
    EXPECT_EQ(nightsOf(NightKind::Stay, stayNo), 2);
    EXPECT_EQ(roomStatus(QStringLiteral("0101")), QStringLiteral("入住房"));
    // The deposit paid with the booking now belongs to the stay, and the day's total did not change.
    EXPECT_DOUBLE_EQ(
        scalarOf(QStringLiteral("select sum(F111_06) from SKLSK where F111_10=:n"), {{"n", stayNo}})
            .toDouble(),
        200);
    EXPECT_DOUBLE_EQ(scalarOf(QStringLiteral("select coalesce(sum(F111_06), 0) from SKLSK")).toDouble(), 0);
    delete checkIn.data();

    w->BSX->click();
    EXPECT_EQ(keys(w->ArriveGrid), QStringList({dueYesterday}));
}

TEST_P(ArrivalsTest, NoShowMoveAndExtendActOnTheHighlightedRow) {
    openWindow();
    // Today's arrival cannot be a no-show yet; yesterday's can.
    highlight(w->ArriveGrid, dueToday);
    clickExpectingInfo(w->BNoShow, QStringLiteral("预订单%1今天抵店,还不能记为未到!").arg(dueToday));
    highlight(w->ArriveGrid, dueYesterday);
    {
        test::ScriptedMessages m;
        m.expectConfirm(QStringLiteral("预订单%1(0103 李四)记为未到并释放房间吗?").arg(dueYesterday), true);
        w->BNoShow->click();
    }
    EXPECT_EQ(yddk(dueYesterday, "F109_11").toString(), BookingStatus::NoShow);
    EXPECT_EQ(nightsOf(NightKind::Booking, dueYesterday), 0);

    // Today's arrival moves to a free room of its nights.
    highlight(w->ArriveGrid, dueToday);
    EXPECT_EQ(w->CBRoom->findText(QStringLiteral("0202")), -1); // occupied
    w->CBRoom->setCurrentIndex(w->CBRoom->findText(QStringLiteral("0102")));
    {
        test::ScriptedMessages m;
        m.expectConfirm(QStringLiteral("将预订单%1(王五)从房间0101换到房间0102吗?").arg(dueToday), true);
        w->BMove->click();
    }
    EXPECT_EQ(yddk(dueToday, "F109_02").toString(), QStringLiteral("0102"));
    EXPECT_EQ(scalarOf(QStringLiteral("select count(*) from FJRQK where F110_01='0102' and F110_04=:n"),
                       {{"n", dueToday}})
                  .toInt(),
              2);

    // The overstay stays two more nights from today.
    highlight(w->OverGrid, QStringLiteral("00000002"));
    w->DTLeave->setDate(today().addDays(2));
    {
        test::ScriptedMessages m;
        m.expectConfirm(QStringLiteral("将入住00000002的预离日期从2026-12-13改为2026-12-16吗?"), true);
        w->BExtend->click();
    }
    EXPECT_EQ(PlannedDeparture(db, QStringLiteral("00000002")), today().addDays(2));
    EXPECT_TRUE(keys(w->OverGrid).isEmpty());
}

TEST_P(ArrivalsTest, AnArrivalWhoseRoomIsStillOccupiedIsRefused) {
    run(QStringLiteral("update FJK set F103_04='入住房' where F103_01='0101'"));
    openWindow();
    highlight(w->ArriveGrid, dueToday);
    clickExpectingInfo(w->BCheckIn,
                       QStringLiteral("房间0101现在是\"入住房\",不能入住!\n可先把预订换到其他空房(换房)。"));
    EXPECT_EQ(yddk(dueToday, "F109_11").toString(), BookingStatus::Open);
}

// A late arrival moves to a room the list offers (free from tonight; the fault: refused naming last
// night, which a guest who left this morning had); the overstay, carried to tonight by that write, is
// still listed as overdue with its planned departure.
TEST_P(ArrivalsTest, ALateArrivalMovesFromTonightAndTheOverstayStaysListed) {
    stay(QStringLiteral("00000003"), QStringLiteral("0102"), today().addDays(-2), today());
    run(QStringLiteral("update RZK set F104_16='是' where F104_01='00000003'"));
    run(QStringLiteral("update FJK set F103_04='空房间' where F103_01='0102'"));
    openWindow();
    highlight(w->ArriveGrid, dueYesterday);
    ASSERT_GE(w->CBRoom->findText(QStringLiteral("0102")), 0);
    w->CBRoom->setCurrentIndex(w->CBRoom->findText(QStringLiteral("0102")));
    {
        test::ScriptedMessages m;
        m.expectConfirm(QStringLiteral("将预订单%1(李四)从房间0103换到房间0102吗?").arg(dueYesterday), true);
        w->BMove->click();
    }
    EXPECT_EQ(yddk(dueYesterday, "F109_02").toString(), QStringLiteral("0102"));
    EXPECT_EQ(scalarOf(QStringLiteral("select count(*) from FJRQK where F110_01='0102' and F110_04=:n"),
                       {{"n", dueYesterday}})
                  .toInt(),
              2);
    EXPECT_EQ(
        scalarOf(QStringLiteral("select count(*) from FJRQK where F110_04='00000002' and F110_03='入住'"))
            .toInt(),
        4); // 12-11 and 12-12 planned, 12-13 and tonight carried
    EXPECT_EQ(keys(w->OverGrid), QStringList({QStringLiteral("00000002")}));
    EXPECT_EQ(w->OverGrid->cellText(0, QStringLiteral("LAST")), QStringLiteral("2026-12-13"));
    EXPECT_EQ(keys(w->LeaveGrid), QStringList({QStringLiteral("00000001")}));
}

// The booked price holds at check-in though the room's price was raised since (the fault: the guest was
// charged the new price).
TEST_P(ArrivalsTest, TheBookedPriceHoldsAtCheckIn) {
    run(QStringLiteral("update FJK set F103_05=200 where F103_01='0101'"));
    openWindow();
    highlight(w->ArriveGrid, dueToday);
    w->BCheckIn->click();
    QPointer<frontdesk::TFDJroom> checkIn;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *c = qobject_cast<frontdesk::TFDJroom *>(top)) checkIn = c;
    ASSERT_TRUE(checkIn);
    EXPECT_EQ(checkIn->DB10404->text(), QStringLiteral("180"));
    EXPECT_EQ(checkIn->DB10406->text(), QStringLiteral("180"));
    {
        test::ScriptedMessages m;
        m.expectConfirm(QStringLiteral("入住信息正确吗?"), true);
        m.expectInfo(QStringLiteral("入住登记成功!"));
        checkIn->BDJ->click();
    }
    EXPECT_DOUBLE_EQ(rzk(checkIn->DB10401->text(), QStringLiteral("F104_04")).toDouble(), 180);
    delete checkIn.data();
}

LUMVARD_ON_BOTH_ENGINES(ArrivalsTest);

} // namespace

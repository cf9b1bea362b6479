#include "bookings/Arrivals.h"

#include "bookings/BookingsFixture.h"
#include "frontdesk/DJroom.h"
#include "platform/gui/DataGrid.h"
#include "reservations/ZRroom.h"
#include "sales/GuestRegistration.h"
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
    // The stays' check-in numbers; the arrivals' booking or reservation numbers.
    static QStringList keys(platform::DataGrid *g) {
        QStringList out;
        for (int r = 0; r < g->gridRowCount(); ++r)
            out << (g->objectName() == QLatin1String("ArriveGrid") ? g->cellText(r, QStringLiteral("NO"))
                                                                   : g->keyValue(r).toString());
        return out;
    }
    // The operator's highlight: the list gets the focus, the row the cursor.
    void highlight(platform::DataGrid *g, const QString &key) {
        const int row = keys(g).indexOf(key);
        ASSERT_GE(row, 0) << key.toStdString();
        g->setFocus();
        g->setCurrentIndex(g->model()->index(row, 0));
    }
    // A click on the row, as the operator makes it.
    static void click(platform::DataGrid *g, int row) {
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {},
                          g->visualRect(g->model()->index(row, 0)).center());
    }
    // A reservation of tonight for the room (reads "预定房"), as the reservation window writes it.
    void reserveTonight(const char *number, const char *room, const char *guest) {
        const QVariantMap p{{QStringLiteral("n"), QString::fromLatin1(number)},
                            {QStringLiteral("r"), QString::fromLatin1(room)},
                            {QStringLiteral("g"), QString::fromUtf8(guest)},
                            {QStringLiteral("d"), NightText(today())},
                            {QStringLiteral("t"), QDateTime(today(), QTime(8, 0))}};
        run(QStringLiteral(
                "insert into KRYDK (F106_01, F106_03, F106_04, F106_08, F106_09, F106_11, F106_13) "
                "values (:n, :r, :g, 80, '13700000000', :t, '否')"),
            p);
        run(QStringLiteral(
                "insert into FJRQK (F110_01, F110_02, F110_03, F110_04) values (:r, :d, '预定', :n)"),
            p);
        run(QStringLiteral("update FJK set F103_04='预定房' where F103_01=:r"), p);
    }
    static void settle() {
        QApplication::processEvents();
        QApplication::processEvents();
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
    // The booking's 居民身份证 number gives sex and birth date before the operator leaves any field.
    EXPECT_EQ(checkIn->GBLKDJ->DB11705->currentText(), QStringLiteral("男"));
    EXPECT_EQ(checkIn->GBLKDJ->DB11707->text(), QStringLiteral("1990-01-01"));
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
    // The booking's guest is registered with the stay, sex from the number, waiting for the upload.
    EXPECT_EQ(rowsOf({"select F117_02, F117_03, F117_04, F117_05, F117_09, F117_19 from LKDJK"}),
              stayNo + QStringLiteral("|是|王五|1|110101199001011237|待上传|\n"));
    delete checkIn.data();

    // This workstation's own check-in: the list follows without "刷新", and the next arrival is the
    // one highlighted.
    settle();
    EXPECT_EQ(keys(w->ArriveGrid), QStringList({dueYesterday}));
    test::ScriptedMessages m;
    m.expectConfirm(QStringLiteral("预订单%1(0103 李四)记为未到并释放房间吗?").arg(dueYesterday), false);
    w->BNoShow->click();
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

// An arrival whose room is not ready is refused naming what is in the way: the guest still in it (an
// overstay) with the check-in, or the room's status.
TEST_P(ArrivalsTest, AnArrivalWhoseRoomIsNotReadyIsRefusedNamingWhatIsInTheWay) {
    struct Case {
        const char *status;
        bool guestIn;
        const char *message;
    };
    const Case cases[] = {
        {"入住房", true, "房间0101住着王五(入住单00000009),还不能入住!\n可先把预订换到其他空房。"},
        {"打扫中", false, "房间0101现在是\"打扫中\",不能入住!\n可先把预订换到其他空房。"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        run(QStringLiteral("delete from RZK where F104_01='00000009'"));
        if (c.guestIn)
            otherCheckIn(QStringLiteral("00000009"), QStringLiteral("0101"),
                         QDateTime(today().addDays(-3), QTime(15, 0)), 180, 100, 280);
        run(QStringLiteral("update FJK set F103_04=:s where F103_01='0101'"),
            {{"s", QString::fromUtf8(c.status)}});
        openWindow();
        highlight(w->ArriveGrid, dueToday);
        const QWidgetList before = QApplication::topLevelWidgets();
        clickExpectingInfo(w->BCheckIn, QString::fromUtf8(c.message));
        EXPECT_EQ(yddk(dueToday, "F109_11").toString(), BookingStatus::Open);
        for (QWidget *top : QApplication::topLevelWidgets()) // no check-in window opened
            EXPECT_TRUE(before.contains(top) || !top->isVisible()) << top->metaObject()->className();
        w.reset();
    }
}

// Tonight's reservations are arrivals too: listed with the bookings and checked in through
// "预定转入住" on their room.
TEST_P(ArrivalsTest, TonightsReservationsAreArrivalsCheckedInFromTheirRoom) {
    ASSERT_EQ(dueToday, QStringLiteral("00000001"));
    reserveTonight("00000001", "0201", "钱九"); // numbered like a booking: the two stay apart
    openWindow();
    EXPECT_EQ(keys(w->ArriveGrid), QStringList({dueYesterday, dueToday, QStringLiteral("00000001")}));
    const int row = 2;
    EXPECT_EQ(w->ArriveGrid->cellText(row, QStringLiteral("KIND")), NightKind::Reservation);
    EXPECT_EQ(w->ArriveGrid->cellText(row, QStringLiteral("GUEST")), QStringLiteral("钱九"));
    EXPECT_EQ(w->ArriveGrid->cellText(row, QStringLiteral("ARRIVE")), QStringLiteral("2026-12-14"));
    EXPECT_EQ(w->ArriveGrid->cellText(row, QStringLiteral("DEPOSIT")), QStringLiteral("80.00"));
    EXPECT_EQ(w->ArriveGrid->cellText(1, QStringLiteral("KIND")), NightKind::Booking);
    EXPECT_EQ(w->ArriveGrid->cellText(1, QStringLiteral("GUEST")), QStringLiteral("王五"));
    click(w->ArriveGrid, row);
    clickExpectingInfo(w->BNoShow, QStringLiteral("当日预定(预定单00000001)请在“取消预定”中取消!"));
    {
        test::ScriptedMessages none;
        w->BCheckIn->click();
    }
    QPointer<reservations::TFZRroom> takeUp;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *z = qobject_cast<reservations::TFZRroom *>(top)) takeUp = z;
    ASSERT_TRUE(takeUp);
    EXPECT_EQ(takeUp->DB10402->text(), QStringLiteral("0201"));
    EXPECT_EQ(takeUp->DB10601->text(), QStringLiteral("00000001"));
    EXPECT_EQ(takeUp->DB10409->text(), QStringLiteral("钱九"));
    delete takeUp.data();
}

// A button acts on the row the operator highlighted: a single click on a departure is enough for
// "续住", whatever the overstays list holds; with nothing highlighted each button says so.
TEST_P(ArrivalsTest, ButtonsActOnTheRowClickedAndSaySoWhenNoneIs) {
    run(QStringLiteral("delete from FJRQK where F110_04='00000002'")); // no overstay
    openWindow();
    ASSERT_TRUE(keys(w->OverGrid).isEmpty());
    click(w->LeaveGrid, 0);
    w->DTLeave->setDate(today().addDays(3));
    {
        test::ScriptedMessages m;
        m.expectConfirm(QStringLiteral("将入住00000001的预离日期从2026-12-14改为2026-12-17吗?"), false);
        w->BExtend->click();
    }
    w->OverGrid->setFocus(); // the empty list: nobody to extend
    clickExpectingInfo(w->BExtend, QStringLiteral("请先选中要续住的住客!"));

    run(QStringLiteral("update YDDK set F109_11='已取消'"));
    w->BSX->click();
    for (QAbstractButton *b : {w->BCheckIn, w->BNoShow, w->BMove}) {
        SCOPED_TRACE(b->objectName().toStdString());
        clickExpectingInfo(b, QStringLiteral("请先选中一个抵店的预订!"));
    }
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

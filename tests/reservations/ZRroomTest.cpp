/*
 * Tests the window that turns an open reservation into a check-in: after a pick it copies the
 * guest from the reservation, the operator enters a rate and a deposit, and 登记 writes the
 * check-in. The fixture seeds two reserved rooms and their reservations, and a second workstation
 * connection changes rows behind the window's back. Each test drives the same order of steps: open
 * the window, pick a room, enter the rate and deposit through their exit handlers, then click BDJ.
 * It then checks the RZK rows, the reservation's closed flag, the room status, the ledger lines
 * and the captured receipt. Every dialog a click raises must be scripted beforehand in
 * ScriptedMessages, in the order it appears.
 */
#include "data/ledger/Ledger.h"
#include "frontdesk/FrontDeskFixture.h"
#include "support/WindowFixture.h"

#include "data/rooms/RoomStatus.h"
#include "platform/gui/BandedReport.h"
#include "platform/gui/DataGrid.h"
#include "reservations/ZRroom.h"
#include "sales/GuestRegistration.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>
#include <QToolButton>

using namespace lumvard;
using lumvard::reservations::TFZRroom;

namespace {

// The fixture combines the front-desk database setup with a window fixture that opens a TFZRroom
// as w; every test below relies on the rooms and reservations seeded in SetUp.
class ZRroomTest : public test::WindowFixture<test::FrontDeskFixture, TFZRroom> {
protected:
    // The fixed clock set here is what the check-in time field DB10415 shows after a pick and what
    // F104_15 stores.
    ZRroomTest() { startAt = QDateTime(QDate(2024, 5, 2), QTime(14, 5, 7)); }
    void SetUp() override {
        WindowFixture::SetUp();
        // Seeding stops when the base setup was skipped or failed, so no insert runs against a
        // database that is not there.
        if (IsSkipped() || HasFatalFailure()) return;
        // Room 0401's price of 200 is what the rate tests multiply: at a rate of 0.9 it gives the
        // 180 the tests expect.
        addRoom({"0401", "套房", "四楼", "预定房", 200});
        // 0101 (标准间, 180) and 0401 (套房, 200) are reserved; 0101 also has an old, closed reservation.
        reservation("00000001", "0101", 100, "是");
        // This is the one open reservation on 0101, so a pick of 0101 must find it, and its 300 is
        // the deposit shown beside the new one.
        reservation("00000002", "0101", 300, "否");
        // 0401's reservation carries no deposit, so tests on 0401 see only the deposit they type.
        reservation("00000003", "0401", 0, "否");
        // The room list shows rooms whose status is 预定房, so 0101 is set to that status here to
        // appear next to 0401.
        workstation2(QStringLiteral("update FJK set F103_04='预定房' where F103_01='0101'"));
    }
    // Inserts one KRYDK row through the second connection, with a fixed guest and operator; only
    // the number, the room, the deposit and the closed flag (是 or 否) vary between calls.
    void reservation(const char *number, const char *room, double deposit, const char *closed) {
        workstation2(
            QStringLiteral("insert into KRYDK (F106_01, F106_02, F106_03, F106_04, F106_05, F106_06, "
                           "F106_07, F106_08, F106_09, F106_10, F106_11, F106_13) values (:n, '团体', "
                           ":r, '李四', '护照', 'E1234567', '上海市', :d, '138', '1001', :t, :c)"),
            {{QStringLiteral("n"), QString::fromLatin1(number)},
             {QStringLiteral("r"), QString::fromLatin1(room)},
             {QStringLiteral("d"), deposit},
             {QStringLiteral("t"),
              platform::Connection::dateTimeToText(QDateTime(QDate(2024, 4, 30), QTime(9, 0)))},
             {QStringLiteral("c"), QString::fromUtf8(closed)}});
    }
    // Reads F106_13 for one reservation; the tests use it to prove that the reservation was closed
    // or left open by a registration.
    QString closedFlag(const char *number) {
        return scalarOf(QStringLiteral("select F106_13 from KRYDK where F106_01=:n"),
                        {{QStringLiteral("n"), QString::fromLatin1(number)}})
            .toString();
    }

    // Typing alone computes nothing: the price (DB10406) comes from leaving the rate field, and
    // the total (DB10408) from leaving the deposit field. Both fields are therefore left in this
    // order.
    void price(const QString &rate, const QString &deposit) {
        w->DB10405->setText(rate);
        leave(w->DB10405, w->DB10407);
        w->DB10407->setText(deposit);
        leave(w->DB10407, w->DB10413);
    }
};

// The combo offers "all reserved" plus one entry per category of the two rooms, three in all, and
// each choice filters the list.
TEST_P(ZRroomTest, ListsReservedRoomsByCategory) {
    openWindow();
    EXPECT_EQ(w->LBCombox->itemText(0), QStringLiteral("所有预定房"));
    EXPECT_EQ(w->LBCombox->count(), 3);
    EXPECT_EQ(roomsListed(w->Q103), QStringList({QStringLiteral("0101"), QStringLiteral("0401")}));
    w->LBCombox->setCurrentIndex(w->LBCombox->findText(QStringLiteral("套房")));
    EXPECT_EQ(roomsListed(w->Q103), QStringList({QStringLiteral("0401")}));
    w->LBCombox->setCurrentIndex(w->LBCombox->findText(QStringLiteral("标准间")));
    EXPECT_EQ(roomsListed(w->Q103), QStringList({QStringLiteral("0101")}));
}

// 0101 has a closed and an open reservation; the pick must take the open one and fill every guest
// field from it.
TEST_P(ZRroomTest, PickingTakesTheGuestFromTheReservationButNotItsDeposit) {
    openWindow();
    pick(QStringLiteral("0101"));
    EXPECT_TRUE(w->prepared());
    EXPECT_EQ(w->DB10401->text(), QStringLiteral("00000001"));
    EXPECT_EQ(w->DB10601->text(), QStringLiteral("00000002")); // the open reservation, not the closed one
    EXPECT_FALSE(w->DB10601->isVisible());
    EXPECT_EQ(w->DB10416->text(), QStringLiteral("团体"));
    EXPECT_EQ(w->DB10402->text(), QStringLiteral("0101"));
    EXPECT_EQ(w->DB10403->text(), QStringLiteral("标准间"));
    EXPECT_EQ(w->DB10404->text(), QStringLiteral("180"));
    EXPECT_EQ(w->DB10405->text(), QStringLiteral("1"));
    EXPECT_EQ(w->DB10409->text(), QStringLiteral("李四"));
    EXPECT_EQ(w->DB10410->currentText(), QStringLiteral("护照"));
    EXPECT_EQ(w->DB10411->text(), QStringLiteral("E1234567"));
    EXPECT_EQ(w->DB10412->text(), QStringLiteral("上海市"));
    EXPECT_EQ(w->DB10414->text(), QStringLiteral("1001"));
    EXPECT_EQ(w->DB10415->text(), QStringLiteral("2024-05-02 14:05:07"));
    // After a pick, focus waits in the rate field, the first value the operator must supply.
    EXPECT_EQ(QApplication::focusWidget(), w->DB10405);
    // The reservation's 300 is shown beside the deposit: the check-in's own deposit starts empty.
    EXPECT_EQ(w->DB10608->text(), QStringLiteral("300"));
    EXPECT_TRUE(w->DB10407->text().isEmpty());
    // An empty deposit is left as 0, so with a rate of 1 the price is 180×1 = 180 and the total is
    // 180 + 0 = 180.
    price(QStringLiteral("1"), QString());
    EXPECT_EQ(w->DB10406->text(), QStringLiteral("180"));
    EXPECT_EQ(w->DB10407->text(), QStringLiteral("0"));
    EXPECT_EQ(w->DB10408->text(), QStringLiteral("180"));
}

// Only the typed 200 goes out by bank card; the reservation's 300 leaves the reservation (−300)
// and enters the check-in (+300) as a pair.
TEST_P(ZRroomTest, TheReservationsDepositGoesWithTheStayAndTheNewDepositByItsMethod) {
    openWindow();
    pick(QStringLiteral("0101"));
    price(QStringLiteral("1"), QStringLiteral("200"));
    w->CBPay->setCurrentText(QStringLiteral("银行卡"));
    test::ScriptedMessages m;
    m.expectConfirm(QStringLiteral("入住信息正确吗?"), true);
    m.expectInfo(QStringLiteral("入住登记成功!"));
    w->BDJ->click();
    // The check-in keeps the deposit typed; the ledger moves the reservation's 300 to the stay.
    EXPECT_DOUBLE_EQ(rzk(QStringLiteral("00000001"), QStringLiteral("F104_07")).toDouble(), 200);
    EXPECT_EQ(payments(), (QStringList{QStringLiteral("押金|银行卡|200.00|入住|00000001"),
                                       QStringLiteral("转入|转入|-300.00|预定|00000002"),
                                       QStringLiteral("转入|转入|300.00|入住|00000001")}));
    // BSX clears the screen, including the reservation's deposit shown beside the new one.
    w->BSX->click();
    EXPECT_TRUE(w->DB10608->text().isEmpty());
}

// A reserved room the housekeeper has not finished: the check-in asks first, and a no writes nothing.
TEST_P(ZRroomTest, ARoomThatIsNotCleanIsAskedAboutFirst) {
    // A status row for 0101 that is not yet clean makes the check-in ask before it writes.
    workstation2(
        QStringLiteral("insert into QJZTK (F120_01, F120_02, F120_03) values ('0101', '已打扫待查', 1)"));
    openWindow();
    pick(QStringLiteral("0101"));
    price(QStringLiteral("1"), QStringLiteral("0"));
    {
        // Answering no to the cleanliness question stops the write: no RZK row, and the room stays
        // reserved.
        test::ScriptedMessages m;
        m.expectConfirm(QStringLiteral("房间0101尚未打扫干净(已打扫待查),仍然入住吗?"), false);
        w->BDJ->click();
    }
    EXPECT_EQ(rows(QStringLiteral("RZK")), 0);
    EXPECT_EQ(roomStatus(QStringLiteral("0101")), QStringLiteral("预定房"));
    test::ScriptedMessages m;
    // The answer is not remembered: a second click asks the same question again before the usual
    // confirmation.
    m.expectConfirm(QStringLiteral("房间0101尚未打扫干净(已打扫待查),仍然入住吗?"), true);
    m.expectConfirm(QStringLiteral("入住信息正确吗?"), true);
    m.expectInfo(QStringLiteral("入住登记成功!"));
    w->BDJ->click();
    EXPECT_EQ(rows(QStringLiteral("RZK")), 1);
}

// A deposit booked to the reservation after the pick makes the registration report that the room
// status changed, and nothing is written.
TEST_P(ZRroomTest, ADepositPaidToTheReservationMeanwhileStopsTheTakeUp) {
    openWindow();
    pick(QStringLiteral("0101"));
    price(QStringLiteral("1"), QStringLiteral("0"));
    {
        // Another workstation books a further deposit to the reservation after the pick.
        platform::Transaction t(db);
        // A further 20 in cash on reservation 00000002, committed in its own transaction before
        // the click.
        RecordAdvanceDeposit(db, LedgerDocument::Reservation, QStringLiteral("00000002"), 20,
                             QStringLiteral("现金"), QStringLiteral("0101"), QStringLiteral("李四"),
                             QStringLiteral("1002"));
        t.commit();
    }
    test::ScriptedMessages m;
    m.expectConfirm(QStringLiteral("入住信息正确吗?"), true);
    m.expectInfo(kRoomStatusChangedMessage);
    w->BDJ->click();
    EXPECT_EQ(rows(QStringLiteral("RZK")), 0);
    EXPECT_EQ(closedFlag("00000002"), QStringLiteral("否"));
}

// The refused rates 0, −0.5 and 1.01 and the accepted 1 and 0.9 show a rate must be above 0 and at
// most 1; a refused rate clears the price and keeps focus in the rate field.
TEST_P(ZRroomTest, RateAndDepositRules) {
    openWindow();
    pick(QStringLiteral("0401"));
    for (const char *rate : {"0", "-0.5", "1.01"}) {
        SCOPED_TRACE(rate);
        test::ScriptedMessages m;
        m.expectInfo(QStringLiteral("折价率录入不规范!"));
        w->DB10405->setText(QString::fromUtf8(rate));
        leave(w->DB10405, w->DB10407);
        EXPECT_TRUE(w->DB10406->text().isEmpty());
        EXPECT_EQ(QApplication::focusWidget(), w->DB10405);
    }
    // 200 × 0.9 = 180, plus a deposit of 500 gives 680.
    price(QStringLiteral("0.9"), QStringLiteral("500"));
    EXPECT_EQ(w->DB10406->text(), QStringLiteral("180"));
    EXPECT_EQ(w->DB10408->text(), QStringLiteral("680"));
    // A new rate after the deposit carries the total along.
    w->DB10405->setText(QStringLiteral("0.5"));
    leave(w->DB10405, w->DB10407);
    EXPECT_EQ(w->DB10406->text(), QStringLiteral("100"));
    EXPECT_EQ(w->DB10408->text(), QStringLiteral("600"));
    // Enter moves from the rate to the deposit and from the deposit on, running the exit handlers.
    w->DB10405->setFocus();
    w->DB10405->setText(QStringLiteral("0.9"));
    // Return must act as leaving the field: focus moves to the deposit field and the price is
    // recomputed to 180.
    QTest::keyClick(w->DB10405, Qt::Key_Return);
    settle();
    EXPECT_EQ(QApplication::focusWidget(), w->DB10407);
    EXPECT_EQ(w->DB10406->text(), QStringLiteral("180"));
    QTest::keyClick(w->DB10407, Qt::Key_Return);
    settle();
    EXPECT_EQ(QApplication::focusWidget(), w->DB10409);
    EXPECT_EQ(w->DB10408->text(), QStringLiteral("680"));
}

// Each case has a value the write itself refuses, shown with a message and with focus sent back to
// the field at fault.
TEST_P(ZRroomTest, WhatIsRegisteredIsCheckedAtTheWrite) {
    openWindow();
    pick(QStringLiteral("0401"));
    price(QStringLiteral("1"), QStringLiteral("100"));
    struct Case {
        const char *rate;
        const char *deposit;
        const char *message;
        // A pointer to member, so the expected focus field can be checked against w after each
        // refusal.
        QLineEdit *TFZRroom::*focus;
    };
    const Case cases[] = {
        {"0", "100", "折价率录入不规范!", &TFZRroom::DB10405},
        {"1.2", "100", "折价率录入不规范!", &TFZRroom::DB10405},
        {"1", "-5", "押金不能为负数!", &TFZRroom::DB10407},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rate);
        {
            // The rate left as the operator does: a refused one is told, the price of the rate before
            // stays on screen.
            test::ScriptedMessages m;
            // Rate 1 passes its exit check, so the only case that raises no message on leaving is
            // the negative deposit, and that one is refused only at the write.
            if (QByteArrayView(c.rate) != "1") m.expectInfo(QStringLiteral("折价率录入不规范!"));
            w->DB10407->setText(QString::fromUtf8(c.deposit));
            w->DB10405->setText(QString::fromUtf8(c.rate));
            leave(w->DB10405, w->DB10412);
        }
        clickExpectingInfo(w->BDJ, QString::fromUtf8(c.message));
        EXPECT_EQ(QApplication::focusWidget(), w.get()->*c.focus);
        EXPECT_EQ(rows(QStringLiteral("RZK")), 0);
    }
    // A deposit beyond the house limit is told as soon as the field is left, and gives no total.
    w->DB10407->setText(QStringLiteral("110101199001011234"));
    {
        test::ScriptedMessages m;
        m.expectInfo(QStringLiteral("押金不能超过9,999,999.99元!"));
        leave(w->DB10407, w->DB10413);
    }
    EXPECT_EQ(QApplication::focusWidget(), w->DB10407);
    EXPECT_TRUE(w->DB10408->text().isEmpty());
    w->DB10407->setText(QStringLiteral("100")); // corrected before it is left
    // A rate and a deposit typed and not left: what is written is computed from them.
    price(QStringLiteral("1"), QStringLiteral("100"));
    w->DB10405->setText(QStringLiteral("0.5"));
    w->DB10407->setText(QStringLiteral("30"));
    {
        test::ScriptedMessages m;
        m.expectConfirm(QStringLiteral("入住信息正确吗?"), true);
        m.expectInfo(QStringLiteral("入住登记成功!"));
        w->BDJ->click();
    }
    const QString n = QStringLiteral("00000001");
    EXPECT_DOUBLE_EQ(rzk(n, QStringLiteral("F104_05")).toDouble(), 0.5);
    EXPECT_DOUBLE_EQ(rzk(n, QStringLiteral("F104_06")).toDouble(), 100);
    EXPECT_DOUBLE_EQ(rzk(n, QStringLiteral("F104_07")).toDouble(), 30);
    EXPECT_DOUBLE_EQ(rzk(n, QStringLiteral("F104_08")).toDouble(), 130);
}

TEST_P(ZRroomTest, TakingUpWritesTheCheckInClosesTheReservationAndOccupiesTheRoom) {
    openWindow();
    // Printing the receipt before anything is registered is refused with a message.
    clickExpectingInfo(w->BRZD, QStringLiteral("操作无效,请先登记!"));
    pick(QStringLiteral("0401"));
    price(QStringLiteral("0.9"), QStringLiteral("500"));
    w->DB10412->setText(QStringLiteral("上海市浦东新区"));
    // Two companions are added to the registration grid, and F104_13 stores their count, 2.
    for (const char *id : {"330106199003071236", "11010519491231002X"}) {
        const int row = w->GBLKDJ->addCompanion();
        w->GBLKDJ->TZRGrid->item(row, sales::GuestRegistration::Name)->setText(QStringLiteral("同住人"));
        w->GBLKDJ->TZRGrid->item(row, sales::GuestRegistration::Number)->setText(QString::fromLatin1(id));
    }
    {
        test::ScriptedMessages m;
        // Declining the final confirmation writes nothing and leaves the reservation open.
        m.expectConfirm(QStringLiteral("入住信息正确吗?"), false);
        w->BDJ->click();
    }
    EXPECT_EQ(rows(QStringLiteral("RZK")), 0);
    EXPECT_EQ(closedFlag("00000003"), QStringLiteral("否"));
    {
        test::ScriptedMessages m;
        m.expectConfirm(QStringLiteral("入住信息正确吗?"), true);
        m.expectInfo(QStringLiteral("入住登记成功!"));
        w->BDJ->click();
    }
    EXPECT_EQ(rows(QStringLiteral("RZK")), 1);
    const QString n = QStringLiteral("00000001");
    EXPECT_EQ(rzk(n, QStringLiteral("F104_02")).toString(), QStringLiteral("0401"));
    EXPECT_EQ(rzk(n, QStringLiteral("F104_03")).toString(), QStringLiteral("套房"));
    EXPECT_DOUBLE_EQ(rzk(n, QStringLiteral("F104_04")).toDouble(), 200);
    EXPECT_DOUBLE_EQ(rzk(n, QStringLiteral("F104_05")).toDouble(), 0.9);
    EXPECT_DOUBLE_EQ(rzk(n, QStringLiteral("F104_06")).toDouble(), 180);
    EXPECT_DOUBLE_EQ(rzk(n, QStringLiteral("F104_07")).toDouble(), 500);
    EXPECT_DOUBLE_EQ(rzk(n, QStringLiteral("F104_08")).toDouble(), 680);
    EXPECT_EQ(rzk(n, QStringLiteral("F104_09")).toString(), QStringLiteral("李四"));
    EXPECT_EQ(rzk(n, QStringLiteral("F104_10")).toString(), QStringLiteral("护照"));
    EXPECT_EQ(rzk(n, QStringLiteral("F104_11")).toString(), QStringLiteral("E1234567"));
    EXPECT_EQ(rzk(n, QStringLiteral("F104_12")).toString(), QStringLiteral("上海市浦东新区"));
    EXPECT_EQ(rzk(n, QStringLiteral("F104_13")).toInt(), 2);
    EXPECT_EQ(rzk(n, QStringLiteral("F104_14")).toString(), QStringLiteral("1001"));
    EXPECT_EQ(rzk(n, QStringLiteral("F104_15")).toDateTime(), QDateTime(QDate(2024, 5, 2), QTime(14, 5, 7)));
    EXPECT_EQ(rzk(n, QStringLiteral("F104_16")).toString(), QStringLiteral("否"));
    EXPECT_EQ(rzk(n, QStringLiteral("F104_17")).toInt(), 0);
    EXPECT_EQ(closedFlag("00000003"), QStringLiteral("是"));
    EXPECT_EQ(closedFlag("00000002"), QStringLiteral("否")); // 0101's reservation stays open
    EXPECT_EQ(roomStatus(QStringLiteral("0401")), QStringLiteral("入住房"));
    // After a successful write BDJ stays disabled until BSX, so the same check-in cannot be
    // written twice.
    EXPECT_FALSE(w->BDJ->isEnabled());

    // The captured print preview lets the test read the receipt fields: YJ holds the deposit as
    // ￥500.00.
    platform::ScopedPreviewCapture capture;
    w->BRZD->click();
    ASSERT_EQ(capture.count(), 1);
    EXPECT_EQ(capture.last().byName(QStringLiteral("F104_01"))->text, n);
    EXPECT_EQ(capture.last().byName(QStringLiteral("YJ"))->text, QStringLiteral("￥500.00"));

    // BSX re-enables BDJ and clears the fields, and the list drops 0401 because it is now
    // occupied.
    w->BSX->click();
    EXPECT_TRUE(w->BDJ->isEnabled());
    EXPECT_TRUE(w->DB10401->text().isEmpty());
    EXPECT_TRUE(w->DB10409->text().isEmpty());
    EXPECT_EQ(roomsListed(w->Q103), QStringList({QStringLiteral("0101")}));
}

TEST_P(ZRroomTest, MovingTheWindowInTheFrameKeepsTheTakeUpAndItsReceipt) {
    // The window sits inside a frame, and cycle() moves it there, both midway through entry and
    // after the write.
    openInFrame();
    w->LBCombox->setCurrentIndex(w->LBCombox->findText(QStringLiteral("套房")));
    pick(QStringLiteral("0401"));
    price(QStringLiteral("0.9"), QStringLiteral("500"));
    cycle(); // half entered
    // State survives the move: the pick stays prepared, and the category and the total stay as
    // entered.
    EXPECT_TRUE(w->prepared());
    EXPECT_EQ(w->LBCombox->currentText(), QStringLiteral("套房"));
    EXPECT_EQ(w->DB10408->text(), QStringLiteral("680"));
    {
        test::ScriptedMessages m;
        m.expectConfirm(QStringLiteral("入住信息正确吗?"), true);
        m.expectInfo(QStringLiteral("入住登记成功!"));
        w->BDJ->click();
    }
    cycle();
    // After the move the window still knows it registered, so the receipt can be printed.
    EXPECT_TRUE(w->registered());
    EXPECT_FALSE(w->BDJ->isEnabled());
    platform::ScopedPreviewCapture capture;
    w->BRZD->click();
    ASSERT_EQ(capture.count(), 1);
    EXPECT_EQ(capture.last().byName(QStringLiteral("YJ"))->text, QStringLiteral("￥500.00"));
}

TEST_P(ZRroomTest, AReservationCancelledElsewhereAfterThePickWritesNothing) {
    openWindow();
    pick(QStringLiteral("0101"));
    price(QStringLiteral("1"), QStringLiteral("100"));
    // Another workstation cancels the reservation meanwhile.
    workstation2(QStringLiteral("update KRYDK set F106_13='是' where F106_01='00000002'"));
    workstation2(QStringLiteral("update FJK set F103_04='空房间' where F103_01='0101'"));
    {
        test::ScriptedMessages m;
        m.expectConfirm(QStringLiteral("入住信息正确吗?"), true);
        m.expectInfo(kRoomStatusChangedMessage);
        w->BDJ->click();
        // Nothing was registered: no receipt.
        m.expectInfo(QStringLiteral("操作无效,请先登记!"));
        w->BRZD->click();
    }
    EXPECT_EQ(rows(QStringLiteral("RZK")), 0);
    EXPECT_EQ(roomStatus(QStringLiteral("0101")), QStringLiteral("空房间"));
    // Nothing was written, so BDJ stays enabled.
    EXPECT_TRUE(w->BDJ->isEnabled());

    // Taken up elsewhere: the reservation closed while the room still reads reserved here.
    workstation2(QStringLiteral("update FJK set F103_04='预定房' where F103_01='0101'"));
    workstation2(QStringLiteral("update KRYDK set F106_13='否' where F106_01='00000002'"));
    w->BSX->click();
    pick(QStringLiteral("0101"));
    price(QStringLiteral("1"), QStringLiteral("100"));
    workstation2(QStringLiteral("update KRYDK set F106_13='是' where F106_01='00000002'"));
    {
        test::ScriptedMessages m;
        m.expectConfirm(QStringLiteral("入住信息正确吗?"), true);
        m.expectInfo(kRoomStatusChangedMessage);
        w->BDJ->click();
    }
    EXPECT_EQ(rows(QStringLiteral("RZK")), 0);
    EXPECT_EQ(roomStatus(QStringLiteral("0101")), QStringLiteral("预定房"));
}

TEST_P(ZRroomTest, PickingARoomWithoutOpenReservationOrRegisteringBeforeAPickDoesNothing) {
    openWindow();
    // Nothing picked: "登记" does nothing (the strict presenter fails on any message).
    w->BDJ->click();
    EXPECT_EQ(rows(QStringLiteral("RZK")), 0);

    pick(QStringLiteral("0401"));
    ASSERT_EQ(w->DB10409->text(), QStringLiteral("李四"));
    workstation2(QStringLiteral("update KRYDK set F106_13='是' where F106_01='00000002'"));
    // Picking a room whose reservation is closed leaves nothing prepared, while the fields keep
    // the previous room.
    pick(QStringLiteral("0101")); // its reservation was cancelled elsewhere
    EXPECT_FALSE(w->prepared());
    EXPECT_EQ(w->DB10402->text(), QStringLiteral("0401")); // the fields keep what they showed
    EXPECT_EQ(w->DB10601->text(), QStringLiteral("00000003"));
    // and the previous pick can no longer be registered from them.
    clickExpectingInfo(w->BDJ, QStringLiteral("实际价不能为零!"));
    // Nothing is prepared, so leaving the rate computes nothing and the registration stays refused.
    price(QStringLiteral("1"), QStringLiteral("100"));
    EXPECT_TRUE(w->DB10406->text().isEmpty());
    // Without a prepared pick, the rate's exit computes no price, so the write is refused on the
    // missing price.
    clickExpectingInfo(w->BDJ, QStringLiteral("实际价不能为零!"));
    EXPECT_EQ(rows(QStringLiteral("RZK")), 0);
    EXPECT_EQ(closedFlag("00000003"), QStringLiteral("否"));
}

TEST_P(ZRroomTest, MissingPriceOrTotalIsRefused) {
    openWindow();
    pick(QStringLiteral("0401"));
    {
        test::ScriptedMessages m;
        // With no price computed yet, the write is refused before the confirmation is asked.
        m.expectInfo(QStringLiteral("实际价不能为零!")); // the rate was never left
        w->BDJ->click();
    }
    w->DB10405->setText(QStringLiteral("0.9"));
    leave(w->DB10405, w->DB10412);
    {
        test::ScriptedMessages m;
        m.expectInfo(QStringLiteral("总额不能为零!")); // the deposit was never left
        w->BDJ->click();
        // A missing total is refused with focus sent to the total field.
        EXPECT_EQ(QApplication::focusWidget(), w->DB10408);
    }
    EXPECT_EQ(rows(QStringLiteral("RZK")), 0);
}

TEST_P(ZRroomTest, ErrorsWhileRegisteringAreShownAndNothingIsWritten) {
    openWindow();
    pick(QStringLiteral("0401"));
    price(QStringLiteral("0.9"), QStringLiteral("500"));
    {
        // An address too long for its column makes the database reject the write with an error
        // box.
        w->DB10412->setText(QStringLiteral("上海市浦东新区世纪大道一百号国际金融中心大厦二十八层八号房间"));
        test::ScriptedMessages m;
        m.expectConfirm(QStringLiteral("入住信息正确吗?"), true);
        m.expectErrorBox(QStringLiteral("超过了"));
        w->BDJ->click();
    }
    // The failure leaves no partial writes: no guest row, no check-in, the reservation open and
    // the room still reserved.
    EXPECT_EQ(rows(QStringLiteral("LKDJK")), 0);
    EXPECT_EQ(rows(QStringLiteral("RZK")), 0);
    EXPECT_EQ(closedFlag("00000003"), QStringLiteral("否"));
    EXPECT_EQ(roomStatus(QStringLiteral("0401")), QStringLiteral("预定房"));
    // Corrected, the same prepared check-in registers.
    w->DB10412->setText(QStringLiteral("上海市"));
    test::ScriptedMessages m;
    m.expectConfirm(QStringLiteral("入住信息正确吗?"), true);
    m.expectInfo(QStringLiteral("入住登记成功!"));
    // The prepared check-in survives the error, so a corrected address registers at once.
    w->BDJ->click();
    EXPECT_EQ(rows(QStringLiteral("RZK")), 1);
}

TEST_P(ZRroomTest, ACheckInNumberTakenMeanwhileGivesTheNextOne) {
    openWindow();
    pick(QStringLiteral("0401"));
    ASSERT_EQ(w->DB10401->text(), QStringLiteral("00000001"));
    price(QStringLiteral("1"), QStringLiteral("100"));
    // Another check-in takes number 00000001 between the pick and the write.
    otherCheckIn(QStringLiteral("00000001"), QStringLiteral("0301"),
                 QDateTime(QDate(2024, 5, 2), QTime(14, 6)), 150, 0, 150);
    {
        test::ScriptedMessages m;
        m.expectConfirm(QStringLiteral("入住信息正确吗?"), true);
        m.expectInfo(QStringLiteral("入住登记成功!"));
        w->BDJ->click();
    }
    // The registration takes the next number, 00000002, and shows it in DB10401 in place of the
    // one shown at the pick.
    EXPECT_EQ(w->DB10401->text(), QStringLiteral("00000002"));
    EXPECT_EQ(rzk(QStringLiteral("00000002"), QStringLiteral("F104_02")).toString(), QStringLiteral("0401"));
    // The guest is registered with the number the check-in took.
    EXPECT_EQ(rowsOf({"select F117_02, F117_04 from LKDJK"}), QStringLiteral("00000002|李四|\n"));
    platform::ScopedPreviewCapture capture;
    w->BRZD->click();
    ASSERT_EQ(capture.count(), 1);
    // The receipt prints the number that was actually written, not the one shown at the pick.
    EXPECT_EQ(capture.last().byName(QStringLiteral("F104_01"))->text, QStringLiteral("00000002"));
}

// Runs every test above once for each of the two engines the macro covers.
LUMVARD_ON_BOTH_ENGINES(ZRroomTest);

} // namespace

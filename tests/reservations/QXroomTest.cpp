/*
 * Exercises the cancellation window TFQXroom against three reservations written by the second
 * workstation: 00000001 closed and 00000003 open on 0201, and 00000002 open on 0101, with both
 * rooms marked reserved. Picking a room through pickRoom fills the on-screen fields from its open
 * reservation. BDJ first asks whether to cancel and then whether to return the deposit, and BSX
 * refreshes the list. After each path the tests read back the closed flag, the room status, the
 * income journal KRXFK and the money ledger SKLSK, covering a refund, a kept deposit, a refusal,
 * moves inside a frame and changes made elsewhere between the pick and the click.
 */
#include "reservations/ReservationFixture.h"

#include "data/ledger/Ledger.h"
#include "data/rooms/RoomStatus.h"
#include "reservations/QXroom.h"
#include "reservations/YDroom.h"
#include "support/MdiHost.h"

#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>

using namespace lumvard;
using lumvard::reservations::TFQXroom;

namespace {

class QXroomTest : public test::ReservationFixture {
protected:
    void SetUp() override {
        test::ReservationFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // 0101 and 0201 reserved; 0201 has a closed reservation from before and an open one.
        reservation("00000001", "0201", 100, "是");
        reservation("00000002", "0101", 200, "否");
        reservation("00000003", "0201", 300, "否");
        // The other connection marks both rooms reserved before the window exists, so its first
        // list already shows them.
        workstation2(QStringLiteral("update FJK set F103_04='预定房' where F103_01 in ('0101', '0201')"));
        w = std::make_unique<TFQXroom>();
        ASSERT_TRUE(test::showActive(w.get()));
    }
    void TearDown() override {
        w.reset();
        test::ReservationFixture::TearDown();
    }

    // Writes one reservation row from the second workstation; closed is the F106_13 flag, 是 or 否,
    // and every row shares the guest, the operator 1001 and the time.
    void reservation(const char *number, const char *room, double deposit, const char *closed) {
        workstation2(
            QStringLiteral("insert into KRYDK (F106_01, F106_02, F106_03, F106_04, F106_05, F106_06, "
                           "F106_07, F106_08, F106_09, F106_10, F106_11, F106_13) values (:n, '散客', "
                           ":r, '张三', '身份证', '1101', '北京', :d, '138', '1001', :t, :c)"),
            {{QStringLiteral("n"), QString::fromLatin1(number)},
             {QStringLiteral("r"), QString::fromLatin1(room)},
             {QStringLiteral("d"), deposit},
             {QStringLiteral("t"), QStringLiteral("2024-05-01 09:30:00")},
             {QStringLiteral("c"), QString::fromUtf8(closed)}});
    }

    // Reads the flag through the fixture's connection, so it sees what the window committed.
    QString closedFlag(const QString &number) {
        return scalarOf(QStringLiteral("select F106_13 from KRYDK where F106_01=:n"),
                        {{QStringLiteral("n"), number}})
            .toString();
    }

    // An ASSERT inside this void helper leaves only the helper; the failure, naming the room, is
    // recorded, and the calling test goes on with whatever the window shows.
    void pick(const QString &room) { ASSERT_TRUE(pickRoom(w->FJGrid, w->Q103, room)) << room.toStdString(); }

    std::unique_ptr<TFQXroom> w;
};

TEST_P(QXroomTest, PickingShowsTheOpenReservationOfTheRoom) {
    EXPECT_EQ(w->LBCombox->itemText(0), QStringLiteral("所有预定房"));
    // The default entry lists only the two reserved rooms.
    EXPECT_EQ(roomsListed(w->Q103).size(), 2);
    // Choosing 标准间 by its text filters the list down to 0101, the only reserved room of that
    // category.
    w->LBCombox->setCurrentIndex(w->LBCombox->findText(QStringLiteral("标准间")));
    EXPECT_EQ(roomsListed(w->Q103), QStringList({QStringLiteral("0101")}));
    // Back to all reserved rooms so that 0201 can be picked.
    w->LBCombox->setCurrentIndex(0);

    pick(QStringLiteral("0201"));
    EXPECT_EQ(w->DB10601->text(), QStringLiteral("00000003")); // the open one, not the closed 00000001
    EXPECT_EQ(w->DB10603->text(), QStringLiteral("0201"));
    // Category and price (套房, 380) come from the room, not from the reservation.
    EXPECT_EQ(w->DB10614->text(), QStringLiteral("套房"));
    EXPECT_EQ(w->DB10615->text(), QStringLiteral("380"));
    // 300 is the deposit of 00000003; the closed 00000001 holds 100.
    EXPECT_EQ(w->DB10608->text(), QStringLiteral("300"));
    EXPECT_EQ(w->DB10604->text(), QStringLiteral("张三"));
    EXPECT_EQ(w->DB10611->text(), QStringLiteral("2024-05-01 09:30:00"));
    EXPECT_EQ(w->DB10610->text(), QStringLiteral("1001"));
}

TEST_P(QXroomTest, CancellingClosesTheReservationKeepsTheDepositAsIncomeAndFreesTheRoom) {
    // 0101 carries only 00000002, with 200 taken as its deposit.
    pick(QStringLiteral("0101"));
    {
        test::ScriptedMessages m;
        m.expectConfirm(QStringLiteral("取消此客房预定吗?"), true);
        m.expectConfirm(
            QStringLiteral("预定单00000002已收定金200.00元,退还给客人吗?(否:定金不退,记为定金没收)"), false);
        m.expectInfo(QStringLiteral("取消客房预定成功!"));
        // Yes to cancelling and no to the refund, so the deposit is kept.
        w->BDJ->click();
    }
    // Once cancelled, the button stays disabled until the window is refreshed.
    EXPECT_FALSE(w->BDJ->isEnabled());
    EXPECT_EQ(closedFlag(QStringLiteral("00000002")), QStringLiteral("是"));
    // The reservation keeps its deposit figure of 200; only its flag changes.
    EXPECT_DOUBLE_EQ(
        scalarOf(QStringLiteral("select F106_08 from KRYDK where F106_01='00000002'"), {}).toDouble(), 200.0);
    // Cancelling frees the room: 预定房 goes back to 空房间.
    EXPECT_EQ(roomStatus(QStringLiteral("0101")), QStringLiteral("空房间"));
    // Kept: the income report has it; no money moved.
    const QString income =
        scalarOf(QStringLiteral("select F105_01 from KRXFK where F105_04='定金没收' and F105_02='0101'"))
            .toString();
    // The kept deposit is booked as a 定金没收 income row of 200 for the room, found first by kind and
    // room and then by its number.
    EXPECT_DOUBLE_EQ(
        scalarOf(QStringLiteral("select F105_07 from KRXFK where F105_01=:n"), {{"n", income}}).toDouble(),
        200.0);
    // The income document stands at 20000 cents, the full 200.00.
    EXPECT_EQ(DocumentBalanceCents(db, LedgerDocument::Income, income), 20000);
    // No line reaches SKLSK: keeping a deposit moves no money.
    EXPECT_DOUBLE_EQ(scalarOf(QStringLiteral("select sum(F111_06) from SKLSK")).toDouble(), 0);
    // The other open reservation, on 0201, is untouched.
    EXPECT_EQ(closedFlag(QStringLiteral("00000003")), QStringLiteral("否"));

    // BSX refreshes the window: the button comes back, the fields clear and the list drops the
    // freed 0101.
    w->BSX->click();
    EXPECT_TRUE(w->BDJ->isEnabled());
    EXPECT_TRUE(w->DB10601->text().isEmpty());
    EXPECT_EQ(roomsListed(w->Q103), QStringList({QStringLiteral("0201")}));

    // The reservation window offers the room again.
    reservations::TFYDroom yd;
    ASSERT_TRUE(test::showActive(&yd));
    EXPECT_TRUE(roomsListed(yd.Q103).contains(QStringLiteral("0101")));
    yd.close();

    // A cancelled reservation is not found again: the room reserved once more without a journal row
    // shows nothing.
    workstation2(QStringLiteral("update FJK set F103_04='预定房' where F103_01='0101'"));
    // 0101 is reserved again with no open reservation behind it, so the closed 00000002 must not
    // be shown for it.
    w->BSX->click();
    pick(QStringLiteral("0101"));
    EXPECT_TRUE(w->DB10601->text().isEmpty());
    w->BDJ->click(); // nothing shown: nothing happens, no question
    // With nothing shown, the click leaves the room 预定房.
    EXPECT_EQ(roomStatus(QStringLiteral("0101")), QStringLiteral("预定房"));
}

TEST_P(QXroomTest, MovingTheWindowInTheFrameKeepsTheFilterAndTheShownReservation) {
    // The window made by SetUp is dropped so that a new one can be adopted by the frame host.
    w.reset();
    test::MdiHost host;
    w = std::make_unique<TFQXroom>();
    // adopt gives null when the window could not be placed in the frame.
    ASSERT_NE(host.adopt(w.get()), nullptr);
    w->LBCombox->setCurrentIndex(w->LBCombox->findText(QStringLiteral("套房")));
    pick(QStringLiteral("0201"));
    // cycle moves the window within the frame; the filter, the list and the shown reservation must
    // survive it.
    host.cycle(w.get());
    EXPECT_EQ(w->LBCombox->currentText(), QStringLiteral("套房"));
    EXPECT_EQ(roomsListed(w->Q103), QStringList({QStringLiteral("0201")}));
    EXPECT_EQ(w->DB10601->text(), QStringLiteral("00000003"));
    {
        test::ScriptedMessages m;
        m.expectConfirm(QStringLiteral("取消此客房预定吗?"), true);
        m.expectConfirm(
            QStringLiteral("预定单00000003已收定金300.00元,退还给客人吗?(否:定金不退,记为定金没收)"), true);
        m.expectInfo(QStringLiteral("取消客房预定成功!"));
        w->BDJ->click();
    }
    // After a second move the cancelled state holds and BDJ stays disabled.
    host.cycle(w.get());
    EXPECT_FALSE(w->BDJ->isEnabled());
    EXPECT_EQ(closedFlag(QStringLiteral("00000003")), QStringLiteral("是"));
    // Destroys the window while host still exists; otherwise the fixture would reset it only after
    // host is gone.
    w.reset();
}

TEST_P(QXroomTest, ADepositPaidBackGoesBackByItsMethod) {
    {
        // The second connection records, in its own committed transaction, a 50.50 deposit paid by
        // 微信 for 00000003.
        platform::Transaction t(db);
        RecordAdvanceDeposit(db, LedgerDocument::Reservation, QStringLiteral("00000003"), 50.5,
                             QStringLiteral("微信"), QStringLiteral("0201"), QStringLiteral("张三"),
                             QStringLiteral("1001"));
        t.commit();
    }
    pick(QStringLiteral("0201"));
    {
        test::ScriptedMessages m;
        m.expectConfirm(QStringLiteral("取消此客房预定吗?"), true);
        // The question quotes 50.50, the ledger's amount, not the 300 held in the reservation row.
        m.expectConfirm(
            QStringLiteral("预定单00000003已收定金50.50元,退还给客人吗?(否:定金不退,记为定金没收)"), true);
        m.expectInfo(QStringLiteral("取消客房预定成功!"));
        w->BDJ->click();
    }
    EXPECT_EQ(closedFlag(QStringLiteral("00000003")), QStringLiteral("是"));
    // The refund is a second line with the same method and the negated amount, so the
    // reservation's ledger lines sum to zero.
    EXPECT_EQ(
        rowsOf({"select F111_04, F111_05, F111_06 from SKLSK where F111_10='00000003' order by F111_01"}),
        QStringLiteral("定金|微信|50.5|\n退款|微信|-50.5|\n"));
    // A returned deposit leaves no income row in KRXFK.
    EXPECT_EQ(scalarOf(QStringLiteral("select count(*) from KRXFK")).toInt(), 0);
}

TEST_P(QXroomTest, NoToTheQuestionOrNothingShownChangesNothing) {
    w->BDJ->click(); // no reservation shown: no question
    pick(QStringLiteral("0101"));
    {
        test::ScriptedMessages m;
        // No to the first question, so the refund question never comes.
        m.expectConfirm(QStringLiteral("取消此客房预定吗?"), false);
        w->BDJ->click();
    }
    // Declining keeps the button enabled, the flag 否 and the room reserved.
    EXPECT_TRUE(w->BDJ->isEnabled());
    EXPECT_EQ(closedFlag(QStringLiteral("00000002")), QStringLiteral("否"));
    EXPECT_EQ(roomStatus(QStringLiteral("0101")), QStringLiteral("预定房"));
}

TEST_P(QXroomTest, AReservationChangedAtAnotherWorkstationIsNotCancelledHalfway) {
    struct Case {
        const char *what;
        const char *statement; // run by the other workstation between the pick and "取消"
    };
    // Each statement makes the picked reservation stale in a different way: its flag is closed, or
    // its room is no longer reserved.
    const Case cases[] = {
        {"taken up as a check-in", "update KRYDK set F106_13='是' where F106_01='00000002'"},
        {"room status changed", "update FJK set F103_04='入住房' where F103_01='0101'"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Every case restores 00000002 as open and 0101 as reserved, then refreshes and picks, so
        // each case starts from the same screen.
        workstation2(QStringLiteral("update KRYDK set F106_13='否' where F106_01='00000002'"));
        workstation2(QStringLiteral("update FJK set F103_04='预定房' where F103_01='0101'"));
        w->BSX->click();
        pick(QStringLiteral("0101"));
        workstation2(QString::fromUtf8(c.statement));
        // Captures the state the other workstation left; after the click both values must still
        // match, showing that the cancel wrote nothing.
        const QString flag = closedFlag(QStringLiteral("00000002"));
        const QString room = roomStatus(QStringLiteral("0101"));
        test::ScriptedMessages m;
        m.expectConfirm(QStringLiteral("取消此客房预定吗?"), true);
        // Both questions are still asked before the change is reported with
        // kRoomStatusChangedMessage.
        m.expectConfirm(
            QStringLiteral("预定单00000002已收定金200.00元,退还给客人吗?(否:定金不退,记为定金没收)"), false);
        m.expectInfo(kRoomStatusChangedMessage);
        w->BDJ->click();
        EXPECT_EQ(closedFlag(QStringLiteral("00000002")), flag);
        EXPECT_EQ(roomStatus(QStringLiteral("0101")), room);
        // The failed cancel leaves BDJ enabled for another attempt.
        EXPECT_TRUE(w->BDJ->isEnabled());
    }
}

LUMVARD_ON_BOTH_ENGINES(QXroomTest);

} // namespace

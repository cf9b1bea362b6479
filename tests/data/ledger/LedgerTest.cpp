// The money ledger over a guest's whole road: every money movement of the sales operations lands in
// SKLSK exactly once, the day's sums by method are what was typed, the cashier's shift holds the
// drawer's cash, a closed stay's payments add up to its charges, and a fault at any write of an
// operation leaves nothing of it behind.
#include "data/ledger/Ledger.h"
#include "data/SqlCreateTable.h"
#include "data/ledger/ExtraCharges.h"
#include "data/ledger/LedgerFixture.h"
#include "data/ledger/PaymentReports.h"
#include "data/rooms/RoomStatus.h"
#include "data/stays/Checkout.h"
#include "data/stays/DepositSupplement.h"
#include "data/stays/ReservationTakeUp.h"
#include "foundation/Clock.h"
#include "platform/Query.h"
#include "support/DataModuleTest.h"

#include <QSqlRecord>
#include <functional>

using namespace lumvard;

namespace {

TEST(Ledger, SumsAreKeptInWholeCentsRoundedHalfAwayFromZero) {
    const struct {
        double in;
        qint64 cents;
    } cases[] = {{1.005, 101},         {-1.005, -101}, {2.675, 268}, {100.5, 10050},
                 {150.0 * 1.5, 22500}, {0.004999, 0},  {-0.005, -1}, {1234567.895, 123456790}};
    for (const auto &c : cases)
        EXPECT_EQ(ToCents(c.in), c.cents) << c.in;
}

TEST(Ledger, PaymentMethodsComeFromTheConfigurationOrTheDefaults) {
    EXPECT_EQ(ParsePaymentMethods(QString()), DefaultPaymentMethods());
    EXPECT_EQ(ParsePaymentMethods(QStringLiteral(" ; ;")), DefaultPaymentMethods());
    EXPECT_EQ(ParsePaymentMethods(QStringLiteral("现金; 银联卡 ;;现金;挂帐")),
              (QStringList{QStringLiteral("现金"), QStringLiteral("银联卡"), QStringLiteral("挂帐")}));
    EXPECT_EQ(DefaultPaymentMethods().first(), QStringLiteral("现金"));
}

class LedgerTest : public test::LedgerFixture {};

TEST_P(LedgerTest, APaymentIsOnlyWrittenInsideItsOperationsTransaction) {
    Payment p;
    p.kind = PaymentKind::Supplement;
    p.amount = 10;
    EXPECT_THROW(RecordPayment(dm->DBConn, p), Error);
    EXPECT_EQ(scalarOf(QStringLiteral("select count(*) from SKLSK")).toInt(), 0);
}

// Numbers follow the highest (a stored "-1" is no number), and the last one, 99999999, is followed by
// a refusal that names it and writes nothing.
TEST_P(LedgerTest, APaymentTakesTheNextNumberAndTheLastOneIsFollowedByARefusal) {
    const auto pay = [this](double amount) {
        Payment p;
        p.operatorCode = QStringLiteral("1001");
        p.kind = PaymentKind::Supplement;
        p.method = QStringLiteral("现金");
        p.amount = amount;
        platform::Transaction t(dm->DBConn);
        RecordPayment(dm->DBConn, p);
        t.commit();
        return p.number;
    };
    EXPECT_EQ(pay(10), QStringLiteral("00000001"));
    run(QStringLiteral("insert into SKLSK (F111_01, F111_02, F111_06) values ('-1', '2026-03-01 10:00:00', "
                       "0), ('00000041', '2026-03-01 10:00:00', 0)"));
    EXPECT_EQ(pay(20), QStringLiteral("00000042"));
    run(QStringLiteral(
        "insert into SKLSK (F111_01, F111_02, F111_06) values ('99999999', '2026-03-01 10:00:00', 0)"));
    try {
        pay(30);
        ADD_FAILURE() << "a ninth digit was taken";
    } catch (const Error &e) {
        EXPECT_EQ(e.message(), QStringLiteral("收款流水号已用完,无法生成新编号!"));
    }
    EXPECT_EQ(scalarOf(QStringLiteral("select count(*) from SKLSK where F111_06=30")).toInt(), 0);
}

TEST_P(LedgerTest, EveryMoneyMovementOfAGuestsRoadIsInTheLedgerOnce) {
    const QDate today(2026, 3, 10);
    ScopedClock clock(QDateTime(today.addDays(-1), QTime(20, 0)));
    // Yesterday: a reservation paid by WeChat, and a guest who arrived with a cash deposit.
    reserve(QStringLiteral("00000001"), QStringLiteral("0101"), 100.50, QStringLiteral("微信"));
    CheckIn earlier = checkIn(QStringLiteral("0102"), 200, QStringLiteral("现金"));
    ASSERT_TRUE(RegisterCheckIn(*dm, earlier));

    clock.set(QDateTime(today, QTime(9, 0)));
    // Today: the reserved guest arrives; the reservation's deposit goes with the stay.
    const auto r = FindOpenReservation(dm->DBConn, QStringLiteral("0101"));
    ASSERT_TRUE(r.has_value());
    EXPECT_DOUBLE_EQ(r->carry, 100.50);
    CheckIn stay = checkIn(QStringLiteral("0101"), 300, QStringLiteral("现金"));
    stay.carried = r->carry;
    ASSERT_TRUE(TakeUpReservation(*dm, r->number, stay));
    // The earlier guest pays a further deposit by card.
    ASSERT_TRUE(SupplementDeposit(dm->DBConn, earlier.number, 200, 50.25, QStringLiteral("银行卡"),
                                  QStringLiteral("1001")));
    // Two charges to the arrived guest's room, one taken back.
    ExtraCharge minibar = extra(stay, "小酒吧", 2, 12.5);
    ExtraCharge laundry = extra(stay, "洗衣", 1, 30.335);
    ASSERT_TRUE(AddCharge(*dm, minibar));
    ASSERT_TRUE(AddCharge(*dm, laundry));
    EXPECT_DOUBLE_EQ(laundry.amount, 30.34);
    EXPECT_THROW(ReverseCharge(dm->DBConn, minibar.number, QStringLiteral(" ")), Error);
    ASSERT_TRUE(ReverseCharge(dm->DBConn, minibar.number, QStringLiteral("客人未消费")));
    EXPECT_FALSE(ReverseCharge(dm->DBConn, minibar.number, QStringLiteral("再次"))) << "reversed once only";

    // Checkout at 14:00 the next day would be 1.5 days; today it is one: 150 + the laundry.
    clock.set(QDateTime(today, QTime(11, 0)));
    const StayAccount account = ReadStayAccount(dm->DBConn, stay.number);
    EXPECT_DOUBLE_EQ(account.paidIn, 400.50); // deposit and the carried reservation deposit
    ASSERT_EQ(account.charges.size(), 1);
    EXPECT_DOUBLE_EQ(AmountDue(150, account), 180.34);
    Settlement s = settlement(QStringLiteral("0101"), 1);
    CheckoutPayment pay;
    pay.seen = account;
    // Everything paid in goes back in cash (the WeChat deposit too), the bill is paid by card.
    pay.refunds = QList<MethodAmount>{{QStringLiteral("现金"), 400.50}};
    pay.collectMethod = QStringLiteral("银行卡");
    ASSERT_TRUE(SettleStay(*dm, stay.number, s, pay));

    // The income: the room and the laundry, each a row of its own.
    EXPECT_EQ(scalarOf(QStringLiteral("select count(*) from KRXFK")).toInt(), 2);
    EXPECT_DOUBLE_EQ(scalarOf(QStringLiteral("select F105_07 from KRXFK where F105_04='洗衣'")).toDouble(),
                     30.34);
    EXPECT_EQ(scalarOf(QStringLiteral("select F112_10 from XFRZK where F112_01=:n"), {{"n", laundry.number}})
                  .toString(),
              ChargeState::Settled);
    EXPECT_EQ(scalarOf(QStringLiteral("select F112_10 from XFRZK where F112_01=:n"), {{"n", minibar.number}})
                  .toString(),
              ChargeState::Reversed);
    // The stay's ledger holds exactly its charges; the reservation's is empty.
    EXPECT_EQ(stayCents(stay.number), 15000 + 3034);
    EXPECT_EQ(DocumentBalanceCents(db, LedgerDocument::Reservation, r->number), 0);

    // Yesterday's report: the reservation by WeChat, the deposit in cash.
    const PaymentSums yesterday = day(today.addDays(-1));
    EXPECT_EQ(yesterday.count, 2);
    EXPECT_EQ(yesterday.byMethod.value(QStringLiteral("微信")), 10050);
    EXPECT_EQ(yesterday.byMethod.value(QStringLiteral("现金")), 20000);
    // Today's: every yuan taken or paid back once, the carried deposit netting to nothing.
    const PaymentSums sums = day(today);
    EXPECT_EQ(sums.byKind.value(PaymentKind::StayDeposit), 30000);
    EXPECT_EQ(sums.byKind.value(PaymentKind::CarriedOver), 0);
    EXPECT_EQ(sums.byKind.value(PaymentKind::Supplement), 5025);
    EXPECT_EQ(sums.byKind.value(PaymentKind::Refund), -40050);
    EXPECT_EQ(sums.byKind.value(PaymentKind::Collected), 18034);
    EXPECT_EQ(sums.byMethod.value(QStringLiteral("现金")), 30000 - 40050);
    EXPECT_EQ(sums.byMethod.value(QStringLiteral("银行卡")), 5025 + 18034);
    EXPECT_EQ(sums.total, 30000 + 5025 - 40050 + 18034);
    EXPECT_EQ(sums.refunds, -40050 - 10050); // the carried deposit leaves the reservation too

    // The cashier's first shift holds today's payments (the history before is no shift's); its cash is
    // the drawer's.
    const Shift shift = OpenShift(db, QStringLiteral("1001"));
    EXPECT_TRUE(shift.afterPayment.isEmpty());
    EXPECT_TRUE(shift.first);
    EXPECT_EQ(shift.since, QDateTime(today, QTime(0, 0)));
    platform::Query q(&db);
    const BoundStatement st = ShiftStatement(shift);
    q.setSql(st.sql);
    for (auto it = st.params.cbegin(); it != st.params.cend(); ++it)
        q.bindValue(it.key(), it.value());
    q.open();
    const PaymentSums shiftSums = SumPayments(q);
    EXPECT_EQ(shiftSums.cash(), 30000 - 40050);
    Handover h;
    ASSERT_TRUE(HandOver(*dm, shift, shiftSums.cash() / 100.0, 0.0, h));
    EXPECT_DOUBLE_EQ(h.difference, 100.50);
    // The next shift starts after it, empty.
    const Shift next = OpenShift(db, QStringLiteral("1001"));
    EXPECT_EQ(next.afterPayment, shift.lastPayment);
    EXPECT_TRUE(next.lastPayment.isEmpty());
    EXPECT_FALSE(HandOver(*dm, shift, 0, 0, h)) << "the same shift is handed over once";
}

TEST_P(LedgerTest, AShiftStartsAtTheLastHandoverOrTheStartOfTheDayAndNeverTakesTheHistoryBack) {
    ScopedClock clock(QDateTime(QDate(2026, 3, 9), QTime(18, 0)));
    CheckIn before = checkIn(QStringLiteral("0101"), 500, QStringLiteral("现金"));
    ASSERT_TRUE(RegisterCheckIn(*dm, before)); // yesterday's, never handed over
    clock.set(QDateTime(QDate(2026, 3, 10), QTime(8, 0)));
    auto cash = [&](const Shift &shift) {
        platform::Query q(&db);
        const BoundStatement st = ShiftStatement(shift);
        q.setSql(st.sql);
        for (auto it = st.params.cbegin(); it != st.params.cend(); ++it)
            q.bindValue(it.key(), it.value());
        q.open();
        return std::make_pair(q.recordCount(), SumPayments(q).cash());
    };
    // A first shift without a payment of today: empty, and so is the one after its handover.
    Shift first = OpenShift(db, QStringLiteral("1001"));
    EXPECT_EQ(ShiftStartText(first), QStringLiteral("本班自2026-03-10 00:00:00起(首班)"));
    EXPECT_EQ(cash(first), std::make_pair(0, qint64(0)));
    Handover h;
    ASSERT_TRUE(HandOver(*dm, first, 0, 0, h));
    EXPECT_EQ(h.since, first.since);
    clock.set(QDateTime(QDate(2026, 3, 10), QTime(9, 0)));
    Shift second = OpenShift(db, QStringLiteral("1001"));
    EXPECT_FALSE(second.first);
    EXPECT_EQ(second.since, QDateTime(QDate(2026, 3, 10), QTime(8, 0)));
    EXPECT_EQ(ShiftStartText(second), QStringLiteral("本班自上次交班2026-03-10 08:00:00起"));
    EXPECT_EQ(cash(second), std::make_pair(0, qint64(0)));
    // A payment of today belongs to it; another cashier's does not.
    CheckIn now = checkIn(QStringLiteral("0102"), 120, QStringLiteral("现金"));
    ASSERT_TRUE(RegisterCheckIn(*dm, now));
    CheckIn other = checkIn(QStringLiteral("0103"), 70, QStringLiteral("现金"));
    other.operatorCode = QStringLiteral("1002");
    ASSERT_TRUE(RegisterCheckIn(*dm, other));
    second = OpenShift(db, QStringLiteral("1001"));
    EXPECT_EQ(cash(second), std::make_pair(1, qint64(12000)));
    // The other cashier's first shift is today's.
    EXPECT_EQ(cash(OpenShift(db, QStringLiteral("1002"))), std::make_pair(1, qint64(7000)));
    // Past handovers are listed, the latest first, with the one before each.
    ASSERT_TRUE(HandOver(*dm, second, 120, 119.5, h));
    platform::Query list(&db);
    const BoundStatement st = HandoverListStatement(QStringLiteral("1001"));
    list.setSql(st.sql);
    for (auto it = st.params.cbegin(); it != st.params.cend(); ++it)
        list.bindValue(it.key(), it.value());
    list.open();
    ASSERT_EQ(list.recordCount(), 2);
    EXPECT_DOUBLE_EQ(list.fieldByName(QStringLiteral("F115_07")).asFloat(), -0.5);
    EXPECT_EQ(platform::Connection::dateTimeFromStorage(list.fieldByName(QStringLiteral("F115_03P")).value()),
              QDateTime(QDate(2026, 3, 10), QTime(8, 0)));
    list.next();
    EXPECT_TRUE(list.fieldByName(QStringLiteral("F115_03P")).isNull());
}

TEST_P(LedgerTest, AStayWhosePaymentsChangedAfterTheRoomWasChosenIsNotSettled) {
    ScopedClock clock(QDateTime(QDate(2026, 3, 10), QTime(9, 0)));
    CheckIn stay = checkIn(QStringLiteral("0101"), 100, QStringLiteral("现金"));
    ASSERT_TRUE(RegisterCheckIn(*dm, stay));
    CheckoutPayment pay;
    pay.seen = ReadStayAccount(dm->DBConn, stay.number);
    // Another workstation: a supplement, then a charge.
    ASSERT_TRUE(SupplementDeposit(db, stay.number, 100, 20, QStringLiteral("现金"), QStringLiteral("1002")));
    Settlement s = settlement(QStringLiteral("0101"), 1);
    const QString before = contents();
    EXPECT_FALSE(SettleStay(*dm, stay.number, s, pay));
    EXPECT_EQ(contents(), before);
    pay.seen = ReadStayAccount(dm->DBConn, stay.number);
    ExtraCharge meal = extra(stay, "早餐", 1, 25);
    ASSERT_TRUE(AddCharge(*dm, meal));
    EXPECT_FALSE(SettleStay(*dm, stay.number, s, pay));
    pay.seen = ReadStayAccount(dm->DBConn, stay.number);
    ASSERT_TRUE(SettleStay(*dm, stay.number, s, pay));
    EXPECT_EQ(stayCents(stay.number), 15000 + 2500);
    // A closed stay takes no more charges.
    ExtraCharge late = extra(stay, "早餐", 1, 25);
    EXPECT_FALSE(AddCharge(*dm, late));
}

TEST_P(LedgerTest, AStayFromBeforeTheLedgerIsPaidBackItsWholeDeposit) {
    ScopedClock clock(QDateTime(QDate(2026, 3, 10), QTime(9, 0)));
    run(QStringLiteral(
            "insert into RZK (F104_01, F104_02, F104_03, F104_06, F104_07, F104_08, F104_09, F104_15, "
            "F104_16) values ('00000007', '0103', '标准间', 150, 300, 450, '王五', :t, '否')"),
        {{"t", QDateTime(QDate(2026, 3, 9), QTime(9, 0))}});
    EXPECT_DOUBLE_EQ(StayPaidIn(db, QStringLiteral("00000007")), 300);
    ASSERT_TRUE(SupplementDeposit(dm->DBConn, QStringLiteral("00000007"), 300, 40));
    EXPECT_DOUBLE_EQ(StayPaidIn(db, QStringLiteral("00000007")), 340);

    // A stay since the ledger holds in the ledger all it paid: a deposit changed by a journal
    // correction pays nobody back what the ledger never took.
    clock.set(QDateTime(QDate(2026, 3, 10), QTime(10, 0)));
    CheckIn since = checkIn(QStringLiteral("0101"), 200, QStringLiteral("现金"));
    ASSERT_TRUE(RegisterCheckIn(*dm, since));
    run(QStringLiteral("update RZK set F104_07=2000, F104_08=2150 where F104_01=:n"), {{"n", since.number}});
    EXPECT_DOUBLE_EQ(StayPaidIn(db, since.number), 200);
    EXPECT_DOUBLE_EQ(StayPaidIn(db, QStringLiteral("00000007")), 340);
}

TEST_P(LedgerTest, ABookingsDepositIsRecordedAndCarriedIntoItsStay) {
    ASSERT_TRUE(test::CreateTables(*dm, engine(), {QStringLiteral("YDDK")}));
    ScopedClock clock(QDateTime(QDate(2026, 3, 10), QTime(9, 0)));
    for (const char *no : {"00000001", "00000002"})
        run(QStringLiteral("insert into YDDK (F109_01, F109_02, F109_03, F109_09, F109_10, F109_13) values "
                           "(:n, '0103', '2026-03-10', 88, '2026-03-12', '2026-03-01 10:00:00')"),
            {{QStringLiteral("n"), QString::fromLatin1(no)}});
    // One from before the ledger carries its stored deposit; one booked since carries what was paid.
    EXPECT_DOUBLE_EQ(BookingCarry(db, QStringLiteral("00000001")), 88);
    {
        platform::Transaction t(dm->DBConn);
        for (double amount : {50.0, 30.0})
            RecordAdvanceDeposit(dm->DBConn, LedgerDocument::Booking, QStringLiteral("00000002"), amount,
                                 QStringLiteral("支付宝"), QStringLiteral("0103"), QStringLiteral("赵六"),
                                 QStringLiteral("1001"));
        t.commit();
    }
    EXPECT_DOUBLE_EQ(BookingCarry(db, QStringLiteral("00000002")), 80);
    CheckIn stay = checkIn(QStringLiteral("0103"), 0, QStringLiteral("现金"));
    stay.carriedKind = LedgerDocument::Booking;
    stay.carriedNo = QStringLiteral("00000002");
    stay.carried = 80;
    ASSERT_TRUE(RegisterCheckIn(*dm, stay));
    EXPECT_EQ(DocumentBalanceCents(db, LedgerDocument::Booking, QStringLiteral("00000002")), 0);
    EXPECT_EQ(stayCents(stay.number), 8000);
    EXPECT_EQ(day(QDate(2026, 3, 10)).total, 8000) << "paid once; the carried pair nets to nothing";

    // A booking's deposit an older workstation wrote under the old word is the booking's all the same,
    // and is shown under the new one.
    run(QStringLiteral(
        "insert into SKLSK (F111_01, F111_02, F111_03, F111_04, F111_05, F111_06, F111_07, "
        "F111_08, F111_09, F111_10) values ('00000090', '2026-03-10 09:30:00', '1001', '定金', "
        "'微信', 66, '0103', '赵六', '预约', '00000001')"));
    EXPECT_DOUBLE_EQ(BookingCarry(db, QStringLiteral("00000001")), 66);
    EXPECT_EQ(DocumentBalanceByMethod(db, LedgerDocument::Booking, QStringLiteral("00000001")),
              (QList<std::pair<QString, qint64>>{{QStringLiteral("微信"), 6600}}));
    EXPECT_EQ(LedgerShownText(QStringLiteral("预约")), QStringLiteral("预订"));
    EXPECT_EQ(LedgerShownText(QStringLiteral("来自预约00000001")), QStringLiteral("来自预订00000001"));
    EXPECT_EQ(LedgerDocument::Booking, QStringLiteral("预订"));
}

TEST_P(LedgerTest, AReversalNamesItsReasonAndHappensOnce) {
    ScopedClock clock(QDateTime(QDate(2026, 3, 10), QTime(9, 0)));
    CheckIn stay = checkIn(QStringLiteral("0101"), 88.8, QStringLiteral("支付宝"));
    ASSERT_TRUE(RegisterCheckIn(*dm, stay));
    const QString number = scalarOf(QStringLiteral("select F111_01 from SKLSK")).toString();
    EXPECT_THROW(ReversePayment(dm->DBConn, number, QStringLiteral(" "), QStringLiteral("1001")), Error);
    Payment written;
    ASSERT_TRUE(
        ReversePayment(dm->DBConn, number, QStringLiteral("方式录错"), QStringLiteral("1001"), &written));
    EXPECT_DOUBLE_EQ(written.amount, -88.8);
    EXPECT_EQ(written.method, QStringLiteral("支付宝"));
    EXPECT_FALSE(ReversePayment(dm->DBConn, number, QStringLiteral("再次"), QStringLiteral("1001")));
    EXPECT_FALSE(
        ReversePayment(dm->DBConn, written.number, QStringLiteral("冲正的冲正"), QStringLiteral("1001")));
    EXPECT_EQ(stayCents(stay.number), 0);
    EXPECT_EQ(scalarOf(QStringLiteral("select count(*) from SKLSK")).toInt(), 2);
}

// A closed document's payments add up to its charges: they can no longer be reversed, only paid by
// another method, which leaves every sum but the methods' as it was.
TEST_P(LedgerTest, AClosedDocumentsPaymentIsPutRightByMethodOnly) {
    ScopedClock clock(QDateTime(QDate(2026, 3, 10), QTime(9, 0)));
    reserve(QStringLiteral("00000001"), QStringLiteral("0102"), 60, QStringLiteral("微信"));
    CheckIn open = checkIn(QStringLiteral("0101"), 200, QStringLiteral("现金"));
    ASSERT_TRUE(RegisterCheckIn(*dm, open));
    CheckIn settled = checkIn(QStringLiteral("0103"), 150, QStringLiteral("支付宝"));
    ASSERT_TRUE(RegisterCheckIn(*dm, settled));
    Settlement s = settlement(QStringLiteral("0103"), 1);
    CheckoutPayment pay;
    pay.seen = ReadStayAccount(dm->DBConn, settled.number);
    ASSERT_TRUE(SettleStay(*dm, settled.number, s, pay));
    auto paymentOf = [&](const QString &kind, const QString &no) {
        return scalarOf(QStringLiteral("select min(F111_01) from SKLSK where F111_09=:k and F111_10=:n"),
                        {{"k", kind}, {"n", no}})
            .toString();
    };
    const QString reservationPaid = paymentOf(LedgerDocument::Reservation, QStringLiteral("00000001"));
    const QString openPaid = paymentOf(LedgerDocument::Stay, open.number);
    const QString settledPaid = paymentOf(LedgerDocument::Stay, settled.number);

    // Refused with nothing written: a settled stay's deposit, a reservation closed meanwhile.
    run(QStringLiteral("update KRYDK set F106_13='是' where F106_01='00000001'"));
    for (const QString &number : {settledPaid, reservationPaid}) {
        SCOPED_TRACE(number.toStdString());
        const QString before = contents();
        try {
            ReversePayment(dm->DBConn, number, QStringLiteral("录错"), QStringLiteral("1001"));
            ADD_FAILURE() << "reversed";
        } catch (const Error &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("只能更正付款方式")))
                << e.message().toStdString();
        }
        EXPECT_EQ(contents(), before);
    }
    // The open stay's deposit is reversed; the stay then holds nothing.
    ASSERT_TRUE(ReversePayment(dm->DBConn, openPaid, QStringLiteral("录错"), QStringLiteral("1001")));
    EXPECT_EQ(stayCents(open.number), 0);

    // The settled stay was paid by WeChat, not Alipay: its sums stay, the day's methods move.
    const PaymentSums before = day(QDate(2026, 3, 10));
    EXPECT_THROW(ChangePaymentMethod(dm->DBConn, settledPaid, QStringLiteral("支付宝"), QStringLiteral("x"),
                                     QStringLiteral("1001")),
                 Error);
    ASSERT_TRUE(ChangePaymentMethod(dm->DBConn, settledPaid, QStringLiteral("微信"),
                                    QStringLiteral("客人用微信付的"), QStringLiteral("1002")));
    EXPECT_FALSE(ChangePaymentMethod(dm->DBConn, settledPaid, QStringLiteral("现金"), QStringLiteral("再次"),
                                     QStringLiteral("1002")))
        << "put right once; the new row is the one to put right now";
    const PaymentSums after = day(QDate(2026, 3, 10));
    EXPECT_EQ(after.total, before.total);
    EXPECT_EQ(after.byMethod.value(QStringLiteral("支付宝")),
              before.byMethod.value(QStringLiteral("支付宝")) - 15000);
    EXPECT_EQ(after.byMethod.value(QStringLiteral("微信")),
              before.byMethod.value(QStringLiteral("微信")) + 15000);
    EXPECT_EQ(stayCents(settled.number), 15000); // still its room charge
    EXPECT_EQ(scalarOf(QStringLiteral("select F111_04 from SKLSK where F111_09=:k and F111_10=:n and "
                                      "F111_05='微信'"),
                       {{"k", LedgerDocument::Stay}, {"n", settled.number}})
                  .toString(),
              PaymentKind::StayDeposit);
}

TEST_P(LedgerTest, AFaultAtAnyWriteOfAnOperationLeavesNothingOfIt) {
    ScopedClock clock(QDateTime(QDate(2026, 3, 10), QTime(9, 0)));
    reserve(QStringLiteral("00000001"), QStringLiteral("0101"), 60, QStringLiteral("微信"));
    CheckIn stay;
    const struct {
        const char *name;
        std::function<bool()> operation;
    } cases[] = {
        {"take-up with the carried deposit",
         [&] {
             stay = checkIn(QStringLiteral("0101"), 100, QStringLiteral("现金"));
             stay.carried = 60;
             return TakeUpReservation(*dm, QStringLiteral("00000001"), stay);
         }},
        {"check-in",
         [&] {
             CheckIn c = checkIn(QStringLiteral("0102"), 80, QStringLiteral("银行卡"));
             return RegisterCheckIn(*dm, c);
         }},
        {"supplement",
         [&] { return SupplementDeposit(dm->DBConn, stay.number, 100, 30, QStringLiteral("微信")); }},
        {"charge",
         [&] {
             ExtraCharge c = extra(stay, "洗衣", 1, 20);
             return AddCharge(*dm, c);
         }},
        {"checkout",
         [&] {
             Settlement s = settlement(QStringLiteral("0101"), 1);
             CheckoutPayment pay;
             pay.seen = ReadStayAccount(dm->DBConn, stay.number);
             return SettleStay(*dm, stay.number, s, pay);
         }},
        {"method put right",
         [&] {
             const QString first = scalarOf(QStringLiteral("select min(F111_01) from SKLSK where F111_10=:n"),
                                            {{"n", stay.number}})
                                       .toString();
             return ChangePaymentMethod(dm->DBConn, first, QStringLiteral("支付宝"), QStringLiteral("录错"),
                                        QStringLiteral("1001"));
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_GE(faultAtEachStatement(c.operation, [&] { return contents(); }), 2)
            << "an operation of the ledger writes at least two rows";
    }
    EXPECT_EQ(stayCents(stay.number), 15000 + 2000);
}

LUMVARD_ON_BOTH_ENGINES(LedgerTest);

} // namespace

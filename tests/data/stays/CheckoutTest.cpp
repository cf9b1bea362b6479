// The checkout's money: what a stay holds by the method it was paid with (a carried reservation deposit
// by the reservation's methods), the net that goes back the way it came in or is collected by the
// method chosen, all in the settlement's one transaction, and the bill's sums.
#include "data/stays/Checkout.h"

#include "data/SqlCreateTable.h"
#include "data/housekeeping/CleanMarks.h"
#include "data/housekeeping/CleanState.h"
#include "data/ledger/Ledger.h"
#include "data/registration/Registration.h"
#include "data/rooms/RoomStatus.h"
#include "data/stays/DepositSupplement.h"
#include "data/stays/ReservationTakeUp.h"
#include "foundation/Clock.h"
#include "support/DataModuleTest.h"

#include <QMap>
#include <cmath>

using namespace lumvard;

namespace {

// Keeps the pairs in the order given, and the order matters: it stands for the order in which the
// money was paid in.
QList<MethodAmount> methods(std::initializer_list<std::pair<const char *, double>> list) {
    QList<MethodAmount> out;
    for (const auto &[m, a] : list)
        out.append({QString::fromUtf8(m), a});
    return out;
}

// Each part is printed to two decimals, so comparing two descriptions compares the lists in order
// and to the cent, with no floating-point equality on amounts.
QString describe(const QList<MethodAmount> &list) {
    QStringList parts;
    for (const MethodAmount &m : list)
        parts << QStringLiteral("%1 %2").arg(m.method).arg(m.amount, 0, 'f', 2);
    return parts.join(QStringLiteral(", "));
}

// The charges come off what was paid in the order it was paid: what is left goes back, the last paid
// first, each part by its own method.
TEST(Checkout, WhatGoesBackByDefaultIsTheRestOfEachMethodTheLastPaidFirst) {
    // Worked case: 300 by WeChat and 50 in cash against 255.34. The charges come off the WeChat
    // 300 first, leaving 44.66 of it, and the cash 50 is untouched, so both go back. With card 100
    // and cash 200 against 150, the card is used up and 50 comes off the cash, so only cash 150
    // goes back.
    const struct {
        const char *name;
        QList<MethodAmount> paidIn;
        double due;
        QList<MethodAmount> back;
    } cases[] = {
        {"one method", methods({{"微信", 300}}), 255.34, methods({{"微信", 44.66}})},
        {"the cash paid last goes back first", methods({{"微信", 300}, {"现金", 50}}), 255.34,
         methods({{"微信", 44.66}, {"现金", 50}})},
        {"the charges take all of the first", methods({{"银行卡", 100}, {"现金", 200}}), 150,
         methods({{"现金", 150}})},
        {"nothing left", methods({{"微信", 100}, {"现金", 50}}), 150, {}},
        {"owed more than paid", methods({{"微信", 100}}), 180.5, {}},
        {"nothing paid", {}, 99, {}},
        {"a method below nothing pays nothing back", methods({{"支付宝", 60}, {"微信", -60}, {"现金", 100}}),
         30, methods({{"现金", 70}})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        StayAccount a;
        a.paidInByMethod = c.paidIn;
        // paidIn is kept equal to the methods' total, as the code under test reads both the sum
        // and the breakdown.
        a.paidIn = MethodsTotal(c.paidIn);
        const QList<MethodAmount> back = DefaultRefunds(a, c.due);
        EXPECT_EQ(describe(back), describe(c.back));
        // Whatever the default refunds are, what is left to collect is the shortfall or nothing.
        // Owing 180.5 against 100 paid gives 80.5, and the negative-method case gives max(0, 30 -
        // 100) = 0.
        EXPECT_DOUBLE_EQ(AmountToCollect(c.due, a, back), std::max(0.0, c.due - a.paidIn));
    }
}

TEST(Checkout, APaymentThatLeavesTheGuestsMoneyOrIsNoAmountIsRefused) {
    CheckoutPayment pay;
    // 350 paid against 255.34 due means at least 350 - 255.34 = 94.66 must go back. That is the
    // floor in the "too little back" refusals.
    pay.seen.paidIn = 350;
    pay.seen.paidInByMethod = methods({{"微信", 300}, {"现金", 50}});
    const double due = 255.34;
    const struct {
        const char *name;
        std::optional<QList<MethodAmount>> refunds;
        QString collectMethod;
        const char *refusal;
    } cases[] = {
        {"by default", std::nullopt, QStringLiteral("现金"), ""},
        {"all back, the bill by card", methods({{"微信", 300}, {"现金", 50}}), QStringLiteral("银行卡"), ""},
        {"the WeChat part in cash", methods({{"现金", 94.66}}), QStringLiteral("现金"), ""},
        {"too little back", methods({{"微信", 44.66}}), QStringLiteral("现金"),
         "退还金额合计不能少于94.66元!"},
        {"nothing back", methods({}), QStringLiteral("现金"), "退还金额合计不能少于94.66元!"},
        {"a negative refund", methods({{"微信", 144.66}, {"现金", -50}}), QStringLiteral("现金"),
         "退还金额不能为负数!"},
        {"a refund beyond the limit", methods({{"微信", 1e17}}), QStringLiteral("现金"),
         "退还金额不能超过9,999,999.99元!"},
        {"a refund without a method", methods({{"", 94.66}}), QStringLiteral("现金"), "退还方式不能为空!"},
        {"something to collect without a method", methods({{"微信", 300}, {"现金", 50}}), QString(),
         "收款方式不能为空!"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // std::nullopt leaves the refunds to the default, so it must be reset before each case,
        // since the same payment object is reused.
        pay.refunds = c.refunds;
        pay.collectMethod = c.collectMethod;
        EXPECT_EQ(CheckoutPaymentRefusal(due, pay), QString::fromUtf8(c.refusal));
    }
}

class CheckoutTest : public test::DataModuleTest {
protected:
    void SetUp() override {
        test::DataModuleTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        openWith({QStringLiteral("FJK"), QStringLiteral("RZK"), QStringLiteral("KRXFK"),
                  QStringLiteral("KRYDK"), QStringLiteral("SKLSK"), QStringLiteral("XFRZK")});
        if (HasFatalFailure()) return;
        // Three vacant rooms at 150 each, so the settlement tests can give each case its own room.
        for (const char *room : {"0101", "0102", "0103"})
            run(QStringLiteral("insert into FJK (F103_01, F103_02, F103_03, F103_04, F103_05) "
                               "values (:r, '标准间', '一楼', '空房间', 150)"),
                {{QStringLiteral("r"), QString::fromLatin1(room)}});
    }

    // A reservation of `room` with 60 paid by Alipay, taken up on arrival with 300 by WeChat; 50 more
    // in cash later; a charge of 30.34 for laundry.
    QString stayPaidThreeWays(const QString &room) {
        {
            // The room's change to reserved, the reservation row and its Alipay deposit commit
            // together, and FindOpenReservation then finds the committed reservation.
            platform::Transaction t(dm->DBConn);
            EXPECT_TRUE(ChangeRoomStatus(dm->DBConn, room, RoomStatusWord::Vacant, RoomStatusWord::Reserved));
            const QString no =
                NextSerialNo(*dm, QStringLiteral("KRYDK"), QStringLiteral("F106_01"), 8, false);
            platform::Command::run(
                dm->DBConn,
                QStringLiteral("insert into KRYDK (F106_01, F106_03, F106_04, F106_08, F106_11, "
                               "F106_13) values (:n, :r, '李四', 60, :t, '否')"),
                {{QStringLiteral("n"), no}, {QStringLiteral("r"), room}, {QStringLiteral("t"), Now()}});
            RecordAdvanceDeposit(dm->DBConn, LedgerDocument::Reservation, no, 60, QStringLiteral("支付宝"),
                                 room, QStringLiteral("李四"), QStringLiteral("1001"));
            t.commit();
        }
        const auto r = FindOpenReservation(dm->DBConn, room);
        EXPECT_TRUE(r.has_value());
        CheckIn c;
        c.number = NextCheckInNumber(*dm);
        c.room = room;
        c.category = QStringLiteral("标准间");
        c.standardPrice = 150;
        c.actualPrice = 150;
        c.deposit = 300;
        c.payMethod = QStringLiteral("微信");
        c.guest = QStringLiteral("李四");
        c.operatorCode = QStringLiteral("1001");
        c.checkedInAt = Now();
        // The reservation's deposit is carried into the check-in rather than paid again. This is
        // why the stay later counts 60 by Alipay with no payment of its own.
        c.carried = r->carry;
        // The guest and a companion are registered with the check-in.
        registration::Guest li, wang;
        li.name = QStringLiteral("李四");
        li.documentNo = QStringLiteral("11010519491231002X");
        wang.name = QStringLiteral("王五");
        wang.documentNo = QStringLiteral("440304198511205615");
        QList<registration::Guest> people{li, wang};
        // The callback registers both guests as part of the take-up, and returning true lets it go
        // on. The checkout test later expects these two people to leave with the settlement.
        EXPECT_TRUE(TakeUpReservation(*dm, r->number, c, [&] {
            registration::RegisterGuests(dm->DBConn, c.number, c.checkedInAt, people, c.operatorCode);
            return true;
        }));
        // The deposit seen is 300, the check-in's own deposit, so the carried 60 is not in it.
        // After this the deposit is 350.
        EXPECT_TRUE(SupplementDeposit(dm->DBConn, c.number, 300, 50, QStringLiteral("现金")));
        ExtraCharge laundry;
        laundry.checkInNo = c.number;
        laundry.room = room;
        laundry.item = QStringLiteral("洗衣");
        // Three decimals on purpose: the balance checks expect 3034 cents, so the charge is held
        // to the cent.
        laundry.price = 30.335;
        EXPECT_TRUE(AddCharge(*dm, laundry));
        return c.number;
    }

    // One day at 150 gives a room charge of 150. With the laundry 30.34, the bill due is 180.34.
    Settlement settlement(const QString &room, double days) {
        Settlement s;
        s.number = NextSettlementNumber(*dm);
        s.room = room;
        s.category = QStringLiteral("标准间");
        s.price = 150;
        s.days = days;
        s.charge = RoomCharge(150, days);
        s.operatorCode = QStringLiteral("1001");
        s.cashierTime = Now();
        s.settledOn = Today();
        return s;
    }

    // What the ledger holds by method, as the statements of the card, WeChat and Alipay show it: the
    // methods that hold anything, in cents.
    QString byMethod() {
        // Each amount is rounded to cents before summing, so float noise cannot make two equal
        // totals differ. Methods that net to zero are dropped, as Alipay is once its 60 goes back.
        QSqlQuery q =
            db.run(QStringLiteral("select F111_05, sum(round(F111_06*100)) from SKLSK group by F111_05"));
        QMap<QString, qint64> sums;
        while (q.next())
            sums[q.value(0).toString().trimmed()] = qint64(std::llround(q.value(1).toDouble()));
        q.finish();
        QStringList out;
        for (auto it = sums.cbegin(); it != sums.cend(); ++it)
            if (it.value() != 0) out << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
        return out.join(QStringLiteral(", "));
    }
    // Only the ledger rows tagged with this settlement number, in row order, each printed as
    // kind|method|amount with two decimals.
    QString checkoutRows(const QString &settlementNo) {
        QSqlQuery q = db.run(QStringLiteral("select F111_04, F111_05, F111_06 from SKLSK where F111_11=:s "
                                            "order by F111_01"),
                             {{QStringLiteral("s"), settlementNo}});
        QStringList out;
        while (q.next())
            out << QStringLiteral("%1|%2|%3")
                       .arg(q.value(0).toString(), q.value(1).toString(),
                            QString::number(q.value(2).toDouble(), 'f', 2));
        q.finish();
        return out.join(QLatin1Char(' '));
    }
    // A snapshot of every table a settlement touches, compared before and after to prove a refused
    // or failed settlement wrote nothing.
    QString contents() {
        return rowsOf({"select F104_01, F104_16 from RZK order by F104_01",
                       "select F105_01, F105_04, F105_07 from KRXFK order by F105_01",
                       "select F111_01, F111_04, F111_05, F111_06 from SKLSK order by F111_01",
                       "select F112_01, F112_10 from XFRZK order by F112_01",
                       "select F120_01, F120_02, F120_03 from QJZTK order by F120_01",

                       "select F117_01, F117_17, F117_18 from LKDJK order by F117_01"});
    }
};

TEST_P(CheckoutTest, AStayHoldsWhatWasPaidInByTheMethodsItWasPaidWith) {
    ScopedClock clock(QDateTime(QDate(2026, 3, 10), QTime(9, 0)));
    const QString stay = stayPaidThreeWays(QStringLiteral("0101"));
    const StayAccount a = ReadStayAccount(dm->DBConn, stay);
    // 300 by WeChat at check-in, the carried 60 by Alipay, and 50 in cash: 410.
    EXPECT_DOUBLE_EQ(a.paidIn, 410);
    // The carried deposit is the reservation's Alipay money, not a method of its own.
    EXPECT_EQ(describe(a.paidInByMethod), QStringLiteral("微信 300.00, 支付宝 60.00, 现金 50.00"));
    // A stay from before the ledger holds its deposit in cash.
    run(QStringLiteral("delete from SKLSK"));
    // A stay with a deposit of 280 and no ledger rows at all, because the ledger was just emptied.
    // With nothing by method to read, its deposit counts as cash.
    run(QStringLiteral(
        "insert into RZK (F104_01, F104_02, F104_06, F104_07, F104_08, F104_15, F104_16) values "
        "('00000009', '0103', 150, 280, 430, '2026-03-09 10:00:00', '否')"));
    EXPECT_EQ(describe(ReadStayAccount(dm->DBConn, QStringLiteral("00000009")).paidInByMethod),
              QStringLiteral("现金 280.00"));
}

// What goes back goes back by the methods it came in unless the operator records otherwise; what is
// owed is collected by the method chosen. Either way the ledger by method is what changed hands.
TEST_P(CheckoutTest, TheSettlementWritesTheNetByTheMethodsRecorded) {
    const struct {
        const char *name;
        std::optional<QList<MethodAmount>> refunds;
        const char *collectMethod;
        const char *rows;     // the checkout's ledger rows
        const char *byMethod; // the whole ledger by method afterwards, in cents
    } cases[] = {
        {"by the methods it came in", std::nullopt, "现金",
         "退款|微信|-119.66 退款|支付宝|-60.00 退款|现金|-50.00", "微信 18034"},
        {"all back in cash, the bill by card", methods({{"现金", 410}}), "银行卡",
         "退款|现金|-410.00 结算|银行卡|180.34", "微信 30000, 支付宝 6000, 现金 -36000, 银行卡 18034"},
    };
    // round gives each case its own room (0101, then 0102) and its own days (arrival on day 10 or
    // 12, settlement the next day). The second case's stay then never meets the first.
    int round = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Emptying the ledger first makes byMethod show only this case's money.
        run(QStringLiteral("delete from SKLSK"));
        ScopedClock clock(QDateTime(QDate(2026, 3, 10 + 2 * round), QTime(9, 0)));
        const QString room = QStringLiteral("010%1").arg(++round);
        const QString stay = stayPaidThreeWays(room);
        clock.set(QDateTime(QDate(2026, 3, 11 + 2 * (round - 1)), QTime(10, 0)));
        Settlement s = settlement(room, 1);
        CheckoutPayment pay;
        pay.seen = ReadStayAccount(dm->DBConn, stay);
        pay.refunds = c.refunds;
        pay.collectMethod = QString::fromUtf8(c.collectMethod);
        // Default case: 180.34 comes off the WeChat 300, so 119.66 WeChat, 60 Alipay and 50 cash
        // go back, leaving WeChat 18034 cents. Card case: all 410 go back in cash, so cash nets 50
        // - 410 = -360 and the card collects 180.34.
        ASSERT_TRUE(SettleStay(*dm, stay, s, pay));
        EXPECT_EQ(checkoutRows(s.number), QString::fromUtf8(c.rows));
        EXPECT_EQ(byMethod(), QString::fromUtf8(c.byMethod));
        // The stay's own balance is its charges, 150 + 30.34, whichever way the money moved at
        // checkout.
        EXPECT_EQ(DocumentBalanceCents(db, LedgerDocument::Stay, stay), 15000 + 3034);
        const Bill bill = ReadBill(db, stay, s.number);
        EXPECT_DOUBLE_EQ(bill.due, 180.34);
        EXPECT_DOUBLE_EQ(bill.paidIn, 410);
        // Both cases net the same: 229.66 back with nothing collected, or 410 back with 180.34
        // collected.
        EXPECT_DOUBLE_EQ(bill.paidBack - bill.collected, 410 - 180.34);
        EXPECT_EQ(bill.settledAt, s.cashierTime);
        // The stay's people left with the settlement, each with a departure to report.
        const QList<registration::Guest> people = registration::StayGuests(db, stay);
        ASSERT_EQ(people.size(), 2);
        for (const registration::Guest &g : people) {
            // Each guest's departure is the cashier time, and the record to report contains the
            // checkout word.
            EXPECT_EQ(g.leftAt, s.cashierTime);
            EXPECT_TRUE(g.upload.records.contains(QStringLiteral("退房"))) << g.upload.records.toStdString();
        }
    }
}

TEST_P(CheckoutTest, ARefusedPaymentOrAStayChangedMeanwhileWritesNothing) {
    ScopedClock clock(QDateTime(QDate(2026, 3, 10), QTime(9, 0)));
    const QString stay = stayPaidThreeWays(QStringLiteral("0101"));
    clock.set(QDateTime(QDate(2026, 3, 11), QTime(10, 0)));
    Settlement s = settlement(QStringLiteral("0101"), 1);
    CheckoutPayment pay;
    pay.seen = ReadStayAccount(dm->DBConn, stay);
    pay.refunds = methods({{"现金", 50}}); // the house would keep 179.66 of the guest's money
    const QString before = contents();
    // 50 back is below the 229.66 that must go back, so the settlement throws before writing
    // anything.
    EXPECT_THROW(SettleStay(*dm, stay, s, pay), Error);
    EXPECT_EQ(contents(), before);
    // The same payment, after another workstation took a supplement: refused as changed.
    pay.refunds.reset();
    // The supplement is taken from the 350 deposit, so the 410 in pay.seen is stale. SettleStay
    // then returns false instead of throwing, and the tables keep the supplement and nothing more.
    ASSERT_TRUE(SupplementDeposit(db, stay, 350, 10, QStringLiteral("现金")));
    const QString changed = contents();
    EXPECT_FALSE(SettleStay(*dm, stay, s, pay));
    EXPECT_EQ(contents(), changed);
}

TEST_P(CheckoutTest, AFaultAtAnyStatementOfASettlementLeavesNothingOfIt) {
    ScopedClock clock(QDateTime(QDate(2026, 3, 10), QTime(9, 0)));
    const QString stay = stayPaidThreeWays(QStringLiteral("0101"));
    clock.set(QDateTime(QDate(2026, 3, 11), QTime(10, 0)));
    // The first callable runs a full settlement with all 410 refunded and the bill by card, and
    // the second gives the snapshot to compare. The count returned must cover every statement the
    // message lists.
    const int faults = faultAtEachStatement(
        [&] {
            Settlement s = settlement(QStringLiteral("0101"), 1);
            CheckoutPayment pay;
            pay.seen = ReadStayAccount(dm->DBConn, stay);
            pay.refunds = methods({{"微信", 300}, {"支付宝", 60}, {"现金", 50}});
            pay.collectMethod = QStringLiteral("银行卡");
            return SettleStay(*dm, stay, s, pay);
        },
        [&] { return contents(); });
    EXPECT_GE(faults, 6) << "the settlement, the charge's income and settling, three refunds, the collection";
    // Whatever faults were injected, the stay's balance is still just its charges.
    EXPECT_EQ(DocumentBalanceCents(db, LedgerDocument::Stay, stay), 15000 + 3034);
}

// The guest is gone: the settlement leaves the room "脏" whatever it was, its word for the question
// that follows, and the other rooms as they were.
TEST_P(CheckoutTest, TheSettlementLeavesTheRoomDirty) {
    ScopedClock clock(QDateTime(QDate(2026, 3, 10), QTime(9, 0)));
    const QString stay = stayPaidThreeWays(QStringLiteral("0101"));
    // The room is marked from clean to inspected by operator 1002 before checkout, to show that
    // the settlement overrides whatever state it had.
    ASSERT_TRUE(housekeeping::MarkRoom(db, QStringLiteral("0101"), {housekeeping::CleanWord::Clean, 0},
                                       housekeeping::CleanWord::Inspected, QStringLiteral("1002"), Now()));
    clock.set(QDateTime(QDate(2026, 3, 11), QTime(10, 0)));
    Settlement s = settlement(QStringLiteral("0101"), 1);
    CheckoutPayment pay;
    pay.seen = ReadStayAccount(dm->DBConn, stay);
    pay.collectMethod = QStringLiteral("现金");
    ASSERT_TRUE(SettleStay(*dm, stay, s, pay));
    // The room's row now carries the settlement's operator 1001 rather than the 1002 who marked
    // it.
    EXPECT_EQ(rowsOf({"select F120_01, F120_02, F120_03, F120_05 from QJZTK order by F120_01",
                      "select F103_04 from FJK where F103_01='0101'"}),
              QStringLiteral("0101|脏|2|1001|\n入住房|\n"));
    // Only the settled room is touched: 0102 keeps its clean state.
    EXPECT_EQ(housekeeping::CleanStateOf(db, QStringLiteral("0102")), housekeeping::CleanWord::Clean);
}

LUMVARD_ON_BOTH_ENGINES(CheckoutTest);

} // namespace

// The night audit on a small house: a stay charged night by night and settled with a half day, the
// decisions on guests due who have not come and stays due out still in, the day's record and report,
// the nightly steps inside the close, the lock of closed days and the automatic close of missed days.
#include "data/audit/NightAudit.h"
#include "data/SchemaCompletion.h"
#include "data/audit/AutoClose.h"
#include "data/audit/BusinessDay.h"
#include "data/audit/ClosedDays.h"
#include "data/audit/DayReport.h"
#include "data/audit/DayTotals.h"
#include "data/calendar/AdvanceBookings.h"
#include "data/calendar/OccupancyFigures.h"
#include "data/calendar/RoomNights.h"
#include "data/housekeeping/CleanState.h"
#include "data/ledger/ExtraCharges.h"
#include "data/ledger/Ledger.h"
#include "data/ledger/RoomCharges.h"
#include "data/stays/Checkout.h"
#include "data/stays/DepositSupplement.h"
#include "data/stays/FrontDesk.h"
#include "foundation/Clock.h"
#include "support/DataModuleTest.h"

#include <cmath>

using namespace lumvard;

namespace {

const QDate kDay1(2026, 12, 1);

QDateTime at(const QDate &day, int hour, int minute = 0) {
    return QDateTime(day, QTime(hour, minute));
}

class NightAuditTest : public test::DataModuleTest {
protected:
    void SetUp() override {
        test::DataModuleTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        openWith({QStringLiteral("FJK"), QStringLiteral("RZK"), QStringLiteral("KRXFK"),
                  QStringLiteral("KRYDK"), QStringLiteral("YDDK"), QStringLiteral("SKLSK"),
                  QStringLiteral("XFRZK"), QStringLiteral("YYRK")});
        if (HasFatalFailure()) return;
        for (const char *room : {"0101", "0102", "0103"})
            run(QStringLiteral("insert into FJK (F103_01, F103_02, F103_03, F103_04, F103_05) "
                               "values (:r, '标准间', '一楼', '空房间', 200)"),
                {{QStringLiteral("r"), QString::fromLatin1(room)}});
        clock = std::make_unique<ScopedClock>(at(kDay1, 9));
        platform::Transaction t(dm->DBConn);
        OpenFirstBusinessDay(dm->DBConn, kDay1);
        t.commit();
    }
    void TearDown() override {
        clock.reset();
        test::DataModuleTest::TearDown();
    }

    std::unique_ptr<ScopedClock> clock; // the time every operation runs at

    QString checkIn(const QString &room, const QDateTime &when, const QDate &departure, double price = 200,
                    double deposit = 500) {
        clock->set(when);
        CheckIn c;
        c.number = NextCheckInNumber(*dm);
        c.room = room;
        c.category = QStringLiteral("标准间");
        c.standardPrice = price;
        c.actualPrice = price;
        c.deposit = deposit;
        c.guest = QStringLiteral("王五");
        c.operatorCode = QStringLiteral("1001");
        c.checkedInAt = when;
        c.plannedDeparture = departure;
        EXPECT_TRUE(RegisterCheckIn(*dm, c));
        return c.number;
    }

    Settlement checkout(const QString &stay, const QString &room, const QDateTime &when, double price = 200) {
        clock->set(when);
        const QDateTime in = platform::Connection::dateTimeFromStorage(scalarOf(
            QStringLiteral("select F104_15 from RZK where F104_01=:n"), {{QStringLiteral("n"), stay}}));
        Settlement s;
        s.number = NextSettlementNumber(*dm);
        s.room = room;
        s.category = QStringLiteral("标准间");
        s.price = price;
        s.days = StayDays(in, when);
        s.charge = RoomCharge(price, s.days);
        s.operatorCode = QStringLiteral("1001");
        s.cashierTime = when;
        s.settledOn = when.date();
        CheckoutPayment pay;
        pay.seen = ReadStayAccount(dm->DBConn, stay);
        EXPECT_TRUE(SettleStay(*dm, stay, s, pay));
        return s;
    }

    CloseOutcome close(const QDate &day, const QDateTime &when, const QList<ArrivalChoice> &arrivals = {},
                       const QList<DepartureChoice> &departures = {},
                       std::optional<QList<NightlyStep>> steps = QList<NightlyStep>{}) {
        clock->set(when);
        CloseRequest r;
        r.day = day;
        r.operatorCode = QStringLiteral("1001");
        r.arrivals = arrivals;
        r.departures = departures;
        r.backup = false;
        r.steps = steps;
        return CloseBusinessDay(*dm, r);
    }

    // Closes `day` with the automatic close's choices, at 01:00 the next morning.
    CloseOutcome closeAsSeen(const QDate &day) {
        clock->set(at(day.addDays(1), 1));
        CloseRequest r =
            AutomaticRequest(ReadAuditChecks(dm->DBConn, QStringLiteral("PC1")), QStringLiteral("1001"));
        r.day = day;
        r.backup = false;
        r.steps = QList<NightlyStep>{};
        return CloseBusinessDay(*dm, r);
    }

    qint64 cents(const QString &sql, const QVariantMap &params = {}) {
        return qint64(std::llround(scalarOf(sql, params).toDouble() * 100));
    }

    // "night amount business-day" of the stay's room-charge rows, by number.
    QStringList roomCharges(const QString &stay) {
        QStringList out;
        QSqlQuery q = db.run(QStringLiteral("select F112_13, F112_07, F112_12, F112_10 from XFRZK where "
                                            "F112_02=:s and F112_14=:k order by F112_01"),
                             {{QStringLiteral("s"), stay}, {QStringLiteral("k"), ChargeKind::Room}});
        while (q.next())
            out << QStringLiteral("%1 %2 %3 %4")
                       .arg(q.value(0).isNull()
                                ? QStringLiteral("-")
                                : DayFromStorage(q.value(0)).toString(QStringLiteral("MM-dd")))
                       .arg(q.value(1).toDouble(), 0, 'f', 2)
                       .arg(DayFromStorage(q.value(2)).toString(QStringLiteral("MM-dd")),
                            q.value(3).toString());
        q.finish();
        return out;
    }

    QString dayState() { return rowsOf({"select F116_01, F116_02 from YYRK order by F116_01"}); }
    // Everything a close writes.
    QString closeState() {
        return rowsOf(
            {"select F116_01, F116_02, F116_08, F116_22 from YYRK order by F116_01",
             "select F112_01, F112_02, F112_07, F112_10 from XFRZK order by F112_01",
             "select F110_01, F110_02, F110_03, F110_04, F110_05 from FJRQK order by F110_01, F110_02",
             "select F109_01, F109_10, F109_11 from YDDK order by F109_01",
             "select F111_01, F111_04, F111_06, F111_14 from SKLSK order by F111_01"});
    }
};

// Each night in the house is charged at the stay's price by the close of its day, once however often the
// night is charged; the checkout charges only what its day count adds (a half day here), so that the
// stay's room charges are the settlement's "住宿费" to the cent, and each day's revenue is its night's.
TEST_P(NightAuditTest, NightsAreChargedByEachCloseAndTheCheckoutChargesOnlyTheDifference) {
    const QString stay = checkIn(QStringLiteral("0101"), at(kDay1, 14), kDay1.addDays(3));
    for (int d = 0; d < 3; ++d) {
        const CloseOutcome out = closeAsSeen(kDay1.addDays(d));
        ASSERT_EQ(out.result, CloseResult::Closed) << out.message.toStdString();
        EXPECT_EQ(out.nightsPosted, 1);
        EXPECT_EQ(out.nextDay, kDay1.addDays(d + 1));
    }
    {
        platform::Transaction t(dm->DBConn);
        EXPECT_EQ(
            ChargeNight(dm->DBConn, kDay1, kDay1.addDays(3), at(kDay1.addDays(3), 2), QStringLiteral("1001")),
            0)
            << "a night is charged once";
        t.commit();
    }
    EXPECT_EQ(roomCharges(stay),
              (QStringList{QStringLiteral("12-01 200.00 12-01 否"), QStringLiteral("12-02 200.00 12-02 否"),
                           QStringLiteral("12-03 200.00 12-03 否")}));
    // Before anyone leaves, each day already has its night's revenue.
    {
        const OccupancyFigures f = ReadOccupancyFigures(db, kDay1, kDay1.addDays(2));
        for (const DayFigures &d : f.days)
            EXPECT_EQ(d.revenueCents, 20000) << d.day.toString().toStdString();
    }
    // Out at 15:00 on the fourth day: three and a half days.
    const Settlement s = checkout(stay, QStringLiteral("0101"), at(kDay1.addDays(3), 15));
    EXPECT_DOUBLE_EQ(s.charge, 700);
    EXPECT_EQ(roomCharges(stay).last(), QStringLiteral("- 100.00 12-04 是"));
    EXPECT_EQ(cents(QStringLiteral("select sum(F112_07) from XFRZK where F112_02=:s and F112_14=:k"),
                    {{QStringLiteral("s"), stay}, {QStringLiteral("k"), ChargeKind::Room}}),
              70000);
    EXPECT_EQ(scalarOf(QStringLiteral("select count(*) from XFRZK where F112_02=:s and F112_10=:o"),
                       {{QStringLiteral("s"), stay}, {QStringLiteral("o"), ChargeState::Open}})
                  .toInt(),
              0);
    // The bill counts the room once.
    EXPECT_DOUBLE_EQ(ReadBill(db, stay, s.number).due, 700);
    const OccupancyFigures f = ReadOccupancyFigures(db, kDay1, kDay1.addDays(3));
    QList<qint64> revenue;
    for (const DayFigures &d : f.days)
        revenue << d.revenueCents;
    EXPECT_EQ(revenue, (QList<qint64>{20000, 20000, 20000, 10000}));
}

// A checkout before any close charges the whole settlement as one row; a move to a cheaper price after
// the nights were charged gives a negative difference.
TEST_P(NightAuditTest, TheDifferenceRowTakesWhateverTheNightsDidNotCharge) {
    const QString a = checkIn(QStringLiteral("0101"), at(kDay1, 10), kDay1.addDays(1));
    const Settlement sa = checkout(a, QStringLiteral("0101"), at(kDay1, 20)); // a day use
    EXPECT_EQ(roomCharges(a), QStringList{QStringLiteral("- %1 12-01 是").arg(sa.charge, 0, 'f', 2)});

    const QString b = checkIn(QStringLiteral("0102"), at(kDay1, 14), kDay1.addDays(2));
    ASSERT_EQ(closeAsSeen(kDay1).result, CloseResult::Closed);
    ASSERT_EQ(closeAsSeen(kDay1.addDays(1)).result, CloseResult::Closed);
    const Settlement sb = checkout(b, QStringLiteral("0102"), at(kDay1.addDays(2), 11), 150); // 2 days at 150
    EXPECT_EQ(roomCharges(b).last(), QStringLiteral("- -100.00 12-03 是"));
    EXPECT_DOUBLE_EQ(sb.charge, 300);
}

// The guests due: a booking due today not arrived is marked 未到 and its deposit kept; a stay due out is
// extended one night (held in the calendar, charged tonight); without a decision, or with one on a booking
// changed meanwhile, nothing is written; a second close of the same day is told another closed it.
TEST_P(NightAuditTest, DecisionsOnGuestsDueAreAppliedInTheCloseOrNothingIsWritten) {
    clock->set(at(kDay1, 9));
    QList<Booking> bookings(1);
    bookings[0].room = QStringLiteral("0102");
    bookings[0].arrival = kDay1;
    bookings[0].departure = kDay1.addDays(2);
    bookings[0].guest = QStringLiteral("李预订");
    bookings[0].deposit = 100;
    bookings[0].operatorCode = QStringLiteral("1001");
    bookings[0].madeAt = at(kDay1, 9);
    MakeBookings(*dm, bookings);
    const QString stay = checkIn(QStringLiteral("0101"), at(kDay1.addDays(-1), 15), kDay1);

    clock->set(at(kDay1.addDays(1), 1));
    const AuditChecks checks = ReadAuditChecks(dm->DBConn, QStringLiteral("PC1"));
    ASSERT_EQ(checks.arrivals.size(), 1);
    EXPECT_EQ(checks.arrivals[0].number, bookings[0].number);
    EXPECT_DOUBLE_EQ(checks.arrivals[0].depositHeld, 100);
    ASSERT_EQ(checks.departures.size(), 1);
    EXPECT_EQ(checks.departures[0].checkInNo, stay);

    const QString before = closeState();
    EXPECT_EQ(close(kDay1, Now()).result, CloseResult::Undecided);
    EXPECT_EQ(close(kDay1, Now(), {{checks.arrivals[0], ArrivalDecision::NoShowKeepDeposit}}).result,
              CloseResult::Undecided);
    DueArrival stale = checks.arrivals[0];
    stale.depositHeld = 80;
    EXPECT_EQ(close(kDay1, Now(), {{stale, ArrivalDecision::NoShowKeepDeposit}},
                    {{checks.departures[0], DepartureDecision::ExtendOneNight}})
                  .result,
              CloseResult::Changed);
    EXPECT_EQ(close(kDay1.addDays(2), Now()).result, CloseResult::TooEarly);
    EXPECT_EQ(closeState(), before);

    const CloseOutcome out = close(kDay1, Now(), {{checks.arrivals[0], ArrivalDecision::NoShowKeepDeposit}},
                                   {{checks.departures[0], DepartureDecision::ExtendOneNight}});
    ASSERT_EQ(out.result, CloseResult::Closed) << out.message.toStdString();
    EXPECT_EQ(out.noShows, 1);
    EXPECT_EQ(out.extensions, 1);
    EXPECT_EQ(out.nightsPosted, 1);
    EXPECT_EQ(ReadBooking(db, bookings[0].number)->status, BookingStatus::NoShow);
    EXPECT_EQ(PlannedDeparture(db, stay), kDay1.addDays(1));
    EXPECT_EQ(roomCharges(stay), QStringList{QStringLiteral("12-01 200.00 12-01 否")});
    EXPECT_EQ(
        cents(QStringLiteral("select sum(F111_06) from SKLSK where F111_04=:k and F111_09=:i"),
              {{QStringLiteral("k"), PaymentKind::Forfeit}, {QStringLiteral("i"), LedgerDocument::Income}}),
        10000);

    const DayReport r = ReadDayReport(db, kDay1);
    EXPECT_EQ(r.state, BusinessDayState::Closed);
    EXPECT_EQ(r.noShows, 1);
    EXPECT_EQ(r.extensions, 1);
    EXPECT_EQ(r.choices.size(), 2);
    EXPECT_EQ(OpenBusinessDay(db), kDay1.addDays(1));

    const CloseOutcome again = close(kDay1, Now());
    EXPECT_EQ(again.result, CloseResult::ClosedElsewhere);
    EXPECT_EQ(again.message, kDayClosedElsewhereMessage);
}

// A booking kept for tomorrow whose room another booking holds tomorrow: the close is refused, naming
// the other booking and what the operator can do (夜审 chooses no room or date), and nothing is written.
TEST_P(NightAuditTest, ABookingThatCannotBeKeptForTomorrowSaysWhatToDoInstead) {
    QList<Booking> bookings(2);
    for (int i = 0; i < 2; ++i) {
        bookings[i].room = QStringLiteral("0102");
        bookings[i].arrival = kDay1.addDays(i);
        bookings[i].departure = kDay1.addDays(i + 1);
        bookings[i].guest = i == 0 ? QStringLiteral("张勇") : QStringLiteral("陈娜");
        bookings[i].operatorCode = QStringLiteral("1001");
        bookings[i].madeAt = at(kDay1, 9);
    }
    MakeBookings(*dm, bookings);
    clock->set(at(kDay1.addDays(1), 1));
    const AuditChecks checks = ReadAuditChecks(dm->DBConn, QStringLiteral("PC1"));
    ASSERT_EQ(checks.arrivals.size(), 1);
    const QString before = closeState();
    const CloseOutcome out = close(kDay1, Now(), {{checks.arrivals[0], ArrivalDecision::KeepForTomorrow}});
    EXPECT_EQ(out.result, CloseResult::Changed);
    EXPECT_EQ(
        out.message,
        QStringLiteral("房间0102在12-02已被预订(%1 陈娜),预订单%2(张勇)不能保留到明天:请改为“未到”,或先在"
                       "“预订查询”中为它换房!")
            .arg(bookings[1].number, bookings[0].number));
    EXPECT_EQ(closeState(), before);
}

// A guest still in whose room a booking holds tonight: the close is refused, naming the booking and
// what the operator can do instead, and nothing is written.
TEST_P(NightAuditTest, AGuestWhoCannotStayAnotherNightSaysWhatToDoInstead) {
    clock->set(at(kDay1.addDays(-1), 9));
    const QString stay = checkIn(QStringLiteral("0101"), at(kDay1.addDays(-1), 15), kDay1);
    QList<Booking> bookings(1);
    bookings[0].room = QStringLiteral("0101");
    bookings[0].arrival = kDay1;
    bookings[0].departure = kDay1.addDays(3);
    bookings[0].guest = QStringLiteral("陈娜");
    bookings[0].operatorCode = QStringLiteral("1001");
    bookings[0].madeAt = at(kDay1.addDays(-1), 16);
    MakeBookings(*dm, bookings);
    clock->set(at(kDay1.addDays(1), 1));
    const AuditChecks checks = ReadAuditChecks(dm->DBConn, QStringLiteral("PC1"));
    ASSERT_EQ(checks.arrivals.size(), 1);
    ASSERT_EQ(checks.departures.size(), 1);
    ASSERT_EQ(checks.departures[0].checkInNo, stay);
    const QString before = closeState();
    const CloseOutcome out = close(kDay1, Now(), {{checks.arrivals[0], ArrivalDecision::KeepForTomorrow}},
                                   {{checks.departures[0], DepartureDecision::ExtendOneNight}});
    EXPECT_EQ(out.result, CloseResult::Changed);
    EXPECT_TRUE(
        out.message.startsWith(QStringLiteral("房间0101在")) && out.message.contains(bookings[0].number) &&
        out.message.endsWith(QStringLiteral("0101房的%1不能续住:请先为客人换房或办理退房,或在“预订查询”"
                                            "中为那张预订换房!")
                                 .arg(checks.departures[0].guest)))
        << out.message.toStdString();
    EXPECT_EQ(closeState(), before);
}

// The closed day's record adds up: nights sold are the nights held, room revenue the room charges of the
// day, payments the ledger's rows of the day by method; a payment after the close belongs to the next day
// whatever the clock says, and the report of the closed day does not change with it.
TEST_P(NightAuditTest, TheClosedDaysRecordAddsUpAndLaterPaymentsGoToTheOpenDay) {
    clock->set(at(kDay1, 14));
    const QString a = checkIn(QStringLiteral("0101"), at(kDay1, 14), kDay1.addDays(2), 200, 500);
    const QString b = checkIn(QStringLiteral("0102"), at(kDay1, 16), kDay1.addDays(1), 180.5, 300);
    clock->set(at(kDay1, 18));
    EXPECT_TRUE(SupplementDeposit(dm->DBConn, a, 500, 100, QStringLiteral("微信")));
    ExtraCharge minibar;
    minibar.checkInNo = b;
    minibar.room = QStringLiteral("0102");
    minibar.item = QStringLiteral("小酒吧");
    minibar.price = 12.5;
    EXPECT_TRUE(AddCharge(*dm, minibar));
    clock->set(at(kDay1, 23, 30)); // the close runs before midnight
    CloseRequest r =
        AutomaticRequest(ReadAuditChecks(dm->DBConn, QStringLiteral("PC1")), QStringLiteral("1001"));
    r.backup = false;
    r.steps = QList<NightlyStep>{};
    ASSERT_EQ(CloseBusinessDay(*dm, r).result, CloseResult::Closed);

    const DayReport day = ReadDayReport(db, kDay1);
    EXPECT_EQ(day.sold,
              scalarOf(QStringLiteral("select count(*) from FJRQK where F110_02=:n and F110_03=:k"),
                       {{QStringLiteral("n"), NightText(kDay1)}, {QStringLiteral("k"), NightKind::Stay}})
                  .toInt());
    EXPECT_EQ(day.sold, 2);
    EXPECT_EQ(day.available, 3);
    EXPECT_EQ(day.roomRevenueCents, 20000 + 18050);
    EXPECT_EQ(day.otherRevenueCents, 1250);
    EXPECT_EQ(day.paymentsCents, 50000 + 30000 + 10000);
    EXPECT_EQ(day.paymentsCents, cents(QStringLiteral("select sum(F111_06) from SKLSK where F111_14=:d"),
                                       {{QStringLiteral("d"), NightText(kDay1)}}));
    EXPECT_EQ(AmountLinesText(day.paymentsByMethod), QStringLiteral("现金\t80000\n微信\t10000"));
    EXPECT_EQ(day.depositsHeldCents, 90000);
    EXPECT_EQ(day.arrivals, 2);
    EXPECT_EQ(day.adr(), 190.25);

    // Still 23:40 by the clock: the supplement belongs to the day the close opened.
    clock->set(at(kDay1, 23, 40));
    EXPECT_TRUE(SupplementDeposit(dm->DBConn, a, 600, 50, QStringLiteral("现金")));
    EXPECT_EQ(DayFromStorage(scalarOf(QStringLiteral("select F111_14 from SKLSK where F111_06=50"))),
              kDay1.addDays(1));
    EXPECT_EQ(ReadDayReport(db, kDay1).paymentsCents, day.paymentsCents);
    EXPECT_EQ(ReadDayReport(db, kDay1.addDays(1)).paymentsCents, 5000);
}

// Every statement of the close can fail: the day stays open and nothing of it is written; then it closes.
TEST_P(NightAuditTest, AFaultAtEachStatementOfTheCloseLeavesTheDayOpenWithNothingWritten) {
    clock->set(at(kDay1, 9));
    QList<Booking> bookings(1);
    bookings[0].room = QStringLiteral("0103");
    bookings[0].arrival = kDay1;
    bookings[0].departure = kDay1.addDays(1);
    bookings[0].guest = QStringLiteral("李预订");
    bookings[0].deposit = 60;
    bookings[0].madeAt = at(kDay1, 9);
    MakeBookings(*dm, bookings);
    checkIn(QStringLiteral("0101"), at(kDay1, 14), kDay1.addDays(2));
    checkIn(QStringLiteral("0102"), at(kDay1.addDays(-1), 14), kDay1);
    clock->set(at(kDay1.addDays(1), 1));
    const AuditChecks checks = ReadAuditChecks(dm->DBConn, QStringLiteral("PC1"));
    ASSERT_EQ(checks.arrivals.size(), 1);
    ASSERT_EQ(checks.departures.size(), 1);
    int stepRuns = 0;
    const QList<NightlyStep> steps{
        {QStringLiteral("测试"), [&](platform::Connection &conn, const NightlyStepContext &) {
             ++stepRuns;
             return platform::Command::run(
                 conn, QStringLiteral("update FJK set F103_04='脏' where F103_04='入住房'"));
         }}};
    const int faults = faultAtEachStatement(
        [&] {
            return close(kDay1, Now(), {{checks.arrivals[0], ArrivalDecision::NoShowPayBack}},
                         {{checks.departures[0], DepartureDecision::ExtendOneNight}}, steps)
                       .result == CloseResult::Closed;
        },
        [&] { return closeState() + rowsOf({"select F103_01, F103_04 from FJK order by F103_01"}); });
    EXPECT_GT(faults, 8);
    EXPECT_GT(stepRuns, 1);
    EXPECT_EQ(OpenBusinessDay(db), kDay1.addDays(1));
    EXPECT_EQ(scalarOf(QStringLiteral("select count(*) from FJK where F103_04='脏'")).toInt(), 2);
}

// The nightly steps run inside the close, each once, their counts in the day's record; one that raises
// leaves the day open with nothing written, its own rows included.
TEST_P(NightAuditTest, NightlyStepsRunInsideTheCloseAndTheirCountsAreRecorded) {
    checkIn(QStringLiteral("0101"), at(kDay1, 14), kDay1.addDays(3));
    QList<NightlyStepContext> seen;
    auto dirty = [&](platform::Connection &conn, const NightlyStepContext &c) {
        seen << c;
        return platform::Command::run(conn,
                                      QStringLiteral("update FJK set F103_04='脏' where F103_04='入住房'"));
    };
    const QList<NightlyStep> failing{
        {QStringLiteral("置脏"), dirty},
        {QStringLiteral("失败"), [](platform::Connection &, const NightlyStepContext &) -> int {
             throw Error(QStringLiteral("不能完成"));
         }}};
    const QString before = closeState() + rowsOf({"select F103_01, F103_04 from FJK order by F103_01"});
    EXPECT_THROW(close(kDay1, at(kDay1.addDays(1), 1), {}, {}, failing), Error);
    EXPECT_EQ(closeState() + rowsOf({"select F103_01, F103_04 from FJK order by F103_01"}), before);

    seen.clear();
    const QList<NightlyStep> steps{
        {QStringLiteral("置脏"), dirty},
        {kEraseRegistrationsStep, [](platform::Connection &, const NightlyStepContext &) { return 4; }}};
    const CloseOutcome out = close(kDay1, at(kDay1.addDays(1), 1), {}, {}, steps);
    ASSERT_EQ(out.result, CloseResult::Closed);
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].day, kDay1);
    EXPECT_EQ(seen[0].next, kDay1.addDays(1));
    EXPECT_EQ(StepCountsText(out.steps), QStringLiteral("置脏\t1\n删除过期登记\t4"));
    EXPECT_EQ(out.registrationsErased, 4);
    const DayReport r = ReadDayReport(db, kDay1);
    EXPECT_EQ(StepCountsText(r.nightlySteps), StepCountsText(out.steps));
    EXPECT_EQ(r.registrationsErased, 4);
    EXPECT_EQ(scalarOf(QStringLiteral("select F103_04 from FJK where F103_01='0101'")).toString(),
              QStringLiteral("脏"));
}

// The program's own steps: the close leaves every occupied room waiting for its daily clean and no
// vacant one, and says how many it changed.
TEST_P(NightAuditTest, TheCloseLeavesOccupiedRoomsDirty) {
    checkIn(QStringLiteral("0101"), at(kDay1, 14), kDay1.addDays(2));
    const CloseOutcome out = close(kDay1, at(kDay1, 23), {}, {}, std::nullopt);
    ASSERT_EQ(out.result, CloseResult::Closed) << out.message.toStdString();
    EXPECT_TRUE(StepCountsText(out.steps).contains(QStringLiteral("客房置脏\t1")))
        << StepCountsText(out.steps).toStdString();
    EXPECT_EQ(housekeeping::CleanStateOf(db, QStringLiteral("0101")), housekeeping::CleanWord::Dirty);
    EXPECT_TRUE(housekeeping::IsClean(housekeeping::CleanStateOf(db, QStringLiteral("0102"))));
}

// A journal correction may not change a money column of a row written on a closed day, nor delete it;
// other columns, and the open day's rows, stay correctable.
TEST_P(NightAuditTest, ClosedDaysMoneyIsNotCorrectedInPlace) {
    clock->set(at(kDay1, 15));
    ASSERT_EQ(close(kDay1, at(kDay1, 22)).result, CloseResult::Closed);
    const QVariantMap closedRow{{QStringLiteral("F105_09"), at(kDay1, 15)}};
    const QVariantMap openRow{{QStringLiteral("F105_09"), at(kDay1, 22, 30)}};
    const QVariantMap before{{QStringLiteral("F105_09"), at(kDay1.addDays(-3), 10)}};
    const struct {
        const char *name;
        QString column;
        QVariantMap row;
        bool refused;
    } cases[] = {
        {"the amount of a closed day's settlement", QStringLiteral("F105_07"), closedRow, true},
        {"the deletion of a closed day's settlement", QString(), closedRow, true},
        {"the operator of a closed day's settlement", QStringLiteral("F105_08"), closedRow, false},
        {"the amount of the open day's settlement", QStringLiteral("F105_07"), openRow, false},
        {"the amount of a settlement from before the first business day", QStringLiteral("F105_07"), before,
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        JournalChange change;
        change.kind = c.column.isEmpty() ? QStringLiteral("删除") : QStringLiteral("修改");
        change.column = c.column;
        change.row = c.row;
        platform::Transaction t(dm->DBConn);
        LockBusinessDay(dm->DBConn);
        if (c.refused) {
            try {
                RefuseClosedDayChanges(dm->DBConn, QStringLiteral("KRXFK"), {change});
                ADD_FAILURE() << "not refused";
            } catch (const Error &e) {
                EXPECT_EQ(e.message(), kDayClosedMessage);
            }
        } else {
            EXPECT_NO_THROW(RefuseClosedDayChanges(dm->DBConn, QStringLiteral("KRXFK"), {change}));
        }
    }
}

TEST(AutomaticClose, TheConfiguredTimeIsReadOrRefused) {
    EXPECT_EQ(ParseAuditTime(QString(), false), QTime(4, 0)) << "missing: the default";
    EXPECT_EQ(ParseAuditTime(QStringLiteral(" "), true), std::nullopt) << "empty: switched off";
    EXPECT_EQ(ParseAuditTime(QStringLiteral("3:30"), true), QTime(3, 30));
    EXPECT_EQ(ParseAuditTime(QStringLiteral("23:05"), true), QTime(23, 5));
    for (const char *bad : {"25:00", "4点", "04:00:00x", "abc"})
        EXPECT_THROW(ParseAuditTime(QString::fromUtf8(bad), true), Error) << bad;
}

// Days missed while the machine was off are closed one by one, in order, with the safe choices: a due
// arrival kept for the next day, an overstay extended one night; each choice written to its day.
TEST_P(NightAuditTest, TheAutomaticCloseClosesMissedDaysInOrderWithSafeChoices) {
    clock->set(at(kDay1, 9));
    QList<Booking> bookings(1);
    bookings[0].room = QStringLiteral("0102");
    bookings[0].arrival = kDay1;
    bookings[0].departure = kDay1.addDays(1);
    bookings[0].guest = QStringLiteral("李预订");
    bookings[0].madeAt = at(kDay1, 9);
    MakeBookings(*dm, bookings);
    const QString stay = checkIn(QStringLiteral("0101"), at(kDay1, 14), kDay1.addDays(1));

    EXPECT_TRUE(DaysDueForAutomaticClose(db, at(kDay1.addDays(1), 3, 59), QTime(4, 0)).isEmpty());
    clock->set(at(kDay1.addDays(3), 4, 30));
    EXPECT_EQ(DaysDueForAutomaticClose(db, Now(), QTime(4, 0)),
              (QList<QDate>{kDay1, kDay1.addDays(1), kDay1.addDays(2)}));
    const QList<CloseOutcome> outs = CloseMissedDays(*dm, Now(), QTime(4, 0), false);
    ASSERT_EQ(outs.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(outs[i].result, CloseResult::Closed) << outs[i].message.toStdString();
        EXPECT_EQ(outs[i].closedDay, kDay1.addDays(i));
        EXPECT_EQ(outs[i].extensions, i == 0 ? 0 : 1) << "the overstay is extended each night it is due out";
        EXPECT_EQ(outs[i].keptForTomorrow, 1) << "the booking is kept each night";
        EXPECT_EQ(ReadBusinessDay(db, kDay1.addDays(i))->closedBy, kAutomaticCloser);
    }
    EXPECT_EQ(OpenBusinessDay(db), kDay1.addDays(3));
    EXPECT_EQ(PlannedDeparture(db, stay), kDay1.addDays(3));
    EXPECT_EQ(roomCharges(stay).size(), 3);
    EXPECT_EQ(ReadBooking(db, bookings[0].number)->status, BookingStatus::Open);
    EXPECT_EQ(ReadBooking(db, bookings[0].number)->departure, kDay1.addDays(4));
    const DayReport r = ReadDayReport(db, kDay1.addDays(1));
    ASSERT_EQ(r.choices.size(), 2);
    EXPECT_TRUE(r.choices[0].startsWith(QStringLiteral("(自动)"))) << r.choices[0].toStdString();
    EXPECT_TRUE(CloseMissedDays(*dm, Now(), QTime(4, 0), false).isEmpty()) << "nothing left to close";
}

} // namespace

LUMVARD_ON_BOTH_ENGINES(NightAuditTest);

namespace {

class BusinessDayUpgradeTest : public test::DataModuleTest {
protected:
    void SetUp() override {
        test::DataModuleTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        openWith({QStringLiteral("CZYK"), QStringLiteral("SKLSK")});
    }
};

// A database from before the business days gets the table at start-up with today open; nothing before
// is closed, so every earlier row stays correctable as it was.
TEST_P(BusinessDayUpgradeTest, ADatabaseWithoutBusinessDaysStartsWithTodayOpenAndNothingLocked) {
    ScopedClock clock(at(QDate(2026, 12, 5), 10));
    ASSERT_FALSE(dm->DBConn.userTables().contains(QStringLiteral("YYRK"), Qt::CaseInsensitive));
    EXPECT_EQ(OpenBusinessDay(dm->DBConn), Today()) << "without the table: the clock's day";
    CompleteDatabase(dm->DBConn);
    EXPECT_EQ(OpenBusinessDay(db), QDate(2026, 12, 5));
    EXPECT_EQ(BusinessDays(db, QDate(2020, 1, 1), QDate(2030, 1, 1)).size(), 1);
    EXPECT_FALSE(IsDayClosed(db, QDate(2026, 12, 4)));
    EXPECT_FALSE(IsTimeOfClosedDay(db, at(QDate(2026, 12, 4), 12)));
    CompleteDatabase(dm->DBConn);
    EXPECT_EQ(BusinessDays(db, QDate(2020, 1, 1), QDate(2030, 1, 1)).size(), 1)
        << "a second start opens nothing";
}

} // namespace

LUMVARD_ON_BOTH_ENGINES(BusinessDayUpgradeTest);

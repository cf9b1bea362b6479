// Advance bookings and the room calendar: what holds which night, refusals that name the holder with
// nothing written, and the sales operations taking and letting go of nights.
#include "data/calendar/AdvanceBookings.h"

#include "data/SqlCreateTable.h"
#include "data/ledger/Ledger.h"
#include "data/rooms/RoomStatus.h"
#include "data/stays/ReservationTakeUp.h"
#include "foundation/Clock.h"
#include "platform/Command.h"
#include "support/DataModuleTest.h"

#include <QSqlRecord>
#include <functional>

using namespace lumvard;

namespace {

// The fixed day the clock is pinned to. Every day in the expectations is an offset from it: for
// example, kToday.addDays(2) is 12-16, the night named in the walk-in refusal below.
const QDate kToday(2026, 12, 14);

// Each TEST_P runs against a freshly opened database. The fixture adds helpers that build bookings
// and check-ins with fixed values, plus snapshots of what the operations write.
class AdvanceBookingsTest : public test::DataModuleTest {
protected:
    // Pins the clock to kToday at 10:00 for the fixture's lifetime. Checks such as "arrival not
    // earlier than today" therefore compare against 12-14, and the outcomes do not depend on the
    // real date.
    ScopedClock clock{QDateTime(kToday, QTime(10, 0))};

    void SetUp() override {
        test::DataModuleTest::SetUp();
        // Stops before touching the database when the base setup skipped this engine or failed
        // fatally. Without this, the inserts would run on a connection that was never opened.
        if (IsSkipped() || HasFatalFailure()) return;
        // Opens the data module with these five tables. The calendar table FJRQK and the ledger
        // table SKLSK are read too, so they have to be present once the module is open.
        openWith({QStringLiteral("FJK"), QStringLiteral("RZK"), QStringLiteral("KRXFK"),
                  QStringLiteral("KRYDK"), QStringLiteral("YDDK")});
        if (HasFatalFailure()) return;
        // Adds rooms 0201–0203, all with the same category, floor, status '空房间' and price 199.99.
        // That is the same price the booking and walk-in helpers use.
        for (const char *room : {"0201", "0202", "0203"})
            run(QStringLiteral("insert into FJK (F103_01, F103_02, F103_03, F103_04, F103_05) "
                               "values (:r, '标准间', '二楼', '空房间', 199.99)"),
                {{QStringLiteral("r"), QString::fromLatin1(room)}});
    }

    // Only the room, dates and guest vary between bookings. The deposit of 100.5 is the source of
    // the 10050 cents that the ledger checks below expect.
    Booking booking(const char *room, const QDate &arrival, const QDate &departure,
                    const char *guest = "王五") {
        Booking b;
        b.room = QString::fromLatin1(room);
        b.arrival = arrival;
        b.departure = departure;
        b.guest = QString::fromUtf8(guest);
        b.phone = QStringLiteral("13900000000");
        b.documentType = QStringLiteral("身份证");
        b.deposit = 100.5;
        b.operatorCode = QStringLiteral("1001");
        b.madeAt = QDateTime(kToday, QTime(9, 30));
        b.price = 199.99;
        return b;
    }
    QString book(Booking b) {
        // MakeBookings assigns the booking number into the list element it is given, so a
        // one-element list is used and the number is read back from it.
        QList<Booking> one{b};
        MakeBookings(*dm, one);
        return one.first().number;
    }
    // The check-in number is drawn when the CheckIn is built, not when it is registered. The
    // deposit of 300 gives the 30000 cents expected on a stay's balance.
    CheckIn walkIn(const char *room, const QDate &leave, const QDate &on = kToday) {
        CheckIn c;
        c.number = NextCheckInNumber(*dm);
        c.room = QString::fromLatin1(room);
        c.category = QStringLiteral("标准间");
        c.standardPrice = 199.99;
        c.actualPrice = 199.99;
        c.deposit = 300;
        c.guest = QStringLiteral("张三");
        c.operatorCode = QStringLiteral("1001");
        c.checkedInAt = QDateTime(on, QTime(15, 0));
        c.plannedDeparture = leave;
        return c;
    }

    // Reservation 00000001 of room 0201 for tonight, as the reservation window writes it.
    void reserveTonight() {
        // Three writes in this order put room 0201 into the state a reservation leaves: the room
        // status, the KRYDK row with F106_13 '否', and the calendar night of kind '预定' held by
        // 00000001.
        run(QStringLiteral("update FJK set F103_04='预定房' where F103_01='0201'"));
        run(QStringLiteral("insert into KRYDK (F106_01, F106_03, F106_04, F106_11, F106_13) "
                           "values ('00000001', '0201', '李四', :t, '否')"),
            {{"t", QDateTime(kToday, QTime(8, 0))}});
        // NightText gives the night in the text form the operations store, so this row matches the
        // key that later writes compare against.
        run(QStringLiteral(
                "insert into FJRQK (F110_01, F110_02, F110_03, F110_04) values ('0201', :n, '预定', "
                "'00000001')"),
            {{"n", NightText(kToday)}});
    }

    // The calendar as "room night kind holder" lines, in order.
    QStringList nights() {
        QStringList out;
        // Rows are sorted by room and then night, so comparing whole QStringLists also checks the
        // order of the nights.
        QSqlQuery q = db.run(QStringLiteral("select F110_01, F110_02, F110_03, F110_04 from FJRQK "
                                            "order by F110_01, F110_02"));
        while (q.next()) {
            const QVariant n = q.value(1);
            // Depending on the engine, the night column comes back either as a QDate or as text.
            // Text is cut to its first 10 characters, so "2026-12-20 00:00:00" and a date both
            // become "2026-12-20".
            const QString day = n.metaType().id() == QMetaType::QDate ? n.toDate().toString(Qt::ISODate)
                                                                      : n.toString().left(10);
            out << QStringLiteral("%1 %2 %3 %4")
                       .arg(q.value(0).toString(), day, q.value(2).toString(), q.value(3).toString());
        }
        // Releases the result set before the next statement runs on the same connection.
        q.finish();
        return out;
    }
    // Everything the operations write, as one text to compare.
    QString contents() {
        // Combines the calendar lines with dumps of the bookings, stays, reservations, income,
        // ledger and room status. Comparing the text taken before and after a refused operation
        // shows that nothing in any of them changed.
        return nights().join(QLatin1Char('\n')) + QLatin1Char('\n') +
               rowsOf({"select * from YDDK order by F109_01", "select * from RZK order by F104_01",
                       "select * from KRYDK order by F106_01", "select * from KRXFK order by F105_01",
                       "select * from SKLSK order by F111_01",
                       "select F103_01, F103_04 from FJK order by F103_01"});
    }
    // Reads F109_11 of one booking, which the tests compare with the BookingStatus constants.
    QString bookingStatus(const QString &number) {
        return scalarOf(QStringLiteral("select F109_11 from YDDK where F109_01=:n"), {{"n", number}})
            .toString();
    }
    // Builds a line in the same "room night kind holder" form that nights() produces, so
    // expectations can be compared exactly.
    static QString line(const char *room, const char *day, const QString &kind, const QString &holder) {
        return QStringLiteral("%1 %2 %3 %4")
            .arg(QString::fromLatin1(room), QString::fromLatin1(day), kind, holder);
    }
};

// A booking from 12-20 to 12-23 holds the half-open range [20, 23), which is three nights. A
// booking from 12-21 to 12-25 then collides first at 12-21, and that night is the one named.
TEST_P(AdvanceBookingsTest, ABookingHoldsItsNightsHalfOpenAndASecondIsRefusedNamingTheHolder) {
    // This is the first booking in an empty database, so its number is 00000001.
    const QString first = book(booking("0201", QDate(2026, 12, 20), QDate(2026, 12, 23)));
    EXPECT_EQ(first, QStringLiteral("00000001"));
    EXPECT_EQ(nights(), QStringList({line("0201", "2026-12-20", NightKind::Booking, first),
                                     line("0201", "2026-12-21", NightKind::Booking, first),
                                     line("0201", "2026-12-22", NightKind::Booking, first)}));
    // Reads the stored row back to check that the dates, status and deposit survive the round
    // trip, and that nights() derives 3 from the dates.
    const std::optional<Booking> stored = ReadBooking(dm->DBConn, first);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->arrival, QDate(2026, 12, 20));
    EXPECT_EQ(stored->departure, QDate(2026, 12, 23));
    EXPECT_EQ(stored->status, BookingStatus::Open);
    EXPECT_DOUBLE_EQ(stored->deposit, 100.5);
    EXPECT_EQ(stored->nights(), 3);

    // The snapshot taken before the overlapping attempt proves that the refusal wrote neither a
    // night nor a booking row nor a ledger row.
    const QString before = contents();
    try {
        book(booking("0201", QDate(2026, 12, 21), QDate(2026, 12, 25), "李四"));
        FAIL() << "an overlapping booking was taken";
    } catch (const NightTaken &e) {
        // The refusal names the first night that is taken, the holding booking's number and its
        // guest (王五), not the guest who was refused (李四).
        EXPECT_EQ(e.message(), QStringLiteral("房间0201在12-21已被预订(00000001 王五),请另选房间或日期!"));
    }
    EXPECT_EQ(contents(), before);
}

TEST_P(AdvanceBookingsTest, EdgesOfTheNightRange) {
    struct Case {
        const char *name;
        QDate arrival, departure;
        const char *refusal; // empty: taken
        int nights;
    };
    // 0202 already holds 12-20..12-22 (departure 12-23).
    book(booking("0202", QDate(2026, 12, 20), QDate(2026, 12, 23)));
    // Every case books on 0202, and successful cases stay in place, so the cases see one another.
    // The chosen dates do not overlap each other, only the 12-20..12-23 booking.
    const Case cases[] = {
        {"arrival on the other's departure day", QDate(2026, 12, 23), QDate(2026, 12, 24), "", 1},
        {"departure on the other's arrival day", QDate(2026, 12, 18), QDate(2026, 12, 20), "", 2},
        {"across the year end", QDate(2026, 12, 30), QDate(2027, 1, 2), "", 3},
        {"arrival today", kToday, kToday.addDays(1), "", 1},
        {"arrival yesterday", kToday.addDays(-1), kToday.addDays(1), "抵店日期不能早于今天!", 0},
        {"departure on the arrival day", QDate(2027, 1, 5), QDate(2027, 1, 5), "离店日期必须在抵店日期之后!",
         0},
        {"the last night taken", QDate(2026, 12, 22), QDate(2026, 12, 23),
         "房间0202在12-22已被预订(00000001 王五),请另选房间或日期!", 0},
    };
    // Each case counts the calendar rows it adds. A refusal must add none, and a success must add
    // one row per night: for example, 12-30 to 01-02 adds 12-30, 12-31 and 01-01, which is 3.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int before = nights().size();
        try {
            book(booking("0202", c.arrival, c.departure));
            // Reached only when no exception was thrown. It fails if the case expected a refusal.
            EXPECT_STREQ(c.refusal, "");
        } catch (const Error &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.refusal));
        }
        // Touching dates do not collide: an arrival on the other booking's departure day, or a
        // departure on its arrival day, each add their full nights.
        EXPECT_EQ(nights().size() - before, c.nights);
    }
}

// Room 0203 already holds 12-26, so the second room of the group collides inside the range
// 12-25..12-28.
TEST_P(AdvanceBookingsTest, AGroupIsBookedWholeOrNotAtAllWithTheDepositOnTheFirst) {
    book(booking("0203", QDate(2026, 12, 26), QDate(2026, 12, 27), "赵六"));
    QList<Booking> group{booking("0201", QDate(2026, 12, 25), QDate(2026, 12, 28)),
                         booking("0203", QDate(2026, 12, 25), QDate(2026, 12, 28))};
    // Only the first booking of the group carries the deposit.
    group[1].deposit = 0;
    const QString before = contents();
    try {
        // Whole or nothing: the first room's three nights must not be written when the second
        // room's night is refused.
        MakeBookings(*dm, group);
        FAIL() << "the second room's night was taken";
    } catch (const NightTaken &e) {
        EXPECT_EQ(e.held().room, QStringLiteral("0203"));
        EXPECT_EQ(e.held().night, QDate(2026, 12, 26));
    }
    // Unchanged contents also show that no booking number was kept by the refused attempt. This is
    // confirmed by the numbers 00000002 and 00000003 below.
    EXPECT_EQ(contents(), before);

    group[1].room = QStringLiteral("0202");
    MakeBookings(*dm, group);
    EXPECT_EQ(group[0].number, QStringLiteral("00000002"));
    EXPECT_EQ(group[1].number, QStringLiteral("00000003"));
    // One night for the 0203 booking plus three nights each for 0201 and 0202.
    EXPECT_EQ(nights().size(), 1 + 6);
}

TEST_P(AdvanceBookingsTest, CancelNoShowAndMoveChangeOnlyAnOpenBookingAsSeen) {
    const QString n = book(booking("0201", QDate(2026, 12, 20), QDate(2026, 12, 23)));
    // This copy is the booking "as seen" by an operator. MoveBooking and the other changes compare
    // it with the stored row before writing anything.
    const Booking seen = *ReadBooking(dm->DBConn, n);

    // Moved onto its own nights shifted by one day.
    EXPECT_TRUE(MoveBooking(dm->DBConn, seen, seen.room, QDate(2026, 12, 21), QDate(2026, 12, 24)));
    // The move to 12-21..12-24 overlaps the booking's own old nights 21 and 22. It is still
    // accepted, so a booking's own nights do not block its move.
    EXPECT_EQ(nights().first(), line("0201", "2026-12-21", NightKind::Booking, n));
    EXPECT_EQ(nights().size(), 3);
    // The same move again from what was seen before: the booking changed meanwhile.
    EXPECT_FALSE(MoveBooking(dm->DBConn, seen, seen.room, QDate(2026, 12, 22), QDate(2026, 12, 25)));
    // The second move used the stale copy and was refused with false, leaving the arrival from the
    // first move in place.
    Booking moved = *ReadBooking(dm->DBConn, n);
    EXPECT_EQ(moved.arrival, QDate(2026, 12, 21));

    // Onto nights another booking holds: refused, nothing moved.
    const QString other = book(booking("0202", QDate(2026, 12, 22), QDate(2026, 12, 23), "李四"));
    const QString before = contents();
    // The move to 0202 covers 12-22, which the other booking holds, so it throws rather than
    // returning false.
    EXPECT_THROW(MoveBooking(dm->DBConn, moved, QStringLiteral("0202"), moved.arrival, moved.departure),
                 NightTaken);
    EXPECT_EQ(contents(), before);

    // Not arrived: only once its day has passed, and only from the deposit as shown.
    const DepositOutcome kept{100.5, QStringLiteral("1001"), true};
    // A no-show on 12-22, the arrival day itself, is refused as an Error. On 12-23 the day has
    // passed, but an amount of 80 does not match the deposit of 100.5, so the call returns false
    // and the status stays Open.
    EXPECT_THROW(MarkNoShow(dm->DBConn, other, QDate(2026, 12, 22), kept), Error);
    EXPECT_FALSE(MarkNoShow(dm->DBConn, other, QDate(2026, 12, 23), {80, QStringLiteral("1001"), true}));
    EXPECT_EQ(bookingStatus(other), BookingStatus::Open);
    EXPECT_TRUE(MarkNoShow(dm->DBConn, other, QDate(2026, 12, 23), kept));
    EXPECT_EQ(bookingStatus(other), BookingStatus::NoShow);
    // Once a booking is marked no-show it is no longer open, so it can no longer be cancelled.
    EXPECT_FALSE(CancelBooking(dm->DBConn, other, kept));

    EXPECT_TRUE(CancelBooking(dm->DBConn, n, kept));
    EXPECT_EQ(bookingStatus(n), BookingStatus::Cancelled);
    // The calendar is empty after this cancellation, so the no-show above also released the 12-22
    // night that the other booking held.
    EXPECT_TRUE(nights().isEmpty());
    // A second cancellation finds the booking already cancelled and returns false.
    EXPECT_FALSE(CancelBooking(dm->DBConn, n, kept));
}

TEST_P(AdvanceBookingsTest, ACancellationPaysTheDepositBackByItsMethodsOrKeepsIt) {
    // The deposit is first recorded with the booking's pay method, 微信, as a ledger row whose
    // F111_10 is the booking number.
    Booking paidByPhone = booking("0201", QDate(2026, 12, 20), QDate(2026, 12, 22));
    paidByPhone.payMethod = QStringLiteral("微信");
    const QString refunded = book(paidByPhone);
    const QString kept = book(booking("0202", QDate(2026, 12, 20), QDate(2026, 12, 22), "李四"));
    // Part of the first deposit was put right from WeChat to cash meanwhile.
    const QString first =
        scalarOf(QStringLiteral("select F111_01 from SKLSK where F111_10=:n"), {{"n", refunded}}).toString();
    // The original deposit row is reversed and split into 60.25 cash and 40.25 WeChat, which again
    // totals 100.50.
    ASSERT_TRUE(ReversePayment(dm->DBConn, first, QStringLiteral("付款方式有误"), QStringLiteral("1001")));
    {
        // Both payments are recorded in one transaction, so either both count or neither does.
        platform::Transaction t(dm->DBConn);
        Payment cash;
        cash.kind = PaymentKind::Deposit;
        cash.method = QStringLiteral("现金");
        cash.amount = 60.25;
        cash.documentKind = LedgerDocument::Booking;
        cash.documentNo = refunded;
        RecordPayment(dm->DBConn, cash);
        cash.method = QStringLiteral("微信");
        cash.amount = 40.25;
        RecordPayment(dm->DBConn, cash);
        t.commit();
    }
    // The carry is the booking's current ledger balance: 60.25 + 40.25 = 100.50, which is 10050
    // cents.
    ASSERT_EQ(ToCents(BookingCarry(dm->DBConn, refunded)), 10050);

    // The amount shown is no longer what the booking holds: nothing written.
    QString before = contents();
    // The refund is refused with false because 80 no longer matches the 100.50 that the booking
    // holds.
    EXPECT_FALSE(CancelBooking(dm->DBConn, refunded, {80, QStringLiteral("1002")}));
    EXPECT_EQ(contents(), before);

    EXPECT_TRUE(CancelBooking(dm->DBConn, refunded, {100.5, QStringLiteral("1002")}));
    // Refunds are read back by kind and sorted by method, with each amount formatted to two
    // decimals.
    QSqlQuery q = db.run(QStringLiteral("select F111_05, F111_06, F111_03, F111_07, F111_08 from SKLSK "
                                        "where F111_04=:k order by F111_05"),
                         {{"k", PaymentKind::Refund}});
    QStringList refunds;
    while (q.next())
        refunds << QStringLiteral("%1 %2 %3 %4 %5")
                       .arg(q.value(0).toString(), QString::number(q.value(1).toDouble(), 'f', 2),
                            q.value(2).toString(), q.value(3).toString(), q.value(4).toString());
    q.finish();
    // One negative refund row per method, each sized to what that method paid in. They carry the
    // cancelling operator (1002), the room and the guest.
    EXPECT_EQ(refunds, QStringList({QStringLiteral("微信 -40.25 1002 0201 王五"),
                                    QStringLiteral("现金 -60.25 1002 0201 王五")}));
    // The refunds bring the booking document's ledger balance back to zero.
    EXPECT_EQ(DocumentBalanceCents(dm->DBConn, LedgerDocument::Booking, refunded), 0);
    EXPECT_EQ(bookingStatus(refunded), BookingStatus::Cancelled);

    // Kept ("定金不退"): forfeited income, a settlement row of its own; no money moved.
    EXPECT_FALSE(CancelBooking(dm->DBConn, kept)); // a deposit the operator was not shown is not kept
    // When the deposit is kept, the booking's ledger balance is cleared by moving the amount to a
    // new income document, not by paying money out.
    EXPECT_TRUE(CancelBooking(dm->DBConn, kept, {100.5, QStringLiteral("1002"), true}));
    EXPECT_EQ(DocumentBalanceCents(dm->DBConn, LedgerDocument::Booking, kept), 0);
    // The forfeited deposit shows up as a KRXFK row with F105_04 '定金没收' and an amount of 10050
    // cents.
    const QString income =
        scalarOf(QStringLiteral("select F105_01 from KRXFK where F105_04='定金没收'")).toString();
    EXPECT_EQ(ToCents(scalarOf(QStringLiteral("select F105_07 from KRXFK where F105_01=:n"), {{"n", income}})
                          .toDouble()),
              10050);
    // The income document now holds the 10050 cents that the booking document gave up.
    EXPECT_EQ(DocumentBalanceCents(dm->DBConn, LedgerDocument::Income, income), 10050);
    // No money moved in the '没收' kind: the sum is 0.
    EXPECT_EQ(scalarOf(QStringLiteral("select sum(F111_06) from SKLSK where F111_04='没收'")).toDouble(), 0);

    // A booking made before the ledger holds its deposit in its row only: paid back in cash.
    run(QStringLiteral("insert into YDDK (F109_01, F109_02, F109_03, F109_04, F109_09, F109_10, F109_11, "
                       "F109_13) values ('00000099', '0203', '2026-12-24', '赵六', 60, '2026-12-25', '预订', "
                       ":t)"),
        {{"t", QDateTime(kToday, QTime(8, 0))}});
    // Booking 00000099 has a deposit in its own row (F109_09 = 60) but no ledger row. It is paid
    // back in cash.
    EXPECT_TRUE(CancelBooking(dm->DBConn, QStringLiteral("00000099"), {60, QStringLiteral("1002")}));
    // With no matching payment in the ledger, the cash refund leaves the booking document at -6000
    // cents.
    EXPECT_EQ(DocumentBalanceCents(dm->DBConn, LedgerDocument::Booking, QStringLiteral("00000099")), -6000);
    EXPECT_EQ(scalarOf(QStringLiteral("select F111_05 from SKLSK where F111_10='00000099'")).toString(),
              QStringLiteral("现金"));
}

// Front-desk stays hold calendar nights of the Stay kind, which collide with booking nights just
// as bookings collide with each other.
TEST_P(AdvanceBookingsTest, TheStaysOfTheFrontDeskHoldAndLetGoOfTheirNights) {
    // A walk-in whose stay covers a booking's arrival is refused, naming it.
    const QString b = book(booking("0201", kToday.addDays(2), kToday.addDays(4)));
    // The booking holds 12-16 and 12-17. A walk-in leaving on 12-17 needs 12-14, 12-15 and 12-16,
    // so it collides first at 12-16.
    const QString before = contents();
    CheckIn tooLong = walkIn("0201", kToday.addDays(3));
    try {
        RegisterCheckIn(*dm, tooLong);
        FAIL() << "the stay took a booked night";
    } catch (const NightTaken &e) {
        EXPECT_EQ(e.message(), QStringLiteral("房间0201在12-16已被预订(%1 王五),请另选房间或日期!").arg(b));
    }
    EXPECT_EQ(contents(), before);

    // Up to the booking's arrival it fits: departure and arrival on one day.
    CheckIn stay = walkIn("0201", kToday.addDays(2));
    // Leaving on 12-16 needs only 12-14 and 12-15, so the stay's departure day is the booking's
    // arrival day.
    ASSERT_TRUE(RegisterCheckIn(*dm, stay));
    EXPECT_EQ(PlannedDeparture(dm->DBConn, stay.number), kToday.addDays(2));
    EXPECT_TRUE(nights().contains(line("0201", "2026-12-15", NightKind::Stay, stay.number)));

    // Extended onto the booking: refused; shortened: the night is let go.
    EXPECT_THROW(MoveDeparture(dm->DBConn, stay.number, kToday.addDays(2), kToday.addDays(3), kToday),
                 NightTaken);
    // MoveDeparture passes the departure the caller last saw (12-16). Extending to 12-17 is
    // refused, and shortening to 12-15 releases 12-15.
    EXPECT_TRUE(MoveDeparture(dm->DBConn, stay.number, kToday.addDays(2), kToday.addDays(1), kToday));
    // Repeating the shortening with the stale departure of 12-16 returns false, because the stored
    // departure is now 12-15.
    EXPECT_FALSE(MoveDeparture(dm->DBConn, stay.number, kToday.addDays(2), kToday.addDays(1), kToday));
    EXPECT_EQ(PlannedDeparture(dm->DBConn, stay.number), kToday.addDays(1));

    // Settled on its first day, the stay lets tonight go: the next guest takes the room this evening.
    Settlement s;
    // The settlement number is drawn from the module, like the check-in number.
    s.number = NextSettlementNumber(*dm);
    s.room = QStringLiteral("0201");
    s.category = QStringLiteral("标准间");
    s.price = 199.99;
    s.days = 1;
    s.charge = 199.99;
    s.operatorCode = QStringLiteral("1001");
    s.cashierTime = QDateTime(kToday, QTime(18, 0));
    s.settledOn = kToday;
    // The stay is settled on its first day, kToday.
    ASSERT_TRUE(SettleCheckIn(*dm, stay.number, s));
    // HeldRange returns nothing, so settling the stay released every night it held, including
    // tonight.
    EXPECT_FALSE(HeldRange(dm->DBConn, NightKind::Stay, stay.number));
    run(QStringLiteral("update FJK set F103_04='空房间' where F103_01='0201'"));
    // This walk-in is registered after the room row's status is set back to '空房间'.
    CheckIn evening = walkIn("0201", kToday.addDays(1));
    ASSERT_TRUE(RegisterCheckIn(*dm, evening));
    // The new walk-in takes 12-14, the night the settled stay released.
    EXPECT_TRUE(nights().contains(line("0201", "2026-12-14", NightKind::Stay, evening.number)));
}

TEST_P(AdvanceBookingsTest, AnOverstaySettledLaterSellsTheNightsItStayed) {
    // The guest checked in on 12-10 with a planned departure of 12-12 and was still there when
    // settled on 12-14.
    CheckIn stay = walkIn("0202", kToday.addDays(-2), kToday.addDays(-4)); // due to leave two days ago
    ASSERT_TRUE(RegisterCheckIn(*dm, stay));
    Settlement s;
    s.number = NextSettlementNumber(*dm);
    s.room = QStringLiteral("0202");
    s.category = QStringLiteral("标准间");
    // Four days, 12-10 through 12-13, are charged for.
    s.days = 4;
    s.operatorCode = QStringLiteral("1001");
    s.cashierTime = QDateTime(kToday, QTime(10, 0));
    s.settledOn = kToday;
    ASSERT_TRUE(SettleCheckIn(*dm, stay.number, s));
    // After settlement the stay holds the nights it actually used, not the ones it planned.
    const std::optional<NightRange> sold = HeldRange(dm->DBConn, NightKind::Stay, stay.number);
    ASSERT_TRUE(sold);
    // The sold range starts on the check-in day, 12-10.
    EXPECT_EQ(sold->from, kToday.addDays(-4));
    // The end 12-14 is exclusive, so [12-10, 12-14) is four nights, matching days = 4.
    EXPECT_EQ(sold->to, kToday);
    EXPECT_EQ(nights().size(), 4);
}

TEST_P(AdvanceBookingsTest, ABookingCheckedInClosesAndItsNightsBecomeTheStays) {
    // The booking holds 12-14, 12-15 and 12-16.
    const QString b = book(booking("0203", kToday, kToday.addDays(3)));
    CheckIn c = walkIn("0203", kToday.addDays(3));
    // The deposit carried must be the one the booking still holds: shown as 0, it is refused whole.
    const QString before = contents();
    // The CheckIn was built with no carried amount, which does not match the booking's 100.5. The
    // whole check-in is refused with false and nothing is written.
    EXPECT_FALSE(CheckInBooking(*dm, b, c));
    EXPECT_EQ(contents(), before);
    // BookingCarry reads what the booking still holds, which is the value the check-in must
    // present.
    c.carried = BookingCarry(dm->DBConn, b);
    EXPECT_DOUBLE_EQ(c.carried, 100.5);
    ASSERT_TRUE(CheckInBooking(*dm, b, c));
    EXPECT_EQ(bookingStatus(b), BookingStatus::CheckedIn);
    // The booking's deposit now belongs to the stay.
    EXPECT_EQ(DocumentBalanceCents(dm->DBConn, LedgerDocument::Booking, b), 0);
    // The stay's balance is its own 300 deposit plus the 100.50 carried from the booking: 30000 +
    // 10050 cents.
    EXPECT_EQ(DocumentBalanceCents(dm->DBConn, LedgerDocument::Stay, c.number), 30000 + 10050);
    EXPECT_EQ(ReadBooking(dm->DBConn, b)->checkInNumber, c.number);
    // The booking's three nights now belong to the stay's number and keep their dates.
    EXPECT_EQ(nights(), QStringList({line("0203", "2026-12-14", NightKind::Stay, c.number),
                                     line("0203", "2026-12-15", NightKind::Stay, c.number),
                                     line("0203", "2026-12-16", NightKind::Stay, c.number)}));
    EXPECT_EQ(scalarOf(QStringLiteral("select F103_04 from FJK where F103_01='0203'")).toString(),
              RoomStatusWord::Occupied);
    // Checked in once only: a second workstation's check-in of it finds it closed.
    CheckIn again = walkIn("0202", kToday.addDays(1));
    // Snapshot taken after the first check-in, to show that the repeated check-in adds nothing.
    const QString after = contents();
    // The booking is already CheckedIn, so a second check-in, even into another room, returns
    // false.
    EXPECT_FALSE(CheckInBooking(*dm, b, again));
    EXPECT_EQ(contents(), after);
    // A checked-in booking can no longer be cancelled either.
    EXPECT_FALSE(CancelBooking(dm->DBConn, b));
}

TEST_P(AdvanceBookingsTest, ATakeUpHandsTheReservationsNightToTheStay) {
    // Room 0201 is reserved for tonight by reservation 00000001.
    reserveTonight();
    CheckIn c = walkIn("0201", kToday.addDays(2));
    // The take-up replaces the reservation's '预定' night with the stay's nights.
    ASSERT_TRUE(TakeUpReservation(*dm, QStringLiteral("00000001"), c));
    // Only Stay nights remain: the reservation's 12-14 row is gone and 12-15 was added for the
    // departure on 12-16.
    EXPECT_EQ(nights(), QStringList({line("0201", "2026-12-14", NightKind::Stay, c.number),
                                     line("0201", "2026-12-15", NightKind::Stay, c.number)}));
}

TEST_P(AdvanceBookingsTest, ARepairClosureBlocksItsNightsUntilReopened) {
    // Closing 12-20..12-22 blocks the nights 12-20 and 12-21.
    CloseForRepair(dm->DBConn, QStringLiteral("0203"), QDate(2026, 12, 20), QDate(2026, 12, 22));
    try {
        // The booking collides at 12-21, a closed night, and the message says the room is closed
        // for repair instead of naming a holder.
        book(booking("0203", QDate(2026, 12, 21), QDate(2026, 12, 23)));
        FAIL() << "a closed night was booked";
    } catch (const NightTaken &e) {
        EXPECT_EQ(e.message(), QStringLiteral("房间0203在12-21已关闭维修,请另选房间或日期!"));
    }
    // Closing over a booked night is refused too, whole.
    const QString b = book(booking("0203", QDate(2026, 12, 24), QDate(2026, 12, 25)));
    // The closure 12-23..12-26 would cover 12-24, which is booked. It throws and adds no night,
    // not even 12-23.
    EXPECT_THROW(CloseForRepair(dm->DBConn, QStringLiteral("0203"), QDate(2026, 12, 23), QDate(2026, 12, 26)),
                 NightTaken);
    // Two closed nights plus the booking's night on 12-24.
    EXPECT_EQ(nights().size(), 3);
    // The return value is the number of nights released: reopening [12-21, 12-22) frees only
    // 12-21.
    EXPECT_EQ(ReopenAfterRepair(dm->DBConn, QStringLiteral("0203"), QDate(2026, 12, 21), QDate(2026, 12, 22)),
              1);
    // Booking the reopened night 12-21 succeeds and gets a number different from b.
    EXPECT_NE(book(booking("0203", QDate(2026, 12, 21), QDate(2026, 12, 22))), b);
}

// A night another workstation takes between the check and the insert (a trigger takes it here, as the
// stay's first night goes in) is named as that night and its holder: not the reservation's own night the
// take-up let go of and gets back by rolling back.
TEST_P(AdvanceBookingsTest, ANightTakenSinceTheCheckIsNamedNotTheNightTheWriteLetGo) {
    // The reservation holds 12-14, which the take-up releases and then fills with the stay's first
    // night.
    reserveTonight();
    // Fired by the stay's first night, after the check: the next night goes to a booking.
    const QString take = QStringLiteral("INSERT INTO FJRQK (F110_01, F110_02, F110_03, F110_04) VALUES "
                                        "('0201', '2026-12-15', '预订', '00000009')");
    // The trigger fires only on the stay's first night, a '入住' row for 12-14. At that point it
    // inserts a '预订' row for 12-15, which the take-up's check found free.
    const QString when = QStringLiteral("NEW.F110_03='入住' AND NEW.F110_02='2026-12-14'");
    // PostgreSQL needs a trigger function plus a trigger that calls it, with the condition in
    // parentheses. The other engine takes the condition and body inline.
    if (isPostgres()) {
        run(QStringLiteral("CREATE FUNCTION take_night() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN %1; "
                           "RETURN NEW; END $$")
                .arg(take));
        run(QStringLiteral("CREATE TRIGGER take_night BEFORE INSERT ON FJRQK FOR EACH ROW WHEN (%1) EXECUTE "
                           "FUNCTION take_night()")
                .arg(when));
    } else {
        run(QStringLiteral("CREATE TRIGGER take_night BEFORE INSERT ON FJRQK WHEN %1 BEGIN %2; END")
                .arg(when, take));
    }
    const QString before = contents();
    // Leaving on 12-17 needs 12-14, 12-15 and 12-16, so the stay's second night runs into the
    // trigger's row.
    CheckIn c = walkIn("0201", kToday.addDays(3));
    try {
        TakeUpReservation(*dm, QStringLiteral("00000001"), c);
        FAIL() << "the stay took a night held since the check";
    } catch (const NightTaken &e) {
        // The refusal names 12-15 and holder 00000009, with no guest since no booking row exists.
        // It does not name 12-14, the reservation's own night that the take-up had released.
        EXPECT_EQ(e.message(), QStringLiteral("房间0201在12-15已被预订(00000009),请另选房间或日期!"));
    }
    // Rolling back restores the reservation's night and removes the trigger's row, so the contents
    // match the snapshot.
    EXPECT_EQ(contents(), before);
}

TEST_P(AdvanceBookingsTest, TheDatabaseItselfKeepsASecondHolderOffANight) {
    // Writes straight to the calendar, bypassing the operations, to test the rules kept by the
    // database itself.
    const QString insert = QStringLiteral("insert into FJRQK (F110_01, F110_02, F110_03, F110_04) values "
                                          "('0201', :n, :k, :h)");
    run(insert, {{"n", QStringLiteral("2026-12-20")}, {"k", NightKind::Booking}, {"h", QStringLiteral("1")}});
    try {
        // Another kind of holder for the same room and night is refused as a unique violation, so
        // the key does not include the kind.
        run(insert,
            {{"n", QStringLiteral("2026-12-20")}, {"k", NightKind::Stay}, {"h", QStringLiteral("2")}});
        FAIL() << "a second holder was stored";
    } catch (const platform::DbError &e) {
        EXPECT_TRUE(e.isUniqueViolation()) << e.message().toStdString();
    }
    // The same night spelt otherwise, and a kind that is none, are refused too.
    EXPECT_THROW(run(insert, {{"n", QStringLiteral("2026-12-20 00:00:00")},
                              {"k", NightKind::Stay},
                              {"h", QStringLiteral("3")}}),
                 platform::DbError);
    // A night kind outside the known kinds is rejected by the database.
    EXPECT_THROW(
        run(insert,
            {{"n", QStringLiteral("2026-12-21")}, {"k", QStringLiteral("其他")}, {"h", QStringLiteral("4")}}),
        platform::DbError);
    // Only the first row was stored, so none of the refused inserts left anything behind.
    EXPECT_EQ(nights().size(), 1);
}

// A range another workstation took between the check and the insert is known only as a range when the
// key refuses it: once the transaction is over, the message names the night of it that is held.
TEST_P(AdvanceBookingsTest, ARangeTakenAtTheSameMomentIsNamedByItsFirstHeldNight) {
    // The booking holds 12-22 and 12-23.
    const QString first = book(booking("0201", QDate(2026, 12, 22), QDate(2026, 12, 24)));
    try {
        // The operation throws a NightTaken that knows only the range [12-20, 12-25) and no
        // holder. NamingTakenNights then has to find the night that is actually held.
        NamingTakenNights(dm->DBConn, [&]() -> bool {
            throw NightTaken(HeldNight{QStringLiteral("0201"), QDate(2026, 12, 20), {}, {}, {}},
                             QDate(2026, 12, 25));
        });
        FAIL() << "the refusal was lost";
    } catch (const NightTaken &e) {
        // The first held night in the range is 12-22, named with its booking's number and guest.
        EXPECT_EQ(e.message(),
                  QStringLiteral("房间0201在12-22已被预订(%1 王五),请另选房间或日期!").arg(first));
    }
}

// A stay checked in by a workstation whose clock is a day ahead begins tomorrow; it holds tonight all the
// same (carried), and is never shortened to before its first night: when tonight went to a booking made
// before, tomorrow is its first night and the shortest stay it can have.
TEST_P(AdvanceBookingsTest, AStayIsNotShortenedToBeforeItsFirstNight) {
    // The stay begins on 12-15, a day after kToday, and is due to leave on 12-17.
    CheckIn stay = walkIn("0201", kToday.addDays(3), kToday.addDays(1));
    ASSERT_TRUE(RegisterCheckIn(*dm, stay));
    // A booking night is written directly for 12-14, after the stay was registered.
    run(QStringLiteral("insert into FJRQK (F110_01, F110_02, F110_03, F110_04) values ('0201', :n, '预订', "
                       "'00000009')"),
        {{"n", NightText(kToday)}});
    const QString before = contents();
    try {
        // Shortening to 12-15 would make the departure the stay's own first day.
        MoveDeparture(dm->DBConn, stay.number, kToday.addDays(3), kToday.addDays(1), kToday);
        FAIL() << "the stay was shortened to before its first night";
    } catch (const NightTaken &) {
        FAIL() << "refused as a taken night";
    } catch (const Error &e) {
        // This is refused with the date-order Error, not as a taken night. The 12-14 booking row
        // plays no part in the message.
        EXPECT_EQ(e.message(), QStringLiteral("预离日期必须在入住日期之后!"));
    }
    EXPECT_EQ(contents(), before);
    // The refused move leaves the planned departure at 12-17.
    EXPECT_EQ(PlannedDeparture(dm->DBConn, stay.number), kToday.addDays(3));

    // Without the booking it holds tonight, carried: shortened to tomorrow, tonight is its night.
    run(QStringLiteral("delete from FJRQK where F110_03='预订'"));
    // With the booking night gone, the same shortening to 12-15 is accepted.
    EXPECT_TRUE(MoveDeparture(dm->DBConn, stay.number, kToday.addDays(3), kToday.addDays(1), kToday));
    // The stay is left holding only 12-14, and its later nights are released.
    EXPECT_EQ(nights(), QStringList({line("0201", "2026-12-14", NightKind::Stay, stay.number)}));
    EXPECT_EQ(PlannedDeparture(dm->DBConn, stay.number), kToday.addDays(1));
}

TEST_P(AdvanceBookingsTest, AFaultAtAnyStatementOrTheCommitLeavesNothingHalfWritten) {
    // Two bookings for the cases below: one to be moved or cancelled keeping its deposit, the
    // other to be cancelled with a refund.
    const QString open = book(booking("0203", QDate(2026, 12, 28), QDate(2026, 12, 30), "赵六"));
    const QString paid = book(booking("0201", QDate(2027, 1, 2), QDate(2027, 1, 4), "钱七"));
    // Each case is one whole operation handed to faultAtEachStatement, together with contents() as
    // the snapshot to compare.
    const struct {
        const char *name;
        std::function<void()> operation;
    } cases[] = {
        {"booking", [&] { book(booking("0201", QDate(2026, 12, 20), QDate(2026, 12, 27))); }},
        {"move",
         [&] {
             EXPECT_TRUE(MoveBooking(dm->DBConn, *ReadBooking(dm->DBConn, open), QStringLiteral("0202"),
                                     QDate(2026, 12, 29), QDate(2026, 12, 31)));
         }},
        {"check-in with its nights",
         [&] {
             CheckIn c = walkIn("0203", kToday.addDays(3));
             EXPECT_TRUE(RegisterCheckIn(*dm, c));
         }},
        {"cancellation keeping the deposit",
         [&] {
             EXPECT_TRUE(CancelBooking(dm->DBConn, open, {100.5, QStringLiteral("1001"), true}));
         }},
        {"cancellation paying the deposit back",
         [&] {
             EXPECT_TRUE(CancelBooking(dm->DBConn, paid, {100.5, QStringLiteral("1001")}));
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The operation is wrapped to return true. Inside it, EXPECT_TRUE checks that a change
        // operation succeeded when no fault stopped it.
        faultAtEachStatement(
            [&] {
                c.operation();
                return true;
            },
            [&] { return contents(); });
    }
    // The same operations refused at their commit: nothing written either.
    const QString before = contents();
    // Makes only the next commit fail, so every statement of the booking runs before the refusal.
    dm->DBConn.failNextCommits(1);
    EXPECT_THROW(book(booking("0202", QDate(2027, 1, 10), QDate(2027, 1, 12))), platform::DbError);
    // The failed commit must not leave the booking, its nights or its deposit row behind.
    EXPECT_EQ(contents(), before);
}

// Instantiates every TEST_P once per database engine. isPostgres() tells the two apart where their
// SQL differs.
LUMVARD_ON_BOTH_ENGINES(AdvanceBookingsTest);

} // namespace

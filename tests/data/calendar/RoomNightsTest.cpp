// The calendar as the days pass: an open stay or tonight's reservation holds each night through today
// (carried, marked, its planned end kept), so tonight of an occupied room is never sold, whoever writes;
// moves and extensions look at tonight and later only; a checkout keeps the nights slept; a room held
// from today on stays in the house; repair closures open with the room's word.
#include "data/calendar/AdvanceBookings.h"
#include "data/calendar/RoomChart.h"
#include "data/calendar/RoomUse.h"
#include "data/rooms/RoomStatus.h"
#include "data/stays/ReservationTakeUp.h"
#include "data/stays/RoomChange.h"
#include "foundation/Clock.h"
#include "platform/Command.h"
#include "support/DataModuleTest.h"

#include <functional>

using namespace lumvard;

namespace {

const QDate kNightsToday(2026, 12, 14);

class RoomNightsTest : public test::DataModuleTest {
protected:
    ScopedClock clock{QDateTime(kNightsToday, QTime(10, 0))};

    void SetUp() override {
        test::DataModuleTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        openWith({QStringLiteral("LCK"), QStringLiteral("FJK"), QStringLiteral("RZK"),
                  QStringLiteral("KRXFK"), QStringLiteral("KRYDK"), QStringLiteral("YDDK"),
                  QStringLiteral("JLXGK")});
        if (HasFatalFailure()) return;
        for (const auto &[room, category, price] : {std::tuple{"0201", "标准间", 150.0},
                                                    {"0202", "标准间", 150.0},
                                                    {"0203", "标准间", 150.0},
                                                    {"0301", "套房", 388.88}})
            run(QStringLiteral("insert into FJK (F103_01, F103_02, F103_03, F103_04, F103_05) "
                               "values (:r, :c, '二楼', '空房间', :p)"),
                {{"r", QString::fromLatin1(room)}, {"c", QString::fromUtf8(category)}, {"p", price}});
    }

    // A stay of `room` checked in on `on` (by a clock of that day) planned to leave on `leave`.
    QString stay(const char *room, const QDate &on, const QDate &leave, const char *guest = "张三") {
        CheckIn c;
        c.number = NextCheckInNumber(*dm);
        c.room = QString::fromLatin1(room);
        c.category = QStringLiteral("标准间");
        c.standardPrice = c.actualPrice = 150;
        c.guest = QString::fromUtf8(guest);
        c.operatorCode = QStringLiteral("1001");
        c.checkedInAt = QDateTime(on, QTime(15, 0));
        c.plannedDeparture = leave;
        EXPECT_TRUE(RegisterCheckIn(*dm, c));
        return c.number;
    }
    Booking booking(const char *room, const QDate &arrival, const QDate &departure,
                    const char *guest = "王五") {
        Booking b;
        b.room = QString::fromLatin1(room);
        b.arrival = arrival;
        b.departure = departure;
        b.guest = QString::fromUtf8(guest);
        b.operatorCode = QStringLiteral("1001");
        b.madeAt = QDateTime(kNightsToday, QTime(9, 0));
        b.price = 150;
        return b;
    }
    QString book(const Booking &b) {
        QList<Booking> one{b};
        MakeBookings(*dm, one);
        return one.first().number;
    }
    // A booking made five days before its arrival, its nights held since then: written as the booking
    // window wrote it that day.
    QString bookedBefore(const char *room, const QDate &arrival, const QDate &departure,
                         const char *guest = "王五") {
        const QString no = NextBookingNumber(*dm);
        run(QStringLiteral("insert into YDDK (F109_01, F109_02, F109_03, F109_04, F109_10, F109_11, F109_13, "
                           "F109_16) values (:no, :r, :a, :g, :d, '预订', :t, 150)"),
            {{"no", no},
             {"r", QString::fromLatin1(room)},
             {"a", NightText(arrival)},
             {"g", QString::fromUtf8(guest)},
             {"d", NightText(departure)},
             {"t", QDateTime(arrival.addDays(-5), QTime(9, 0))}});
        for (QDate n = arrival; n < departure; n = n.addDays(1))
            run(QStringLiteral(
                    "insert into FJRQK (F110_01, F110_02, F110_03, F110_04) values (:r, :n, '预订', :no)"),
                {{"r", QString::fromLatin1(room)}, {"n", NightText(n)}, {"no", no}});
        return no;
    }
    // Reservation 00000001 of `room` made on `on` at 23:00, holding that night as the window holds it.
    void reserve(const char *room, const QDate &on) {
        run(QStringLiteral("update FJK set F103_04='预定房' where F103_01=:r"),
            {{"r", QString::fromLatin1(room)}});
        run(QStringLiteral("insert into KRYDK (F106_01, F106_03, F106_04, F106_11, F106_13) "
                           "values ('00000001', :r, '李四', :t, '否')"),
            {{"r", QString::fromLatin1(room)}, {"t", QDateTime(on, QTime(23, 0))}});
        run(QStringLiteral("insert into FJRQK (F110_01, F110_02, F110_03, F110_04) values (:r, :n, '预定', "
                           "'00000001')"),
            {{"r", QString::fromLatin1(room)}, {"n", NightText(on)}});
    }
    // The calendar as "room MM-dd kind holder" lines, a carried night marked "+".
    QStringList nights() {
        QStringList out;
        QSqlQuery q = db.run(QStringLiteral("select F110_01, F110_02, F110_03, F110_04, F110_07 from FJRQK "
                                            "order by F110_01, F110_02"));
        while (q.next())
            out << QStringLiteral("%1 %2 %3 %4%5")
                       .arg(q.value(0).toString(),
                            DayFromStorage(q.value(1)).toString(QStringLiteral("MM-dd")),
                            q.value(2).toString(), q.value(3).toString(),
                            q.value(4).toInt() == kNightCarried ? QStringLiteral("+") : QString());
        q.finish();
        return out;
    }
    QString contents() {
        return nights().join(QLatin1Char('\n')) + QLatin1Char('\n') +
               rowsOf({"select * from YDDK order by F109_01", "select * from RZK order by F104_01",
                       "select * from KRYDK order by F106_01", "select * from KRXFK order by F105_01",
                       "select * from SKLSK order by F111_01", "select * from FJK order by F103_01"});
    }
    QStringList freeRooms(const QDate &from, const QDate &to) {
        const SqlFilter free = FreeForNights(QStringLiteral("F103_01"), QStringLiteral("free"), from, to);
        QSqlQuery q = db.run(QStringLiteral("select F103_01 from FJK where ") + free.sql +
                                 QStringLiteral(" order by F103_01"),
                             free.params);
        QStringList rooms;
        while (q.next())
            rooms << q.value(0).toString();
        q.finish();
        return rooms;
    }
    static QString message(const char *room, const QDate &night, const QString &kind, const QString &holder,
                           const char *guest) {
        return NightTakenMessage({QString::fromLatin1(room), night, kind, holder, QString::fromUtf8(guest)});
    }
};

// The ways an open holder comes to miss tonight, each carried through today once and marked, its planned
// departure kept; what is closed is not carried.
TEST_P(RoomNightsTest, OpenStaysAndReservationsAreCarriedThroughTodayMarkedAndOnce) {
    const QString overstay = stay("0201", kNightsToday.addDays(-3), kNightsToday.addDays(-1));
    const QString behind =
        stay("0202", kNightsToday.addDays(-1), kNightsToday); // a clock a day behind: "tomorrow" is today
    const QString settled = stay("0203", kNightsToday.addDays(-2), kNightsToday.addDays(-1));
    run(QStringLiteral("update RZK set F104_16='是' where F104_01=:n"), {{"n", settled}});
    reserve("0301", kNightsToday.addDays(-1));
    // Each check-in carried the stays before it; what is left is carried now.
    CarryNightsForward(dm->DBConn, kNightsToday);
    EXPECT_EQ(nights(), QStringList({"0201 12-11 入住 " + overstay, "0201 12-12 入住 " + overstay,
                                     "0201 12-13 入住 " + overstay + "+", "0201 12-14 入住 " + overstay + "+",
                                     "0202 12-13 入住 " + behind, "0202 12-14 入住 " + behind + "+",
                                     "0203 12-12 入住 " + settled, QStringLiteral("0301 12-13 预定 00000001"),
                                     QStringLiteral("0301 12-14 预定 00000001+")}));
    EXPECT_EQ(PlannedDeparture(dm->DBConn, overstay), kNightsToday.addDays(-1));
    EXPECT_EQ(PlannedDeparture(dm->DBConn, behind), kNightsToday);
    EXPECT_EQ(CarryNightsForward(dm->DBConn, kNightsToday), 0);
}

// On the server a carry may insert a night for a stay or reservation that another workstation closes at
// the same moment (its statement read the holder open). Written here as it is left: the next carry lets
// go of those nights, and of nothing a settlement posted or an open holder holds.
TEST_P(RoomNightsTest, TheNextCarryLetsGoOfNightsCarriedForAHolderClosedMeanwhile) {
    if (engine() != platform::Engine::PostgreSQL) GTEST_SKIP() << "one writer at a time on the local file";
    const QString open = stay("0201", kNightsToday.addDays(-3), kNightsToday.addDays(-1));
    const QString settled = stay("0202", kNightsToday.addDays(-2), kNightsToday);
    const QString posted = stay("0203", kNightsToday.addDays(-3), kNightsToday.addDays(-2));
    reserve("0301", kNightsToday);
    CarryNightsForward(dm->DBConn, kNightsToday);
    // Closed meanwhile, each with a night carried to it that its close did not see (the stays' tonight
    // carried above, the reservation's written again).
    run(QStringLiteral("update RZK set F104_16='是' where F104_01 in (:a, :b)"),
        {{"a", settled}, {"b", posted}});
    run(QStringLiteral("update KRYDK set F106_13='是' where F106_01='00000001'"));
    run(QStringLiteral("delete from FJRQK where F110_03='预定'"));
    run(QStringLiteral("insert into FJRQK (F110_01, F110_02, F110_03, F110_04, F110_07) values "
                       "('0301', :n, '预定', '00000001', 1)"),
        {{"n", NightText(kNightsToday)}});
    // The nights an overstay slept, its settlement posted onto the last: history, kept.
    run(QStringLiteral("update FJRQK set F110_06='00000009' where F110_04=:s and F110_02=:n"),
        {{"s", posted}, {"n", NightText(kNightsToday)}});
    const QStringList before = nights();
    CarryNightsForward(dm->DBConn, kNightsToday);
    QStringList expected = before;
    expected.removeAll("0202 12-14 入住 " + settled + "+");
    expected.removeAll(QStringLiteral("0301 12-14 预定 00000001+"));
    EXPECT_EQ(expected.size(), before.size() - 2) << before.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(nights(), expected);
    EXPECT_TRUE(nights().contains("0201 12-14 入住 " + open + "+"));
    EXPECT_TRUE(nights().contains("0203 12-13 入住 " + posted + "+"));
    EXPECT_TRUE(nights().contains("0203 12-14 入住 " + posted + "+"));
}

// The fault: an overstay, a check-in by a clock a day behind and a reservation made before midnight each
// lost tonight, which was then sold. Refused now, naming the guest, whichever workstation books.
TEST_P(RoomNightsTest, TonightOfAnOccupiedRoomIsNeverSold) {
    const QString overstay = stay("0201", kNightsToday.addDays(-3), kNightsToday.addDays(-1));
    const QString behind = stay("0202", kNightsToday.addDays(-1), kNightsToday);
    reserve("0203", kNightsToday.addDays(-1));
    // The lists leave the rooms out before anything is carried...
    EXPECT_EQ(freeRooms(kNightsToday, kNightsToday.addDays(2)), QStringList({"0301"}));
    // ...and a night after tonight is free for the rooms whose guests were due to leave.
    EXPECT_EQ(freeRooms(kNightsToday.addDays(1), kNightsToday.addDays(2)),
              QStringList({"0201", "0202", "0203", "0301"}));
    const struct {
        const char *room;
        QString refusal;
    } cases[] = {
        {"0201", message("0201", kNightsToday, NightKind::Stay, overstay, "张三")},
        {"0202", message("0202", kNightsToday, NightKind::Stay, behind, "张三")},
        {"0203", message("0203", kNightsToday, NightKind::Reservation, QStringLiteral("00000001"), "李四")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.room);
        const QString before = contents();
        try {
            book(booking(c.room, kNightsToday, kNightsToday.addDays(2)));
            ADD_FAILURE() << "tonight of an occupied room was sold";
        } catch (const NightTaken &e) {
            EXPECT_EQ(e.message(), c.refusal);
        }
        EXPECT_EQ(contents(), before); // the carried nights too went with the refused booking
    }
}

// The reservation made before midnight holds tonight until it is taken up: "预定转入住" then works.
TEST_P(RoomNightsTest, AReservationMadeBeforeMidnightIsTakenUpTheNextDay) {
    reserve("0201", kNightsToday.addDays(-1));
    EXPECT_THROW(book(booking("0201", kNightsToday, kNightsToday.addDays(1))), NightTaken);
    const std::optional<OpenReservation> r = FindOpenReservation(dm->DBConn, QStringLiteral("0201"));
    ASSERT_TRUE(r);
    CheckIn c;
    c.number = NextCheckInNumber(*dm);
    c.room = QStringLiteral("0201");
    c.category = QStringLiteral("标准间");
    c.standardPrice = c.actualPrice = 150;
    c.guest = QStringLiteral("李四");
    c.checkedInAt = Now();
    c.plannedDeparture = kNightsToday.addDays(2);
    c.carried = r->carry;
    ASSERT_TRUE(TakeUpReservation(*dm, r->number, c));
    EXPECT_EQ(nights(), QStringList({"0201 12-14 入住 " + c.number, "0201 12-15 入住 " + c.number}));
}

// A night the guest could not carry (a booking made before the guest stayed on holds it): the room is
// still not free for a range with tonight in it, and the chart shows the booking there, never a free
// night; where nothing holds tonight the chart shows the guest.
TEST_P(RoomNightsTest, TheChartAndTheListsShowAnOccupiedRoomTaken) {
    const QString overstay = stay("0201", kNightsToday.addDays(-3), kNightsToday.addDays(-1));
    const QString earlier = bookedBefore("0202", kNightsToday, kNightsToday.addDays(2), "赵六");
    stay("0202", kNightsToday.addDays(-2), kNightsToday.addDays(-1),
         "钱七"); // then stays on into the booking
    EXPECT_EQ(freeRooms(kNightsToday, kNightsToday.addDays(1)), QStringList({"0203", "0301"}));
    const RoomChart chart = ReadRoomChart(dm->DBConn, kNightsToday.addDays(-1), 3);
    ASSERT_EQ(chart.rooms.size(), 4);
    const HeldNight &in201 = chart.at(0, 1), &in202 = chart.at(1, 1);
    EXPECT_EQ(std::tuple(in201.kind, in201.holder, in201.guest),
              std::tuple(NightKind::Stay, overstay, QStringLiteral("张三")));
    EXPECT_EQ(std::tuple(in202.kind, in202.holder), std::tuple(NightKind::Booking, earlier));
    EXPECT_EQ(chart.freeRooms(1), 2);
}

// Moves and extensions look at tonight and later only: an overstay is extended past a night another
// booking held while the guest stayed on (the fault: refused naming that past night), moved without
// losing the night it stayed on (the fault: that night was lost), and told when tonight itself is held.
TEST_P(RoomNightsTest, AnOverstayIsExtendedAndMovedFromTonight) {
    const QString first = stay("0201", kNightsToday.addDays(-3), kNightsToday.addDays(-1));
    const QString pastBooking = bookedBefore("0201", kNightsToday.addDays(-1), kNightsToday);
    ASSERT_TRUE(
        MoveDeparture(dm->DBConn, first, kNightsToday.addDays(-1), kNightsToday.addDays(2), kNightsToday));
    EXPECT_EQ(PlannedDeparture(dm->DBConn, first), kNightsToday.addDays(2));
    EXPECT_EQ(nights(), QStringList({"0201 12-11 入住 " + first, "0201 12-12 入住 " + first,
                                     "0201 12-13 预订 " + pastBooking, "0201 12-14 入住 " + first,
                                     "0201 12-15 入住 " + first}));

    const QString second = stay("0202", kNightsToday.addDays(-3), kNightsToday.addDays(-1), "李四");
    run(QStringLiteral("update FJK set F103_04='入住房' where F103_01 in ('0201', '0202')"));
    ASSERT_TRUE(ChangeStayRoom(dm->DBConn, {second, QStringLiteral("0202"), QStringLiteral("0203"), false,
                                            QStringLiteral("1001"), Now()}));
    EXPECT_EQ(nights().filter(second),
              QStringList({"0202 12-11 入住 " + second, "0202 12-12 入住 " + second,
                           "0202 12-13 入住 " + second + "+", "0203 12-14 入住 " + second + "+"}));
    EXPECT_EQ(PlannedDeparture(dm->DBConn, second), kNightsToday.addDays(-1));

    // Tonight held by a booking made before the guest of 0301 stayed on: named, nothing written.
    const QString tonight = bookedBefore("0301", kNightsToday, kNightsToday.addDays(1), "赵六");
    const QString third = stay("0301", kNightsToday.addDays(-2), kNightsToday.addDays(-1), "钱七");
    const QString before = contents();
    try {
        MoveDeparture(dm->DBConn, third, kNightsToday.addDays(-1), kNightsToday.addDays(1), kNightsToday);
        FAIL() << "extended over tonight's booking";
    } catch (const NightTaken &e) {
        EXPECT_EQ(e.message(), message("0301", kNightsToday, NightKind::Booking, tonight, "赵六"));
    }
    EXPECT_EQ(contents(), before);
}

// A late arrival (its arrival day passed, its booking still open) moves to a room free from tonight: the
// fault was a refusal naming last night. A modified booking never arrives before today.
TEST_P(RoomNightsTest, ABookingMovesFromTonightAndNeverToThePast) {
    const QString late = bookedBefore("0201", kNightsToday.addDays(-1), kNightsToday.addDays(2));
    stay("0202", kNightsToday.addDays(-2), kNightsToday); // left 0202 this morning, last night was its
    run(QStringLiteral("update RZK set F104_16='是'"));
    const Booking seen = *ReadBooking(dm->DBConn, late);
    ASSERT_TRUE(MoveBooking(dm->DBConn, seen, QStringLiteral("0202"), seen.arrival, seen.departure));
    EXPECT_EQ(nights().filter(QStringLiteral("预订")),
              QStringList({"0202 12-14 预订 " + late, "0202 12-15 预订 " + late}));

    const Booking moved = *ReadBooking(dm->DBConn, late);
    const struct {
        const char *name;
        QDate arrival, departure;
        const char *refusal;
    } cases[] = {
        {"arrival moved to yesterday", kNightsToday.addDays(-2), kNightsToday.addDays(1),
         "抵店日期不能早于今天!"},
        {"departure today", kNightsToday.addDays(-1), kNightsToday, "离店日期必须在今天之后!"},
        {"departure before arrival", kNightsToday.addDays(3), kNightsToday.addDays(2),
         "离店日期必须在抵店日期之后!"},
        {"the late arrival kept, a night added", kNightsToday.addDays(-1), kNightsToday.addDays(3), ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BookingMoveRefusal(moved, c.arrival, c.departure, kNightsToday),
                  QString::fromUtf8(c.refusal));
        const QString before = contents();
        try {
            EXPECT_TRUE(MoveBooking(dm->DBConn, moved, moved.room, c.arrival, c.departure));
            EXPECT_STREQ(c.refusal, "");
        } catch (const Error &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.refusal));
            EXPECT_EQ(contents(), before);
        }
    }
}

// The booked price holds at check-in (the fault: the room's raised price was charged), and a move to a
// room of another category keeps it or takes the new room's, as asked.
TEST_P(RoomNightsTest, TheBookedPriceHoldsAndAMoveToAnotherCategoryTakesThePriceChosen) {
    const QString b = book(booking("0201", kNightsToday, kNightsToday.addDays(2)));
    run(QStringLiteral("update FJK set F103_05=180 where F103_01='0201'"));
    CheckIn c;
    c.number = NextCheckInNumber(*dm);
    c.room = QStringLiteral("0201");
    c.category = QStringLiteral("标准间");
    c.standardPrice = c.actualPrice = 180;
    c.guest = QStringLiteral("王五");
    c.checkedInAt = Now();
    c.plannedDeparture = kNightsToday.addDays(2);
    const QString before = contents();
    EXPECT_FALSE(CheckInBooking(*dm, b, c));
    EXPECT_EQ(contents(), before);
    c.standardPrice = c.actualPrice = 150;
    ASSERT_TRUE(CheckInBooking(*dm, b, c));
    EXPECT_DOUBLE_EQ(
        scalarOf(QStringLiteral("select F104_04 from RZK where F104_01=:n"), {{"n", c.number}}).toDouble(),
        150);

    EXPECT_FALSE(OtherCategory(dm->DBConn, QStringLiteral("0203"), QStringLiteral("0202")));
    const std::optional<RoomOffer> offer =
        OtherCategory(dm->DBConn, QStringLiteral("0301"), QStringLiteral("0202"));
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->category, QStringLiteral("套房"));
    EXPECT_EQ(NewPriceQuestion(QStringLiteral("0301"), *offer, 150),
              QStringLiteral("房间0301是套房,房价388.88元:按新房间的房价计费吗?(否:仍按原房价150.00元)"));
    for (const bool takeNew : {false, true}) {
        const QString n = book(booking("0202", kNightsToday.addDays(10), kNightsToday.addDays(12)));
        ASSERT_TRUE(MoveBooking(dm->DBConn, *ReadBooking(dm->DBConn, n), QStringLiteral("0301"),
                                kNightsToday.addDays(20 + 3 * takeNew),
                                kNightsToday.addDays(21 + 3 * takeNew), takeNew));
        EXPECT_DOUBLE_EQ(ReadBooking(dm->DBConn, n)->price, takeNew ? 388.88 : 150);
    }
}

// At checkout the nights the guest slept are the stay's: the fault left a night the guest stayed on
// with a booking made before, so the figures moved it and its revenue to the wrong day.
TEST_P(RoomNightsTest, ACheckoutKeepsTheNightsTheGuestSlept) {
    const QString guest = stay("0201", kNightsToday.addDays(-3), kNightsToday.addDays(-1));
    const QString earlier = bookedBefore("0201", kNightsToday.addDays(-1), kNightsToday.addDays(1), "赵六");
    Settlement s;
    s.number = NextSettlementNumber(*dm);
    s.room = QStringLiteral("0201");
    s.category = QStringLiteral("标准间");
    s.days = 3;
    s.operatorCode = QStringLiteral("1001");
    s.cashierTime = Now();
    s.settledOn = kNightsToday;
    ASSERT_TRUE(SettleCheckIn(*dm, guest, s));
    EXPECT_EQ(nights(), QStringList({"0201 12-11 入住 " + guest, "0201 12-12 入住 " + guest,
                                     "0201 12-13 入住 " + guest, "0201 12-14 预订 " + earlier}));
}

// A stay checked in by a clock already past midnight is carried back to tonight by a workstation still on
// the day before (the room is not sold there). The fault: settled, it kept that night, never sold, so the
// room read occupied the night before the guest came and the workstation behind could not sell it.
TEST_P(RoomNightsTest, ACheckoutLetsGoOfTheNightsBeforeTheCheckInDay) {
    const QDate tomorrow = kNightsToday.addDays(1);
    const struct {
        QDate settledOn;
        QStringList kept; // nights of the stay after the checkout, "MM-dd"
    } cases[] = {
        {tomorrow.addDays(1), {QStringLiteral("12-15")}},
        {tomorrow.addDays(2), {QStringLiteral("12-15"), QStringLiteral("12-16")}},
        {kNightsToday, {}}, // settled at the workstation behind
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.settledOn.toString(Qt::ISODate).toStdString());
        run(QStringLiteral("delete from FJRQK"));
        run(QStringLiteral("update FJK set F103_04='空房间'"));
        const QString guest = stay("0201", tomorrow, tomorrow.addDays(2));
        CarryNightsForward(dm->DBConn, kNightsToday);
        ASSERT_EQ(nights().size(), 3); // tonight carried, and its own two
        Settlement s;
        s.number = NextSettlementNumber(*dm);
        s.room = QStringLiteral("0201");
        s.category = QStringLiteral("标准间");
        s.days = 1;
        s.operatorCode = QStringLiteral("1001");
        s.cashierTime = Now();
        s.settledOn = c.settledOn;
        ASSERT_TRUE(SettleCheckIn(*dm, guest, s));
        QStringList expected;
        for (const QString &night : c.kept)
            expected << "0201 " + night + " 入住 " + guest;
        EXPECT_EQ(nights(), expected);
    }
}

// A room with anything held from today on stays in the house, the holder named (the fault: a booked room
// was deleted, its booking never to be checked in); the database refuses it as well, whoever writes.
TEST_P(RoomNightsTest, ARoomHeldFromTodayIsNeitherDeletedNorRenumbered) {
    const QString booked = book(booking("0201", kNightsToday.addDays(6), kNightsToday.addDays(8)));
    CloseForRepair(dm->DBConn, QStringLiteral("0202"), kNightsToday.addDays(1), kNightsToday.addDays(3));
    const QString late = bookedBefore("0301", kNightsToday.addDays(-3), kNightsToday.addDays(-1), "赵六");
    const QString left = stay("0203", kNightsToday.addDays(-3), kNightsToday.addDays(-1), "钱七");
    run(QStringLiteral("update RZK set F104_16='是' where F104_01=:n"), {{"n", left}});
    const struct {
        const char *room;
        QString reason;
        bool open; // held by an open row: the database's guard refuses whatever its clock says
    } cases[] = {
        {"0201", QStringLiteral("房间0201在12-20已被预订(%1 王五),不能删除!").arg(booked), true},
        {"0202", QStringLiteral("房间0202在12-15已关闭维修,不能删除!"), false},
        {"0301", QStringLiteral("房间0301在12-11已被预订(%1 赵六),不能删除!").arg(late), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.room);
        const QString before = contents();
        EXPECT_EQ(
            DeleteRooms(dm->DBConn, {QStringLiteral("0203"), QString::fromLatin1(c.room)}, kNightsToday),
            c.reason);
        EXPECT_EQ(contents(), before); // all or none
        if (!c.open) continue;
        // The database's guard, for a write that asked nothing.
        EXPECT_THROW(
            run(QStringLiteral("delete from FJK where F103_01=:r"), {{"r", QString::fromLatin1(c.room)}}),
            platform::DbError);
        EXPECT_THROW(run(QStringLiteral("update FJK set F103_01='0999' where F103_01=:r"),
                         {{"r", QString::fromLatin1(c.room)}}),
                     platform::DbError);
        EXPECT_EQ(contents(), before);
    }
    // A room whose guests left keeps its past nights in the calendar and goes.
    EXPECT_EQ(DeleteRooms(dm->DBConn, {QStringLiteral("0203")}, kNightsToday), QString());
    EXPECT_EQ(scalarOf(QStringLiteral("select count(*) from FJK where F103_01='0203'")).toInt(), 0);
    EXPECT_EQ(nights().filter(QStringLiteral("0203 ")).size(), 2);
}

// A repair closure ends with the room's repair: leaving "修理中" opens its nights from today on (those
// before today stay as they were); a night before today cannot be closed.
TEST_P(RoomNightsTest, ARepairClosureEndsWithTheRepair) {
    run(QStringLiteral("update FJK set F103_04='修理中' where F103_01='0201'"));
    EXPECT_THROW(
        CloseForRepair(dm->DBConn, QStringLiteral("0201"), kNightsToday.addDays(-1), kNightsToday.addDays(2)),
        Error);
    EXPECT_TRUE(nights().isEmpty());
    clock.set(QDateTime(kNightsToday.addDays(-1), QTime(9, 0))); // closed yesterday, from yesterday
    CloseForRepair(dm->DBConn, QStringLiteral("0201"), kNightsToday.addDays(-1), kNightsToday.addDays(3));
    clock.set(QDateTime(kNightsToday, QTime(10, 0)));
    const std::optional<NightRange> closed =
        RepairNightsFrom(dm->DBConn, QStringLiteral("0201"), kNightsToday);
    ASSERT_TRUE(closed);
    EXPECT_EQ(ReopenRepairQuestion(QStringLiteral("0201"), *closed),
              QStringLiteral("房间0201从12-14至12-17关闭维修,要一并取消维修吗?"));
    EXPECT_FALSE(EndRepair(dm->DBConn, QStringLiteral("0201"), RoomStatusWord::Cleaning,
                           RoomStatusWord::Vacant, true, kNightsToday));
    EXPECT_EQ(nights().size(), 4);
    ASSERT_TRUE(EndRepair(dm->DBConn, QStringLiteral("0201"), RoomStatusWord::Repair, RoomStatusWord::Vacant,
                          true, kNightsToday));
    EXPECT_EQ(nights(), QStringList({QStringLiteral("0201 12-13 维修 0201")}));
    EXPECT_EQ(freeRooms(kNightsToday, kNightsToday.addDays(3)),
              QStringList({"0201", "0202", "0203", "0301"}));
}

TEST_P(RoomNightsTest, AFaultAtAnyStatementOrTheCommitLeavesNothingHalfWritten) {
    const QString overstay = stay("0201", kNightsToday.addDays(-3), kNightsToday.addDays(-1));
    bookedBefore("0201", kNightsToday.addDays(-1), kNightsToday);
    run(QStringLiteral("update FJK set F103_04='修理中' where F103_01='0203'"));
    CloseForRepair(dm->DBConn, QStringLiteral("0203"), kNightsToday, kNightsToday.addDays(2));
    const struct {
        const char *name;
        std::function<bool()> operation;
    } cases[] = {
        {"a booking carrying the overstay",
         [&] {
             book(booking("0202", kNightsToday, kNightsToday.addDays(2)));
             return true;
         }},
        {"the overstay extended",
         [&] {
             return MoveDeparture(dm->DBConn, overstay, kNightsToday.addDays(-1), kNightsToday.addDays(1),
                                  kNightsToday);
         }},
        {"a room deleted",
         [&] { return DeleteRooms(dm->DBConn, {QStringLiteral("0301")}, kNightsToday).isEmpty(); }},
        {"a repair ended",
         [&] {
             return EndRepair(dm->DBConn, QStringLiteral("0203"), RoomStatusWord::Repair,
                              RoomStatusWord::Vacant, true, kNightsToday);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        faultAtEachStatement(c.operation, [&] { return contents(); });
    }
    const QString before = contents();
    dm->DBConn.failNextCommits(1);
    EXPECT_THROW(DeleteRooms(dm->DBConn, {QStringLiteral("0203")}, kNightsToday), platform::DbError);
    EXPECT_EQ(contents(), before);
}

LUMVARD_ON_BOTH_ENGINES(RoomNightsTest);

} // namespace

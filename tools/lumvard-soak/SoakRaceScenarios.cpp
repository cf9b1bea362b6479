#include "SoakRaceScenarios.h"

#include "SoakDatabase.h"

#include "data/DM.h"
#include "data/audit/BusinessDay.h"
#include "data/audit/NightAudit.h"
#include "data/calendar/AdvanceBookings.h"
#include "data/calendar/RoomNights.h"
#include "data/calendar/RoomUse.h"
#include "data/ledger/Ledger.h"
#include "data/rooms/RoomHistory.h"
#include "data/rooms/RoomStatus.h"
#include "data/stays/Checkout.h"
#include "data/stays/DepositSupplement.h"
#include "data/stays/ReservationCancel.h"
#include "data/stays/ReservationTakeUp.h"
#include "data/stays/RoomChange.h"
#include "foundation/Clock.h"
#include "platform/Command.h"
#include "platform/Query.h"

#include <QSqlQuery>
#include <memory>

namespace lumvard::soak {

namespace {

const QDate kToday = kRaceToday;
const QString kRoom = QStringLiteral("0101");
const QString kFirst = QStringLiteral("00000001");  // the reservation, booking or stay a round starts with
const QString kSecond = QStringLiteral("00000002"); // a second stay
const QString kSideGuest[] = {QStringLiteral("甲客"), QStringLiteral("乙客")};
const QString kStartGuest = QStringLiteral("预客");
const QString kStayGuest[] = {QStringLiteral("住客一"), QStringLiteral("住客二")};
const QString kOperator = QStringLiteral("1001");

QString roomNo(int n) {
    return QStringLiteral("01%1").arg(n, 2, 10, QLatin1Char('0'));
}

// --- Start rows -------------------------------------------------------------------------------------

void run(platform::Connection &db, const QString &sql, const QVariantMap &params = {}) {
    platform::Command::run(db, sql, params);
}

void holdNights(platform::Connection &db, const QString &room, const QDate &from, int nights,
                const QString &kind, const QString &holder) {
    for (int i = 0; i < nights; ++i)
        run(db,
            QStringLiteral("Insert into FJRQK (F110_01, F110_02, F110_03, F110_04) values (:room, :night, "
                           ":kind, :holder)"),
            {{QStringLiteral("room"), room},
             {QStringLiteral("night"), NightText(from.addDays(i))},
             {QStringLiteral("kind"), kind},
             {QStringLiteral("holder"), holder}});
}

void setStatus(platform::Connection &db, const QString &room, const QString &status) {
    run(db, QStringLiteral("Update FJK set F103_04=:status Where F103_01=:room"),
        {{QStringLiteral("status"), status}, {QStringLiteral("room"), room}});
}

const QDateTime kMadeAt(kToday, QTime(9, 0));

QStringList noStart(platform::Connection &) {
    return {};
}

QStringList startReservation(platform::Connection &db) {
    run(db,
        QStringLiteral(
            "Insert into KRYDK (F106_01, F106_02, F106_03, F106_04, F106_11, F106_13) values (:no, "
            ":type, :room, :guest, :at, :open)"),
        {{QStringLiteral("no"), kFirst},
         {QStringLiteral("type"), QStringLiteral("散客")},
         {QStringLiteral("room"), kRoom},
         {QStringLiteral("guest"), kStartGuest},
         {QStringLiteral("at"), kMadeAt},
         {QStringLiteral("open"), kOpen}});
    setStatus(db, kRoom, RoomStatusWord::Reserved);
    holdNights(db, kRoom, kToday, 1, NightKind::Reservation, kFirst);
    return {QStringLiteral("RESERVE\t%1\t%2").arg(kFirst, kRoom)};
}

// A payment of 100 in cash for the document, as its window writes it: payment kFirst.
void deposit(platform::Connection &db, const QString &documentKind, const QString &guest) {
    run(db,
        QStringLiteral(
            "Insert into SKLSK (F111_01, F111_02, F111_03, F111_04, F111_05, F111_06, F111_07, "
            "F111_08, F111_09, F111_10) values (:no, :at, :op, :kind, :method, 100, :room, :guest, "
            ":doc, :number)"),
        {{QStringLiteral("no"), kFirst},
         {QStringLiteral("at"), kMadeAt},
         {QStringLiteral("op"), kOperator},
         {QStringLiteral("kind"), PaymentKind::Deposit},
         {QStringLiteral("method"), QStringLiteral("现金")},
         {QStringLiteral("room"), kRoom},
         {QStringLiteral("guest"), guest},
         {QStringLiteral("doc"), documentKind},
         {QStringLiteral("number"), kFirst}});
}

// The reservation with a deposit of 100 in the ledger.
QStringList startPaidReservation(platform::Connection &db) {
    const QStringList log = startReservation(db);
    deposit(db, LedgerDocument::Reservation, kStartGuest);
    return log;
}

QStringList startBooking(platform::Connection &db) {
    run(db,
        QStringLiteral(
            "Insert into YDDK (F109_01, F109_02, F109_03, F109_04, F109_10, F109_11, F109_13) values "
            "(:no, :room, :arrival, :guest, :departure, :open, :at)"),
        {{QStringLiteral("no"), kFirst},
         {QStringLiteral("room"), kRoom},
         {QStringLiteral("arrival"), NightText(kToday)},
         {QStringLiteral("guest"), kStartGuest},
         {QStringLiteral("departure"), NightText(kToday.addDays(3))},
         {QStringLiteral("open"), BookingStatus::Open},
         {QStringLiteral("at"), kMadeAt}});
    holdNights(db, kRoom, kToday, 3, NightKind::Booking, kFirst);
    return {QStringLiteral("BOOK\t%1\t%2").arg(kFirst, kRoom)};
}

// The booking with a deposit of 100 in the ledger, as the booking window writes it.
QStringList startPaidBooking(platform::Connection &db) {
    const QStringList log = startBooking(db);
    deposit(db, LedgerDocument::Booking, kStartGuest);
    return log;
}

// An open stay checked in this morning for three nights.
QString startStay(platform::Connection &db, const QString &no, const QString &room, const QString &guest) {
    run(db,
        QStringLiteral("Insert into RZK (F104_01, F104_02, F104_03, F104_04, F104_05, F104_06, F104_07, "
                       "F104_08, F104_09, F104_14, F104_15, F104_16) values (:no, :room, :cat, 120, 1, 120, "
                       "200, 320, :guest, :op, :at, :open)"),
        {{QStringLiteral("no"), no},
         {QStringLiteral("room"), room},
         {QStringLiteral("cat"), QStringLiteral("标准间")},
         {QStringLiteral("guest"), guest},
         {QStringLiteral("op"), kOperator},
         {QStringLiteral("at"), kMadeAt},
         {QStringLiteral("open"), kOpen}});
    setStatus(db, room, RoomStatusWord::Occupied);
    holdNights(db, room, kToday, 3, NightKind::Stay, no);
    return QStringLiteral("CHECKIN\t%1\t%2\t200.00").arg(no, room);
}

QStringList startOneStay(platform::Connection &db) {
    return {startStay(db, kFirst, kRoom, kStayGuest[0])};
}

// The stay with its deposit in the ledger, as the check-in window writes it: payment kFirst.
QStringList startPaidStay(platform::Connection &db) {
    const QString line = startStay(db, kFirst, kRoom, kStayGuest[0]);
    run(db,
        QStringLiteral(
            "Insert into SKLSK (F111_01, F111_02, F111_03, F111_04, F111_05, F111_06, F111_07, "
            "F111_08, F111_09, F111_10) values (:no, :at, :op, :kind, :method, 200, :room, :guest, "
            ":doc, :stay)"),
        {{QStringLiteral("no"), kFirst},
         {QStringLiteral("at"), kMadeAt},
         {QStringLiteral("op"), kOperator},
         {QStringLiteral("kind"), PaymentKind::StayDeposit},
         {QStringLiteral("method"), QStringLiteral("现金")},
         {QStringLiteral("room"), kRoom},
         {QStringLiteral("guest"), kStayGuest[0]},
         {QStringLiteral("doc"), LedgerDocument::Stay},
         {QStringLiteral("stay"), kFirst}});
    return {line};
}

// The stay checked in three days ago for two nights, still in: its last night was the day before
// yesterday, so yesterday and tonight are its to carry.
QStringList startOverstay(platform::Connection &db) {
    const QString line = startStay(db, kFirst, kRoom, kStayGuest[0]);
    run(db, QStringLiteral("Update RZK set F104_15=:at"), {{QStringLiteral("at"), kMadeAt.addDays(-3)}});
    run(db, QStringLiteral("Delete From FJRQK"));
    holdNights(db, kRoom, kToday.addDays(-3), 2, NightKind::Stay, kFirst);
    return {line};
}

QStringList startTwoStays(platform::Connection &db) {
    return {startStay(db, kFirst, roomNo(1), kStayGuest[0]),
            startStay(db, kSecond, roomNo(2), kStayGuest[1])};
}

// --- What a side picks ------------------------------------------------------------------------------

CheckIn checkInFor(TFDM &dm, const QString &guest, const QDate &leave, const QString &room = kRoom) {
    CheckIn c;
    c.number = NextCheckInNumber(dm);
    c.room = room;
    QSqlQuery q = dm.DBConn.run(QStringLiteral("Select F103_02, F103_05 From FJK Where F103_01=:room"),
                                {{QStringLiteral("room"), room}});
    if (q.next()) {
        c.category = q.value(0).toString().trimmed();
        c.standardPrice = q.value(1).toDouble();
    }
    q.finish();
    c.actualPrice = ActualPrice(c.standardPrice, 1);
    c.deposit = 200;
    c.guest = guest;
    c.documentType = QStringLiteral("身份证");
    c.operatorCode = kOperator;
    c.checkedInAt = Now();
    c.plannedDeparture = leave;
    return c;
}

Event checkInEvent(const CheckIn &c) {
    Event e;
    e.kind = EventKind::CheckIn;
    e.checkIn = c.number;
    e.room = c.room;
    e.cents = toCents(c.deposit);
    return e;
}

Event closedEvent(const QString &booking, const QString &status) {
    Event e;
    e.kind = EventKind::BookingClosed;
    e.booking = booking;
    e.status = status;
    return e;
}

RaceWrite bookingOf(TFDM &dm, const QString &room, const QDate &arrival, const QDate &departure, int side) {
    Booking b;
    b.room = room;
    b.arrival = arrival;
    b.departure = departure;
    b.guest = kSideGuest[side];
    b.phone = QStringLiteral("13900000000");
    b.operatorCode = kOperator;
    b.madeAt = Now();
    b.price = 120;
    return [&dm, b] {
        QList<Booking> bookings{b};
        MakeBookings(dm, bookings);
        Event e;
        e.kind = EventKind::Book;
        e.booking = bookings.first().number;
        e.room = bookings.first().room;
        return Reply{true, {}, {e}};
    };
}

// A walk-in from today for three nights.
RaceWrite walkInPick(TFDM &dm, int side, const QString &room = kRoom) {
    CheckIn c = checkInFor(dm, kSideGuest[side], kToday.addDays(3), room);
    return [&dm, c]() mutable {
        if (!RegisterCheckIn(dm, c)) return Reply{false, kRoomStatusChangedMessage, {}};
        return Reply{true, {}, {checkInEvent(c)}};
    };
}

RaceWrite takeUpPick(TFDM &dm) {
    const std::optional<OpenReservation> r = FindOpenReservation(dm.DBConn, kRoom);
    if (!r) throw Error(QStringLiteral("no open reservation of %1 to take up").arg(kRoom));
    CheckIn c = checkInFor(dm, r->guest, kToday.addDays(3));
    c.carried = r->carry; // the deposit it takes over, as shown
    return [&dm, c, no = r->number]() mutable {
        if (!TakeUpReservation(dm, no, c)) return Reply{false, kRoomStatusChangedMessage, {}};
        Event e = checkInEvent(c);
        e.kind = EventKind::TakeUp;
        e.reservation = no;
        return Reply{true, {}, {e}};
    };
}

// 取消预订, paying back the deposit the booking holds now (none: nothing to pay back).
RaceWrite cancelPick(TFDM &dm) {
    if (!ReadBooking(dm.DBConn, kFirst)) throw Error(QStringLiteral("no booking %1").arg(kFirst));
    const BookingRefund refund{BookingCarry(dm.DBConn, kFirst), kOperator};
    return [&dm, refund] {
        if (!CancelBooking(dm.DBConn, kFirst, refund)) return Reply{false, kBookingChangedMessage, {}};
        return Reply{true, {}, {closedEvent(kFirst, BookingStatus::Cancelled)}};
    };
}

// 取消预订 keeping the deposit the booking holds now ("定金不退").
RaceWrite cancelKeepPick(TFDM &dm) {
    if (!ReadBooking(dm.DBConn, kFirst)) throw Error(QStringLiteral("no booking %1").arg(kFirst));
    const DepositOutcome kept{BookingCarry(dm.DBConn, kFirst), kOperator, true};
    return [&dm, kept] {
        if (!CancelBooking(dm.DBConn, kFirst, kept)) return Reply{false, kBookingChangedMessage, {}};
        return Reply{true, {}, {closedEvent(kFirst, BookingStatus::Cancelled)}};
    };
}

// 取消预定 of the reservation, its deposit as shown paid back or kept.
RaceWrite reservationCancelPick(TFDM &dm, bool keep) {
    const std::optional<OpenReservation> r = FindOpenReservation(dm.DBConn, kRoom);
    if (!r) throw Error(QStringLiteral("no open reservation of %1 to cancel").arg(kRoom));
    const DepositOutcome deposit{r->carry, kOperator, keep};
    return [&dm, deposit, no = r->number] {
        if (!CancelReservation(dm.DBConn, no, kRoom, deposit))
            return Reply{false, kRoomStatusChangedMessage, {}};
        Event e;
        e.kind = EventKind::Cancel;
        e.reservation = no;
        e.room = kRoom;
        return Reply{true, {}, {e}};
    };
}

// The arrivals list's check-in of the booking: its guest, to its departure.
RaceWrite bookingCheckInPick(TFDM &dm) {
    const std::optional<Booking> seen = ReadBooking(dm.DBConn, kFirst);
    if (!seen) throw Error(QStringLiteral("no booking %1").arg(kFirst));
    CheckIn c = checkInFor(dm, seen->guest, seen->departure);
    c.carried = BookingCarry(dm.DBConn, kFirst); // the deposit it takes over, as shown
    return [&dm, c]() mutable {
        if (!CheckInBooking(dm, kFirst, c)) return Reply{false, kBookingChangedMessage, {}};
        return Reply{true, {}, {checkInEvent(c), closedEvent(kFirst, BookingStatus::CheckedIn)}};
    };
}

// "换房" of the stay as the chart shows it (its room read now) to `to`, keeping the stay's price or
// taking the new room's.
RaceWrite roomChangePick(TFDM &dm, const QString &stay, const QString &to, bool takeNewPrice = false) {
    QSqlQuery q = dm.DBConn.run(QStringLiteral("Select F104_02 From RZK Where F104_01=:no and F104_16=:open"),
                                {{QStringLiteral("no"), stay}, {QStringLiteral("open"), kOpen}});
    const QString from = q.next() ? q.value(0).toString().trimmed() : QString();
    q.finish();
    if (from.isEmpty()) throw Error(QStringLiteral("no open stay %1").arg(stay));
    return [&dm, change = RoomChange{stay, from, to, takeNewPrice, kOperator, Now()}] {
        if (!ChangeStayRoom(dm.DBConn, change)) return Reply{false, kRoomStatusChangedMessage, {}};
        Event e;
        e.kind = EventKind::Move;
        e.checkIn = change.checkInNo;
        e.fromRoom = change.fromRoom;
        e.room = change.toRoom;
        return Reply{true, {}, {e}};
    };
}

// "补交": 50 more on the deposit shown.
RaceWrite supplementPick(TFDM &dm, const QString &stay) {
    QSqlQuery q = dm.DBConn.run(QStringLiteral("Select F104_07 From RZK Where F104_01=:no"),
                                {{QStringLiteral("no"), stay}});
    const double seen = q.next() ? q.value(0).toDouble() : 0;
    q.finish();
    return [&dm, stay, seen] {
        if (!SupplementDeposit(dm.DBConn, stay, seen, 50, QStringLiteral("现金"), kOperator))
            return Reply{false, kRoomStatusChangedMessage, {}};
        Event e;
        e.kind = EventKind::Deposit;
        e.checkIn = stay;
        e.cents = toCents(50);
        return Reply{true, {}, {e}};
    };
}

// "续住" of the stay to `departure`, from its planned departure as the arrivals list shows it.
RaceWrite extendPick(TFDM &dm, const QDate &departure) {
    const std::optional<QDate> seen = PlannedDeparture(dm.DBConn, kFirst);
    if (!seen) throw Error(QStringLiteral("no planned departure of %1").arg(kFirst));
    return [&dm, seen = *seen, departure] {
        if (!MoveDeparture(dm.DBConn, kFirst, seen, departure, kToday))
            return Reply{false, QStringLiteral("该住客已被其他工作站修改或结帐,请刷新后重试!"), {}};
        return Reply{true, {}, {}};
    };
}

// "删除旧客房" of the room.
RaceWrite deleteRoomPick(TFDM &dm) {
    return [&dm] {
        const QString refusal = DeleteRooms(dm.DBConn, {kRoom}, kToday);
        if (!refusal.isEmpty()) return Reply{false, refusal, {}};
        Event e;
        e.kind = EventKind::RoomDeleted;
        e.room = kRoom;
        return Reply{true, {}, {e}};
    };
}

RaceWrite closeForRepairPick(TFDM &dm, const QDate &from, const QDate &to) {
    return [&dm, from, to] {
        CloseForRepair(dm.DBConn, kRoom, from, to);
        return Reply{true, {}, {}};
    };
}

// 收款日报表's correction of payment kFirst: its reversal, or (with a method) paid by that method.
RaceWrite correctPaymentPick(TFDM &dm, const QString &method = {}) {
    return [&dm, method]() {
        platform::Connection &conn = dm.DBConn;
        try {
            const bool done =
                method.isEmpty()
                    ? ReversePayment(conn, kFirst, QStringLiteral("录错"), kOperator)
                    : ChangePaymentMethod(conn, kFirst, method, QStringLiteral("方式录错"), kOperator);
            if (!done) return Reply{false, kPaymentCorrectedMessage.arg(kFirst), {}};
        } catch (const platform::DbError &) {
            throw;
        } catch (const Error &e) { // a rule of the ledger, told as the window tells it
            return Reply{false, e.message(), {}};
        }
        return Reply{true, {}, {}};
    };
}

// 退房登记 of the stay for one day, from its account as read now.
RaceWrite checkoutPick(TFDM &dm) {
    Settlement s;
    s.number = NextSettlementNumber(dm);
    s.room = kRoom;
    s.category = QStringLiteral("标准间");
    s.price = 120;
    s.days = 1;
    s.charge = 120;
    s.operatorCode = kOperator;
    s.cashierTime = Now();
    s.settledOn = kToday;
    CheckoutPayment pay;
    pay.seen = ReadStayAccount(dm.DBConn, kFirst);
    return [&dm, s, pay]() mutable {
        if (!SettleStay(dm, kFirst, s, pay)) return Reply{false, kStayChangedMessage, {}};
        // The window's next step: the operator sends the room to be cleaned.
        ChangeRoomStatus(dm.DBConn, kRoom, RoomStatusWord::Occupied, RoomStatusWord::Cleaning);
        Event e;
        e.kind = EventKind::Settle;
        e.checkIn = kFirst;
        e.settlement = s.number;
        e.room = kRoom;
        return Reply{true, {}, {e}};
    };
}

// "夜审" of today with the automatic close's choices (the start's stays are not due out), no backup.
RaceWrite auditPick(TFDM &dm) {
    CloseRequest request = AutomaticRequest(ReadAuditChecks(dm.DBConn, QStringLiteral("RACE")), kOperator);
    request.day = kToday;
    request.backup = false;
    return [&dm, request] {
        const CloseOutcome out = CloseBusinessDay(dm, request);
        return Reply{out.result == CloseResult::Closed,
                     out.result == CloseResult::Closed ? QString() : out.message,
                     {}};
    };
}

// --- The scenarios ----------------------------------------------------------------------------------

// The number the winner's first event wrote: a booking's or a check-in's.
QString wonNumber(const QList<Event> &won) {
    if (won.isEmpty()) return {};
    return won.first().kind == EventKind::Book ? won.first().booking : won.first().checkIn;
}

QString taken(const QString &room, const QDate &night, const QString &kind, const QString &holder,
              const QString &guest) {
    return NightTakenMessage({room, night, kind, holder, guest});
}

int noneMustWin(int) {
    return -1;
}

// --- The rooms' history ----------------------------------------------------------------------------

// The four rooms of the race's house only, with no history yet.
QStringList startFourRooms(platform::Connection &db) {
    run(db, QStringLiteral("Delete From FJK Where F103_01 not in (:r1, :r2, :r3, :r4)"),
        {{QStringLiteral("r1"), roomNo(1)},
         {QStringLiteral("r2"), roomNo(2)},
         {QStringLiteral("r3"), roomNo(3)},
         {QStringLiteral("r4"), roomNo(4)}});
    run(db, QStringLiteral("Delete From FBDK"));
    return {};
}

const QString kRoomNumberTaken = QStringLiteral("房间号%1已存在,请重新录入!");

// "添加客房" of `room` into the room table as read now; the room table's key refuses a number added
// meanwhile, with its history.
RaceWrite addRoomPick(TFDM &dm, const QString &room) {
    auto rooms = std::make_shared<platform::Query>(&dm.DBConn);
    rooms->setSql(QStringLiteral("Select * from FJK"));
    rooms->open();
    rooms->append();
    rooms->fieldByName(QStringLiteral("F103_01")).setAsString(room);
    rooms->fieldByName(QStringLiteral("F103_02")).setAsString(QStringLiteral("标准间"));
    rooms->fieldByName(QStringLiteral("F103_03")).setAsString(QStringLiteral("一楼"));
    rooms->fieldByName(QStringLiteral("F103_04")).setAsString(RoomStatusWord::Vacant);
    rooms->fieldByName(QStringLiteral("F103_05")).setAsFloat(150);
    rooms->post();
    return [rooms, room] {
        try {
            ApplyRoomUpdates(*rooms, Today());
        } catch (const platform::DbError &e) {
            if (!e.isUniqueViolation()) throw;
            return Reply{false, kRoomNumberTaken.arg(room), {}};
        }
        return Reply{true, {}, {}};
    };
}

// takeup: a booking of tonight, made after the reservation, loses to it; tomorrow's is a fair race.
QDate takeUpBookedNight(int round) {
    return round % 2 == 0 ? kToday : kToday.addDays(1);
}

// overstay: the booking arrives tonight, then tomorrow, against the overstay's "续住" to the day after.
QDate overstayBooked(int round) {
    return round % 2 == 0 ? kToday : kToday.addDays(1);
}

// movebook: the booking arrives tonight, then tomorrow, and stays to the stay's planned departure.
QDate moveBookArrival(int round) {
    return round % 2 == 0 ? kToday : kToday.addDays(1);
}

const QDate kRepairFrom = kToday.addDays(5), kRepairTo = kToday.addDays(8);
const QDate kRepairBooked = kToday.addDays(6);

const QList<RaceScenario> kScenarios{
    // Two bookings of overlapping nights of one room.
    {QStringLiteral("overlap"), noStart,
     [](TFDM &dm, int side, int) {
         const QDate arrival = kToday.addDays(5 + side);
         return bookingOf(dm, kRoom, arrival, arrival.addDays(3), side);
     },
     [](int, int winner, const QList<Event> &won) {
         return QStringList{
             taken(kRoom, kToday.addDays(6), NightKind::Booking, wonNumber(won), kSideGuest[winner])};
     },
     noneMustWin},
    // A booking against a walk-in whose stay covers its arrival.
    {QStringLiteral("walkin"), noStart,
     [](TFDM &dm, int side, int) {
         return side == 0 ? bookingOf(dm, kRoom, kToday.addDays(1), kToday.addDays(3), side)
                          : walkInPick(dm, side);
     },
     [](int, int winner, const QList<Event> &won) {
         const QString kind = winner == 0 ? NightKind::Booking : NightKind::Stay;
         return QStringList{taken(kRoom, kToday.addDays(1), kind, wonNumber(won), kSideGuest[winner])};
     },
     noneMustWin},
    // The reservation's take-up against a booking of tonight or tomorrow.
    {QStringLiteral("takeup"), startReservation,
     [](TFDM &dm, int side, int round) {
         const QDate night = takeUpBookedNight(round);
         return side == 0 ? takeUpPick(dm) : bookingOf(dm, kRoom, night, night.addDays(2), side);
     },
     [](int round, int winner, const QList<Event> &won) {
         // Winning, the booking holds its night; losing, it met the stay or (tonight) the reservation.
         const QDate night = takeUpBookedNight(round);
         if (winner == 1)
             return QStringList{taken(kRoom, night, NightKind::Booking, wonNumber(won), kSideGuest[1])};
         QStringList messages{taken(kRoom, night, NightKind::Stay, wonNumber(won), kStartGuest)};
         if (night == kToday) messages << taken(kRoom, night, NightKind::Reservation, kFirst, kStartGuest);
         return messages;
     },
     [](int round) { return takeUpBookedNight(round) == kToday ? 0 : -1; }},
    // The booking's cancellation against its check-in.
    {QStringLiteral("cancel"), startBooking,
     [](TFDM &dm, int side, int) { return side == 0 ? cancelPick(dm) : bookingCheckInPick(dm); },
     [](int, int, const QList<Event> &) { return QStringList{kBookingChangedMessage}; }, noneMustWin},
    // The same with a deposit: paid back by the cancellation or carried into the stay, never both.
    {QStringLiteral("cancelrefund"), startPaidBooking,
     [](TFDM &dm, int side, int) { return side == 0 ? cancelPick(dm) : bookingCheckInPick(dm); },
     [](int, int, const QList<Event> &) { return QStringList{kBookingChangedMessage}; }, noneMustWin},
    // The same, the deposit kept as income by the cancellation ("定金不退") or carried into the stay.
    {QStringLiteral("cancelkeep"), startPaidBooking,
     [](TFDM &dm, int side, int) { return side == 0 ? cancelKeepPick(dm) : bookingCheckInPick(dm); },
     [](int, int, const QList<Event> &) { return QStringList{kBookingChangedMessage}; }, noneMustWin},
    // 取消预定 paying the reservation's deposit back, against its take-up carrying it into the stay.
    {QStringLiteral("qxrefund"), startPaidReservation,
     [](TFDM &dm, int side, int) { return side == 0 ? reservationCancelPick(dm, false) : takeUpPick(dm); },
     [](int, int, const QList<Event> &) { return QStringList{kRoomStatusChangedMessage}; }, noneMustWin},
    // The same keeping it as income ("定金没收").
    {QStringLiteral("qxforfeit"), startPaidReservation,
     [](TFDM &dm, int side, int) { return side == 0 ? reservationCancelPick(dm, true) : takeUpPick(dm); },
     [](int, int, const QList<Event> &) { return QStringList{kRoomStatusChangedMessage}; }, noneMustWin},
    // "换房" of one stay to two different free rooms.
    {QStringLiteral("move"), startOneStay,
     [](TFDM &dm, int side, int) { return roomChangePick(dm, kFirst, roomNo(2 + side)); },
     [](int, int, const QList<Event> &) { return QStringList{kRoomStatusChangedMessage}; }, noneMustWin},
    // "换房" of two stays into the same free room: the second is told the first holds tonight.
    {QStringLiteral("moveinto"), startTwoStays,
     [](TFDM &dm, int side, int) { return roomChangePick(dm, side == 0 ? kFirst : kSecond, roomNo(3)); },
     [](int, int winner, const QList<Event> &won) {
         return QStringList{taken(roomNo(3), kToday, NightKind::Stay, wonNumber(won), kStayGuest[winner])};
     },
     noneMustWin},
    // "换房" into a free room against its booking from tonight, then from tomorrow, to the stay's end.
    {QStringLiteral("movebook"), startOneStay,
     [](TFDM &dm, int side, int round) {
         return side == 0 ? roomChangePick(dm, kFirst, roomNo(2))
                          : bookingOf(dm, roomNo(2), moveBookArrival(round), kToday.addDays(3), side);
     },
     [](int round, int winner, const QList<Event> &won) {
         const QDate night = moveBookArrival(round);
         if (winner == 0) return QStringList{taken(roomNo(2), night, NightKind::Stay, kFirst, kStayGuest[0])};
         return QStringList{taken(roomNo(2), night, NightKind::Booking, wonNumber(won), kSideGuest[1])};
     },
     noneMustWin},
    // "换房" into a free room against a walk-in checked into it.
    {QStringLiteral("movewalkin"), startOneStay,
     [](TFDM &dm, int side, int) {
         return side == 0 ? roomChangePick(dm, kFirst, roomNo(2)) : walkInPick(dm, side, roomNo(2));
     },
     [](int, int winner, const QList<Event> &won) {
         if (winner == 0) return QStringList{kRoomStatusChangedMessage};
         return QStringList{taken(roomNo(2), kToday, NightKind::Stay, wonNumber(won), kSideGuest[1])};
     },
     noneMustWin},
    // "维修" closure of nights against a booking of some of them.
    {QStringLiteral("repair"), noStart,
     [](TFDM &dm, int side, int) {
         return side == 0 ? closeForRepairPick(dm, kRepairFrom, kRepairTo)
                          : bookingOf(dm, kRoom, kRepairBooked, kRepairBooked.addDays(3), side);
     },
     [](int, int winner, const QList<Event> &won) {
         if (winner == 0) return QStringList{taken(kRoom, kRepairBooked, NightKind::Repair, kRoom, {})};
         return QStringList{taken(kRoom, kRepairBooked, NightKind::Booking, wonNumber(won), kSideGuest[1])};
     },
     noneMustWin},
    // A booking of an overstay's room against its "续住": tonight the guest in the room holds, whoever
    // writes first (each write carries the stay to tonight first, and the key refuses the booking);
    // tomorrow is a fair race.
    {QStringLiteral("overstay"), startOverstay,
     [](TFDM &dm, int side, int round) {
         const QDate night = overstayBooked(round);
         return side == 0 ? bookingOf(dm, kRoom, night, night.addDays(2), side)
                          : extendPick(dm, kToday.addDays(2));
     },
     [](int round, int winner, const QList<Event> &won) {
         const QDate night = overstayBooked(round);
         if (winner == 0)
             return QStringList{taken(kRoom, night, NightKind::Booking, wonNumber(won), kSideGuest[0])};
         return QStringList{taken(kRoom, night, NightKind::Stay, kFirst, kStayGuest[0])};
     },
     [](int round) { return overstayBooked(round) == kToday ? 1 : -1; }},
    // "删除旧客房" against a booking of the room: deleted first, the booking finds no room; booked first,
    // the deletion is told the booking. At once, the database's guard decides.
    {QStringLiteral("deleteroom"), noStart,
     [](TFDM &dm, int side, int) {
         return side == 0 ? deleteRoomPick(dm)
                          : bookingOf(dm, kRoom, kToday.addDays(1), kToday.addDays(3), side);
     },
     [](int, int winner, const QList<Event> &won) {
         if (winner == 0) return QStringList{kRoomGoneMessage.arg(kRoom)};
         return QStringList{
             RoomInUseMessage({kRoom, kToday.addDays(1), NightKind::Booking, wonNumber(won), kSideGuest[1]},
                              QStringLiteral("删除"))};
     },
     noneMustWin},
    // "换房" at the new room's price against "补交" of the stay's deposit: both come through, and the
    // stay's total is its new price plus all of its deposit.
    {QStringLiteral("movedeposit"), startOneStay,
     [](TFDM &dm, int side, int) {
         return side == 0 ? roomChangePick(dm, kFirst, roomNo(2), true) : supplementPick(dm, kFirst);
     },
     nullptr, noneMustWin, true},
    // The stay's deposit reversed against its checkout: reversed first, the checkout finds the
    // deposit changed; settled first, the stay's payments are final.
    {QStringLiteral("reversecheckout"), startPaidStay,
     [](TFDM &dm, int side, int) { return side == 0 ? correctPaymentPick(dm) : checkoutPick(dm); },
     [](int, int winner, const QList<Event> &) {
         return winner == 0 ? QStringList{kStayChangedMessage}
                            : QStringList{kClosedDocumentMessage.arg(kFirst)};
     },
     noneMustWin},
    // Two workstations reverse the same payment, or one reverses it while the other puts its method
    // right: it is corrected once.
    {QStringLiteral("reversetwice"), startPaidStay,
     [](TFDM &dm, int side, int round) {
         return correctPaymentPick(dm, side == 1 && round % 2 ? QStringLiteral("微信") : QString());
     },
     [](int, int, const QList<Event> &) { return QStringList{kPaymentCorrectedMessage.arg(kFirst)}; },
     noneMustWin},
    // The method put right against the checkout: the sums stay, both come through.
    {QStringLiteral("methodcheckout"), startPaidStay,
     [](TFDM &dm, int side, int) {
         return side == 0 ? correctPaymentPick(dm, QStringLiteral("微信")) : checkoutPick(dm);
     },
     nullptr, noneMustWin, true},
    // Two workstations add the same room number: one comes in, with its history; the other is refused.
    {QStringLiteral("addsame"), startFourRooms, [](TFDM &dm, int, int) { return addRoomPick(dm, roomNo(9)); },
     [](int, int, const QList<Event> &) { return QStringList{kRoomNumberTaken.arg(roomNo(9))}; },
     noneMustWin},
    // Two workstations add two rooms: both come in, each with its history.
    {QStringLiteral("addapart"), startFourRooms,
     [](TFDM &dm, int side, int) { return addRoomPick(dm, roomNo(7 + side)); }, nullptr, noneMustWin, true},
    // Two workstations press "夜审" at once: one closes the day, the other is told.
    {QStringLiteral("auditaudit"), startPaidStay, [](TFDM &dm, int, int) { return auditPick(dm); },
     [](int, int, const QList<Event> &) { return QStringList{kDayClosedElsewhereMessage}; }, noneMustWin},
    // "补交" against "夜审": both come through, the supplement wholly on the closed day or on the next.
    {QStringLiteral("auditsupplement"), startPaidStay,
     [](TFDM &dm, int side, int) { return side == 0 ? auditPick(dm) : supplementPick(dm, kFirst); }, nullptr,
     noneMustWin, true},
    // The checkout against "夜审": both come through; the night charged, or not, and the settlement's
    // difference wholly on the closed day or on the next.
    {QStringLiteral("auditcheckout"), startPaidStay,
     [](TFDM &dm, int side, int) { return side == 0 ? auditPick(dm) : checkoutPick(dm); }, nullptr,
     noneMustWin, true},
    // "换房" of two stays into two different free rooms: nothing to refuse, both come through.
    {QStringLiteral("moveapart"), startTwoStays,
     [](TFDM &dm, int side, int) {
         return roomChangePick(dm, side == 0 ? kFirst : kSecond, roomNo(3 + side));
     },
     nullptr, noneMustWin, true},
};

} // namespace

const QList<RaceScenario> &RaceScenarioTable() {
    return kScenarios;
}

const RaceScenario *FindRaceScenario(const QString &name) {
    for (const RaceScenario &s : kScenarios)
        if (s.name == name) return &s;
    return nullptr;
}

QStringList StartRound(platform::Connection &db, const RaceScenario &scenario) {
    platform::Transaction t(db);
    for (const char *table : {"FJRQK", "YDDK", "RZK", "KRYDK", "KRXFK", "JLXGK", "SKLSK", "XFRZK", "YYRK"})
        run(db, QStringLiteral("Delete From ") + QString::fromLatin1(table));
    // Every round is played on one open business day.
    OpenFirstBusinessDay(db, kToday);
    run(db, QStringLiteral("Update FJK set F103_04=:vacant"),
        {{QStringLiteral("vacant"), RoomStatusWord::Vacant}});
    // The rooms a deletion of an earlier round took out are back, as they were made.
    for (int i = 1; i <= 4; ++i)
        run(db,
            QStringLiteral(
                "Insert into FJK (F103_01, F103_02, F103_03, F103_04, F103_05) Select cast(:room as "
                "varchar), :cat, "
                ":floor, :vacant, :price Where not exists (Select 1 From FJK Where F103_01=:room)"),
            {{QStringLiteral("room"), roomNo(i)},
             {QStringLiteral("cat"), QStringLiteral("标准间")},
             {QStringLiteral("floor"), QStringLiteral("一楼")},
             {QStringLiteral("vacant"), RoomStatusWord::Vacant},
             {QStringLiteral("price"), 120.0 + 10 * (i % 4)}});
    const QStringList log = scenario.start(db);
    t.commit();
    return log;
}

} // namespace lumvard::soak

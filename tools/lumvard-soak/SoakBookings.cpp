#include "SoakBookings.h"

#include "SoakDatabase.h"

#include "data/DM.h"
#include "data/SqlCreateTable.h"
#include "data/calendar/AdvanceBookings.h"
#include "foundation/Clock.h"
#include "platform/Connection.h"

#include <QSqlQuery>
#include <algorithm>

namespace lumvard::soak {

namespace {

struct RoomRow {
    QString room;
    double price = 0;
};

// The rooms free for every night of [from, to), as the booking window lists them.
QList<RoomRow> freeRooms(TFDM &dm, const QDate &from, const QDate &to) {
    const SqlFilter free = FreeForNights(QStringLiteral("F103_01"), QStringLiteral("free"), from, to);
    QSqlQuery q = dm.DBConn.run(
        QStringLiteral("Select F103_01, F103_05 From FJK Where %1 Order by F103_01").arg(free.sql),
        free.params);
    QList<RoomRow> rooms;
    while (q.next())
        rooms << RoomRow{q.value(0).toString().trimmed(), q.value(1).toDouble()};
    q.finish();
    return rooms;
}

QStringList allRooms(TFDM &dm) {
    QSqlQuery q = dm.DBConn.run(QStringLiteral("Select F103_01 From FJK Order by F103_01"));
    QStringList rooms;
    while (q.next())
        rooms << q.value(0).toString().trimmed();
    q.finish();
    return rooms;
}

// The open bookings ("预订"), those arriving before `arrivingBefore` when it is valid.
QList<Booking> openBookings(TFDM &dm, const QDate &arrivingBefore = {}) {
    QSqlQuery q =
        dm.DBConn.run(QStringLiteral("Select F109_01 From YDDK Where F109_11=:open Order by F109_01"),
                      {{QStringLiteral("open"), BookingStatus::Open}});
    QStringList numbers;
    while (q.next())
        numbers << q.value(0).toString().trimmed();
    q.finish();
    QList<Booking> list;
    for (const QString &no : numbers) {
        const std::optional<Booking> b = ReadBooking(dm.DBConn, no);
        if (b && b->status == BookingStatus::Open &&
            (!arrivingBefore.isValid() || b->arrival < arrivingBefore))
            list << *b;
    }
    return list;
}

void logClosed(Desk &d, const QString &booking, const QString &status) {
    Event e;
    e.kind = EventKind::BookingClosed;
    e.booking = booking;
    e.status = status;
    d.log(e);
}

} // namespace

// One room, or now and then two for one party, for 1-7 nights starting within the coming week.
Outcome BookRooms(Desk &d) {
    const QDate arrival = Today().addDays(d.random.bounded(8));
    const QDate departure = arrival.addDays(1 + d.random.bounded(7));
    QList<RoomRow> free = freeRooms(d.dm, arrival, departure);
    const int party = d.random.bounded(4) == 0 ? 2 : 1;
    if (free.size() < party) return Outcome::Idle;
    QList<Booking> bookings;
    for (int i = 0; i < party; ++i) {
        // Picked in any order: a party's rooms are those the operator clicked, in that order.
        const RoomRow room = free.takeAt(d.random.bounded(int(free.size())));
        Booking b;
        b.room = room.room;
        b.arrival = arrival;
        b.departure = departure;
        b.guest = QStringLiteral("订%1").arg(d.index);
        b.phone = QStringLiteral("13900000000");
        b.documentType = QStringLiteral("身份证");
        b.deposit = i == 0 ? double(d.random.bounded(0, 30001)) / 100.0 : 0;
        b.operatorCode = d.operatorCode;
        b.madeAt = Now();
        b.price = room.price;
        bookings << b;
    }
    d.think();
    const Outcome outcome = RefusedOnTakenNight([&] {
        MakeBookings(d.dm, bookings);
        return true;
    });
    if (outcome == Outcome::Accepted)
        for (const Booking &b : bookings) {
            Event e;
            e.kind = EventKind::Book;
            e.booking = b.number;
            e.room = b.room;
            d.log(e);
        }
    return outcome;
}

Outcome CancelABooking(Desk &d) {
    const QList<Booking> open = openBookings(d.dm);
    if (open.isEmpty()) return Outcome::Idle;
    const Booking b = pick(d, open);
    // The deposit as shown, paid back by its methods.
    const DepositOutcome deposit{BookingCarry(d.dm.DBConn, b.number), d.operatorCode, false};
    d.think();
    if (!CancelBooking(d.dm.DBConn, b.number, deposit)) return Outcome::Refused;
    logClosed(d, b.number, BookingStatus::Cancelled);
    return Outcome::Accepted;
}

// An arrival of today or before, from the arrivals list: the stay runs to the booking's departure (at
// least to tomorrow).
Outcome CheckInABooking(Desk &d) {
    const QList<Booking> arriving = openBookings(d.dm, Today().addDays(1));
    if (arriving.isEmpty()) return Outcome::Idle;
    const Booking b = pick(d, arriving);
    const qint64 deposit = d.random.bounded(100 * 100, 800 * 100 + 1);
    CheckIn c = d.newCheckIn(b.room, deposit);
    c.guest = b.guest;
    c.plannedDeparture = std::max(b.departure, EarliestDeparture(Today()));
    d.think();
    const Outcome outcome = RefusedOnTakenNight([&] { return CheckInBooking(d.dm, b.number, c); });
    if (outcome != Outcome::Accepted) return outcome;
    Event e;
    e.kind = EventKind::CheckIn;
    e.checkIn = c.number;
    e.room = b.room;
    e.cents = deposit;
    d.log(e);
    logClosed(d, b.number, BookingStatus::CheckedIn);
    return outcome;
}

// Another room (or the same) and dates shifted by up to two days, 1-7 nights, never before today.
Outcome MoveABooking(Desk &d) {
    const QList<Booking> open = openBookings(d.dm);
    if (open.isEmpty()) return Outcome::Idle;
    const Booking seen = pick(d, open);
    const QStringList rooms = allRooms(d.dm);
    const QString room = d.random.bounded(2) == 0 ? seen.room : pick(d, rooms);
    const QDate arrival = std::max(Today(), seen.arrival.addDays(d.random.bounded(-2, 3)));
    const QDate departure = arrival.addDays(1 + d.random.bounded(7));
    d.think();
    return RefusedOnTakenNight([&] { return MoveBooking(d.dm.DBConn, seen, room, arrival, departure); });
}

Outcome MarkANoShow(Desk &d) {
    const QList<Booking> passed = openBookings(d.dm, Today());
    if (passed.isEmpty()) return Outcome::Idle;
    const Booking b = pick(d, passed);
    // The deposit as shown, kept as forfeited income.
    const DepositOutcome kept{BookingCarry(d.dm.DBConn, b.number), d.operatorCode, true};
    d.think();
    try {
        if (!MarkNoShow(d.dm.DBConn, b.number, Today(), kept)) return Outcome::Refused;
    } catch (const platform::DbError &) {
        throw;
    } catch (const Error &) {
        return Outcome::Refused; // moved to a later arrival meanwhile: the operator is told its day
    }
    logClosed(d, b.number, BookingStatus::NoShow);
    return Outcome::Accepted;
}

// "续住" or an earlier departure: up to three days either way, never before tomorrow.
Outcome MoveAStayDeparture(Desk &d) {
    QSqlQuery q =
        d.dm.DBConn.run(QStringLiteral("Select F104_01 From RZK Where F104_16=:open Order by F104_01"),
                        {{QStringLiteral("open"), kOpen}});
    QStringList open;
    while (q.next())
        open << q.value(0).toString().trimmed();
    q.finish();
    if (open.isEmpty()) return Outcome::Idle;
    const QString stay = pick(d, open);
    const std::optional<QDate> seen = PlannedDeparture(d.dm.DBConn, stay);
    if (!seen) return Outcome::Idle;
    int shift = d.random.bounded(-3, 4);
    if (shift == 0) shift = 1;
    const QDate departure = std::max(seen->addDays(shift), EarliestDeparture(Today()));
    if (departure == *seen) return Outcome::Idle;
    d.think();
    try {
        return RefusedOnTakenNight(
            [&] { return MoveDeparture(d.dm.DBConn, stay, *seen, departure, Today()); });
    } catch (const platform::DbError &) {
        throw;
    } catch (const Error &) {
        return Outcome::Refused; // this clock's tomorrow is the stay's first day or before: the operator is
                                 // told
    }
}

} // namespace lumvard::soak

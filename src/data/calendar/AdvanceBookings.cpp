#include "data/calendar/AdvanceBookings.h"

#include "data/DM.h"
#include "data/RowWrites.h"
#include "data/SqlCreateTable.h"
#include "data/ledger/Amounts.h"
#include "data/ledger/Ledger.h"
#include "data/rooms/RoomStatus.h"
#include "foundation/Clock.h"
#include "foundation/Errors.h"
#include "foundation/TextFormats.h"
#include "platform/Command.h"

#include <QSqlQuery>
#include <algorithm>
#include <cmath>

namespace lumvard {

namespace {

const QString kTable = QStringLiteral("YDDK");
const QString kKey = QStringLiteral("F109_01");

QVariantMap rowOf(const Booking &b) {
    return {
        {QStringLiteral("F109_01"), b.number},
        {QStringLiteral("F109_02"), b.room},
        {QStringLiteral("F109_03"), NightText(b.arrival)},
        {QStringLiteral("F109_04"), b.guest},
        {QStringLiteral("F109_05"), b.phone},
        {QStringLiteral("F109_06"), b.documentType},
        {QStringLiteral("F109_07"), b.documentNo},
        {QStringLiteral("F109_08"), b.address},
        {QStringLiteral("F109_09"), b.deposit},
        {QStringLiteral("F109_10"), NightText(b.departure)},
        {QStringLiteral("F109_11"), b.status},
        {QStringLiteral("F109_12"), b.operatorCode},
        {QStringLiteral("F109_13"), b.madeAt},
        {QStringLiteral("F109_14"), b.note},
        {QStringLiteral("F109_16"), b.price},
    };
}

// Sets the booking's status from "预订" to `to`; false when it no longer reads "预订".
bool closeBooking(platform::Connection &conn, const QString &number, const QString &to,
                  const QString &checkInNo = {}) {
    QString sql = QStringLiteral("Update YDDK set F109_11=:to");
    QVariantMap params{{QStringLiteral("to"), to},
                       {QStringLiteral("no"), number},
                       {QStringLiteral("open"), BookingStatus::Open}};
    if (!checkInNo.isEmpty()) {
        sql += QStringLiteral(", F109_15=:checkin");
        params.insert(QStringLiteral("checkin"), checkInNo);
    }
    sql += QStringLiteral(" Where F109_01=:no and F109_11=:open");
    return platform::Command::run(conn, sql, params) == 1;
}

// Inserts the booking under the next free number, taken in the statement itself; returns the number.
QString insertBookingSql(platform::Engine engine, const QVariantMap &row) {
    QStringList columns{kKey}, values;
    values << NextSerialNoInInsert(engine, kTable, kKey);
    for (auto it = row.cbegin(); it != row.cend(); ++it) {
        columns << it.key();
        values << QLatin1Char(':') + it.key();
    }
    return QStringLiteral("Insert into YDDK (%1) values (%2) Returning F109_01")
        .arg(columns.join(QLatin1Char(',')), values.join(QLatin1Char(',')));
}

QString insertBooking(platform::Connection &conn, const Booking &b) {
    QVariantMap row = rowOf(b);
    row.remove(kKey);
    // The same columns every time: the text is made once per engine.
    static const QString server = insertBookingSql(platform::Engine::PostgreSQL, row);
    static const QString local = insertBookingSql(platform::Engine::SQLite, row);
    const QString &sql = conn.engine() == platform::Engine::PostgreSQL ? server : local;
    return conn.executeScalar(sql, row).toString().trimmed();
}

} // namespace

QString NextBookingNumber(TFDM &dm) {
    return NextSerialNo(dm, kTable, kKey, 8, false);
}

QString BookingDatesRefusal(const QDate &arrival, const QDate &departure, const QDate &today) {
    if (!arrival.isValid() || !departure.isValid()) return QStringLiteral("抵店日期或离店日期无效!");
    if (departure <= arrival) return QStringLiteral("离店日期必须在抵店日期之后!");
    if (today.isValid() && arrival < today) return QStringLiteral("抵店日期不能早于今天!");
    return {};
}

void MakeBookings(TFDM &dm, QList<Booking> &bookings) {
    if (bookings.isEmpty()) return;
    for (Booking &b : bookings) {
        const QString refusal = BookingDatesRefusal(b.arrival, b.departure, b.madeAt.date());
        if (!refusal.isEmpty()) throw Error(refusal);
        b.deposit = CheckAmount(b.deposit, kAdvanceDepositRule); // 0 or more, to the cent, within the limit
        b.price = roundMoney(b.price);
        CheckWidths(dm.DBConn, kTable, rowOf(b));
    }
    NamingTakenNights(dm.DBConn, [&] {
        return WriteNumbered(
            dm.DBConn,
            [&] {
                // Each row takes the next number in its own insert (no read before it): another
                // workstation's booking of the same number meanwhile makes the key refuse the write, which
                // then runs again.
                for (Booking &b : bookings)
                    b.number = insertBooking(dm.DBConn, b);
                // The party's rooms in room order, whatever order they were picked in: two parties
                // taking the same rooms then wait on each other one way, never in a circle. The nights
                // before the ledger, as every other writer of both takes them.
                QList<const Booking *> byRoom;
                for (const Booking &b : bookings)
                    byRoom << &b;
                std::sort(byRoom.begin(), byRoom.end(),
                          [](const Booking *x, const Booking *y) { return x->room < y->room; });
                // The first room's nights carry the open stays and reservations forward with them (one
                // round trip): the booking's own new rows are all it holds before.
                for (const Booking *b : byRoom)
                    if (b == byRoom.first())
                        CarryAndHoldNights(dm.DBConn, b->room, b->arrival, b->departure, NightKind::Booking,
                                           b->number, Today());
                    else
                        HoldNights(dm.DBConn, b->room, b->arrival, b->departure, NightKind::Booking,
                                   b->number);
                for (const Booking &b : bookings)
                    RecordAdvanceDeposit(dm.DBConn, LedgerDocument::Booking, b.number, b.deposit, b.payMethod,
                                         b.room, b.guest, b.operatorCode);
                return true;
            },
            [] { return true; }, [] {});
    });
}

std::optional<Booking> ReadBooking(platform::Connection &conn, const QString &number) {
    QSqlQuery q =
        conn.run(QStringLiteral("Select F109_01, F109_02, F109_03, F109_04, F109_05, F109_06, F109_07, "
                                "F109_08, F109_09, F109_10, F109_11, F109_12, F109_13, F109_14, "
                                "F109_15, F109_16 from YDDK Where F109_01=:no"),
                 {{QStringLiteral("no"), number}});
    std::optional<Booking> found;
    if (q.next()) {
        auto text = [&](int i) { return q.value(i).toString().trimmed(); };
        Booking b;
        b.number = text(0);
        b.room = text(1);
        b.arrival = DayFromStorage(q.value(2));
        b.guest = text(3);
        b.phone = text(4);
        b.documentType = text(5);
        b.documentNo = text(6);
        b.address = text(7);
        b.deposit = q.value(8).toDouble();
        b.departure = DayFromStorage(q.value(9));
        b.status = text(10);
        b.operatorCode = text(11);
        b.madeAt = platform::Connection::dateTimeFromStorage(q.value(12));
        b.note = q.value(13).toString();
        b.checkInNumber = text(14);
        b.price = q.value(15).toDouble();
        found = b;
    }
    q.finish();
    return found;
}

namespace {

// Closes the booking as `to` with its nights and settles its deposit, in one transaction.
bool endBooking(platform::Connection &conn, const QString &number, const QString &to,
                const DepositOutcome &deposit, const QDate &noShowBefore = {}) {
    QString incomeNo;
    return WriteWithIncomeRow(conn, incomeNo, [&] {
        if (noShowBefore.isValid()) {
            if (platform::Command::run(conn,
                                       QStringLiteral("Update YDDK set F109_11=:to Where F109_01=:no and "
                                                      "F109_11=:open and F109_03<:today"),
                                       {{QStringLiteral("to"), to},
                                        {QStringLiteral("no"), number},
                                        {QStringLiteral("open"), BookingStatus::Open},
                                        {QStringLiteral("today"), NightText(noShowBefore)}}) != 1)
                return false;
        } else if (!closeBooking(conn, number, to)) {
            return false;
        }
        ReleaseNights(conn, NightKind::Booking, number);
        // Read after the status change, which keeps another workstation's take-over of the deposit out.
        const std::optional<Booking> b = ReadBooking(conn, number);
        return SettleAdvanceDeposit(conn, LedgerDocument::Booking, number, deposit, b->room, b->guest,
                                    incomeNo);
    });
}

} // namespace

bool CancelBooking(platform::Connection &conn, const QString &number, const DepositOutcome &deposit) {
    return endBooking(conn, number, BookingStatus::Cancelled, deposit);
}

bool MarkNoShow(platform::Connection &conn, const QString &number, const QDate &today,
                const DepositOutcome &kept) {
    DepositOutcome forfeit = kept;
    forfeit.keep = true;
    if (endBooking(conn, number, BookingStatus::NoShow, forfeit, today)) return true;
    const std::optional<Booking> b = ReadBooking(conn, number);
    if (b && b->status == BookingStatus::Open && b->arrival >= today)
        throw Error(
            QStringLiteral("预订单%1的抵店日期(%2)还未过,不能记为未到!").arg(number, formatDate(b->arrival)));
    return false;
}

QString BookingMoveRefusal(const Booking &seen, const QDate &arrival, const QDate &departure,
                           const QDate &today) {
    QString refusal = BookingDatesRefusal(arrival, departure, {});
    if (!refusal.isEmpty()) return refusal;
    if (arrival < today && arrival != seen.arrival) return QStringLiteral("抵店日期不能早于今天!");
    if (departure <= today) return QStringLiteral("离店日期必须在今天之后!");
    return {};
}

std::optional<RoomOffer> OtherCategory(platform::Connection &conn, const QString &room, const QString &than) {
    QSqlQuery q = conn.run(QStringLiteral("Select a.F103_02, a.F103_05, b.F103_02 From FJK a, FJK b Where "
                                          "a.F103_01=:room and b.F103_01=:than"),
                           {{QStringLiteral("room"), room}, {QStringLiteral("than"), than}});
    std::optional<RoomOffer> offer;
    if (q.next() && q.value(0).toString().trimmed() != q.value(2).toString().trimmed())
        offer = RoomOffer{q.value(0).toString().trimmed(), q.value(1).toDouble()};
    q.finish();
    return offer;
}

QString NewPriceQuestion(const QString &room, const RoomOffer &offer, double keptPrice) {
    return QStringLiteral("房间%1是%2,房价%3元:按新房间的房价计费吗?(否:仍按原房价%4元)")
        .arg(room, offer.category, QString::number(offer.price, 'f', 2), QString::number(keptPrice, 'f', 2));
}

bool MoveBooking(platform::Connection &conn, const Booking &seen, const QString &room, const QDate &arrival,
                 const QDate &departure, bool takeNewPrice) {
    const QDate today = Today();
    const QString refusal = BookingMoveRefusal(seen, arrival, departure, today);
    if (!refusal.isEmpty()) throw Error(refusal);
    return NamingTakenNights(conn, [&] {
        platform::Transaction t(conn);
        CarryNightsForward(conn, today); // first: see CarryNightsForward
        const int rows = platform::Command::run(
            conn,
            QStringLiteral("Update YDDK set F109_02=:room, F109_03=:arrival, F109_10=:departure%1 Where "
                           "F109_01=:no and F109_11=:open and F109_02=:seenroom and F109_03=:seenarrival and "
                           "F109_10=:seendeparture")
                .arg(takeNewPrice
                         ? QStringLiteral(", F109_16=(Select F103_05 From FJK Where F103_01=:priceroom)")
                         : QString()),
            {{QStringLiteral("room"), room},
             {QStringLiteral("priceroom"), room},
             {QStringLiteral("arrival"), NightText(arrival)},
             {QStringLiteral("departure"), NightText(departure)},
             {QStringLiteral("no"), seen.number},
             {QStringLiteral("open"), BookingStatus::Open},
             {QStringLiteral("seenroom"), seen.room},
             {QStringLiteral("seenarrival"), NightText(seen.arrival)},
             {QStringLiteral("seendeparture"), NightText(seen.departure)}});
        if (rows != 1) return false;
        // Let go first: a booking moved onto its own nights shifted by a day keeps the ones it shares.
        // A late arrival's nights before tonight are let go and not looked for again.
        ReleaseNights(conn, NightKind::Booking, seen.number);
        HoldNights(conn, room, std::max(arrival, today), departure, NightKind::Booking, seen.number);
        t.commit();
        return true;
    });
}

bool CheckInBooking(TFDM &dm, const QString &bookingNo, CheckIn &c,
                    const std::function<bool()> &alsoInSameTransaction) {
    return RegisterCheckIn(dm, c, RoomStatusWord::Vacant, [&] {
        // Runs again with the new number when the check-in number had to be replaced.
        if (!closeBooking(dm.DBConn, bookingNo, BookingStatus::CheckedIn, c.number)) return false;
        // Read once the row is this transaction's: the price booked is the price of the stay.
        QSqlQuery q = dm.DBConn.run(QStringLiteral("Select F109_16 From YDDK Where F109_01=:no"),
                                    {{QStringLiteral("no"), bookingNo}});
        const double booked = q.next() ? q.value(0).toDouble() : 0;
        q.finish();
        if (ToCents(booked) != 0 && ToCents(booked) != ToCents(c.standardPrice)) return false;
        ReleaseNights(dm.DBConn, NightKind::Booking, bookingNo); // the stay holds its own nights
        // The deposit is carried as shown: one changed meanwhile would otherwise go unnoticed.
        if (ToCents(BookingCarry(dm.DBConn, bookingNo)) != ToCents(c.carried)) return false;
        c.carriedKind = LedgerDocument::Booking;
        c.carriedNo = bookingNo;
        return !alsoInSameTransaction || alsoInSameTransaction();
    });
}

std::optional<QDate> PlannedDeparture(platform::Connection &conn, const QString &checkInNo) {
    return PlannedEnd(conn, NightKind::Stay, checkInNo);
}

bool MoveDeparture(platform::Connection &conn, const QString &checkInNo, const QDate &seen,
                   const QDate &departure, const QDate &today) {
    if (!departure.isValid() || departure <= today) throw Error(QStringLiteral("预离日期必须在今天之后!"));
    return NamingTakenNights(conn, [&] {
        platform::Transaction t(conn);
        // An overstay holds tonight before its plan is read and moved (carried first: see
        // CarryNightsForward).
        CarryNightsForward(conn, today);
        // The stay's row first, as every other writer of a stay takes it: it must still be open, and
        // a second workstation moving the same departure waits here and then finds it moved.
        const QVariantMap stay{{QStringLiteral("no"), checkInNo},
                               {QStringLiteral("open"), QStringLiteral("否")}};
        if (platform::Command::run(conn,
                                   QStringLiteral("Update RZK set F104_16=F104_16 Where F104_01=:no and "
                                                  "F104_16=:open"),
                                   stay) != 1)
            return false;
        QSqlQuery q =
            conn.run(QStringLiteral("Select F104_02 from RZK Where F104_01=:no and F104_16=:open"), stay);
        const QString room = q.next() ? q.value(0).toString().trimmed() : QString();
        q.finish();
        if (PlannedDeparture(conn, checkInNo) != seen) return false;
        const std::optional<NightRange> held = HeldRange(conn, NightKind::Stay, checkInNo);
        if (!held) return false;
        // "Tomorrow" on a workstation whose clock is behind may be the stay's own first day.
        if (departure <= held->from) throw Error(QStringLiteral("预离日期必须在入住日期之后!"));
        ReleaseNights(conn, NightKind::Stay, checkInNo, departure);
        // Tonight and later are the stay's plan now, carried or not.
        MarkNightsTaken(conn, NightKind::Stay, checkInNo, today);
        // The nights it does not hold yet, from tonight: an overstay that could not carry tonight (a
        // booking made before it ran over has it) is told so.
        const std::optional<NightRange> now = HeldRange(conn, NightKind::Stay, checkInNo);
        HoldNights(conn, room, std::max(today, now ? now->to : today), departure, NightKind::Stay, checkInNo);
        t.commit();
        return true;
    });
}

} // namespace lumvard

#pragma once
// Advance bookings (YDDK): a room for the nights from an arrival day to a departure day, taken by
// phone for later dates. A booking "预订" holds its nights in the room calendar (data/calendar/RoomNights),
// so no other booking, reservation, stay or closure can take them; every change of a booking (made, moved,
// cancelled, not arrived, checked in) writes the booking row and its nights in one transaction, and only from
// the state the operator saw.
#include "data/calendar/RoomNights.h"
#include "data/ledger/AdvanceDeposits.h"
#include "data/stays/FrontDesk.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace lumvard {

class TFDM;

// The status words of F109_11.
namespace BookingStatus {
inline const QString Open = QStringLiteral("预订");
inline const QString CheckedIn = QStringLiteral("已入住");
inline const QString Cancelled = QStringLiteral("已取消");
inline const QString NoShow = QStringLiteral("未到");
} // namespace BookingStatus

struct Booking {
    QString number;                             // F109_01, 8 digits
    QString room;                               // F109_02
    QDate arrival;                              // F109_03: the first night
    QString guest;                              // F109_04
    QString phone;                              // F109_05
    QString documentType;                       // F109_06
    QString documentNo;                         // F109_07
    QString address;                            // F109_08
    double deposit = 0;                         // F109_09, to the cent
    QDate departure;                            // F109_10: the day after the last night
    QString status = BookingStatus::Open;       // F109_11
    QString operatorCode;                       // F109_12
    QDateTime madeAt;                           // F109_13
    QString note;                               // F109_14
    QString checkInNumber;                      // F109_15, once the guest arrived
    double price = 0;                           // F109_16: the room's price per night when booked
    QString payMethod = QStringLiteral("现金"); // how the deposit was paid (the ledger's row)

    int nights() const { return int(arrival.daysTo(departure)); }
};

// Shown when a booking is no longer what the operator saw (cancelled, moved or checked in elsewhere).
inline const QString kBookingChangedMessage = QStringLiteral("该预订单已被其他工作站修改,请刷新后重试!");

// The next booking number (the table's highest + 1).
QString NextBookingNumber(TFDM &dm);

// Why the dates of a booking cannot be taken ("离店日期必须在抵店日期之后!"...); empty when they can.
// An arrival before today is refused for a new booking (`today` valid), not for one being moved.
QString BookingDatesRefusal(const QDate &arrival, const QDate &departure, const QDate &today);

// Writes the bookings of one party (each room its own booking; several rooms make a group) with their
// nights and their deposits' ledger rows ("定金", by their method), all or none. Each booking's number is
// taken from the next free one (left in it); status, operator and time made are the caller's. Refused as a
// whole: dates (lumvard::Error), a text wider than its column (lumvard::Error), a night already held
// (NightTaken naming it). DbError on a database failure, with nothing written.
void MakeBookings(TFDM &dm, QList<Booking> &bookings);

// The booking as stored; nullopt when there is none of that number.
std::optional<Booking> ReadBooking(platform::Connection &conn, const QString &number);

// Cancels the booking and frees its nights, only while it reads "预订", and settles its deposit in the
// same transaction: paid back by the methods it was paid by, or kept as forfeited income ("定金不退",
// see data/ledger/AdvanceDeposits), only while the booking holds what the operator was shown
// (`deposit.seen`, BookingCarry). False (nothing written) when the booking no longer reads "预订" or
// holds another amount now.
using BookingRefund = DepositOutcome;
bool CancelBooking(platform::Connection &conn, const QString &number, const DepositOutcome &deposit = {});

// Marks a booking whose arrival day has passed (before `today`) as not arrived and frees its nights,
// only while it reads "预订"; the deposit it holds is kept as forfeited income, only while it is what
// the operator was shown (`kept.seen`; `kept.keep` is not asked). False when it no longer reads
// "预订" or holds another amount; lumvard::Error when its day has not passed.
bool MarkNoShow(platform::Connection &conn, const QString &number, const QDate &today,
                const DepositOutcome &kept = {});

// Why a booking seen as `seen` cannot be moved to these dates on `today`; empty when it can. Its
// arrival may not move to a day before today, nor its departure to today or before; a late arrival
// keeps its past arrival day when only its room or departure changes.
QString BookingMoveRefusal(const Booking &seen, const QDate &arrival, const QDate &departure,
                           const QDate &today);

// The category and standard price of `room` when it is not of the category of `than`: a booking or a
// stay moved between them keeps its price or takes the new room's, as the operator says. nullopt for
// rooms of one category (or a room that is not there).
struct RoomOffer {
    QString category;
    double price = 0;
};
std::optional<RoomOffer> OtherCategory(platform::Connection &conn, const QString &room, const QString &than);
// "房间0301是套房,房价388.88元:按新房间的房价计费吗?(否:仍按原房价150.00元)"
QString NewPriceQuestion(const QString &room, const RoomOffer &offer, double keptPrice);

// Moves the booking to another room and/or other dates, only while it is still as `seen` (status,
// room, arrival, departure): its nights move together, those from today on (a late arrival's past
// nights are let go). Dates BookingMoveRefusal refuses on today's date raise lumvard::Error. With
// `takeNewPrice` the booking takes the new room's standard price per night. A target night held by
// anyone else raises NightTaken, with nothing written. False when the booking changed meanwhile.
bool MoveBooking(platform::Connection &conn, const Booking &seen, const QString &room, const QDate &arrival,
                 const QDate &departure, bool takeNewPrice = false);

// The guest of a booking arrives: writes the check-in `checkIn` (its room vacant, from the booking's
// room or another), closes the booking ("已入住", the check-in number kept), turns its nights into the
// stay's and carries the booking's deposit into the stay ("转入", `checkIn.carried` as shown, which the
// ledger must still hold), in one transaction; only while the booking reads "预订". The booked price
// holds: a booking with a price (F109_16) is checked in at it as the standard price. False when the
// booking (its price included) or the room changed meanwhile; NightTaken when a night of the stay is
// held by someone else.
// `alsoInSameTransaction` (the stay's people registered) runs in the same transaction, after the booking is
// taken; returning false rolls everything back.
bool CheckInBooking(TFDM &dm, const QString &bookingNo, CheckIn &checkIn,
                    const std::function<bool()> &alsoInSameTransaction = {});

// The stay's planned departure: the day after its last night taken for it (the nights it was carried
// over past it are not its plan); nullopt for a stay without nights.
std::optional<QDate> PlannedDeparture(platform::Connection &conn, const QString &checkInNo);

// Moves an open stay's planned departure from `seen` to `departure` (later: "续住"; earlier, not before
// tomorrow, and never to its first day or before: lumvard::Error), only while the stay is open and still
// plans to leave on `seen`. Only tonight and later count: the stay then holds every night from tonight to
// the departure as planned and none after it; its past nights stay as they are. A night of those held by
// anyone else raises NightTaken, with nothing written. False when the stay changed meanwhile.
bool MoveDeparture(platform::Connection &conn, const QString &checkInNo, const QDate &seen,
                   const QDate &departure, const QDate &today);

} // namespace lumvard

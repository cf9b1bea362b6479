/*
 * Decides whether an advance booking's guest can be checked into the booked room now. It checks
 * three things in turn: an open stay still in the room, the room's status word, and any other
 * holder of a night the stay would need. The first obstacle found becomes the returned message,
 * and an empty string means the room is ready.
 */
#include "data/calendar/BookingArrival.h"

#include "data/calendar/RoomNights.h"
#include "data/rooms/RoomStatus.h"

#include <QSqlQuery>

namespace lumvard {

namespace {

// Appended only to the overstay and room-status refusals; the held-night message comes from
// NightTakenMessage without it.
const QString kMoveHint = QStringLiteral("\n可先把预订换到其他空房。");

} // namespace

QString BookingRoomRefusal(platform::Connection &conn, const Booking &booking, const QDate &today) {
    // A guest still in the room (an overstay): named with the check-in, to be checked out or moved.
    QSqlQuery stay =
        conn.run(QStringLiteral("SELECT F104_01, F104_09 FROM RZK WHERE F104_02 = :room AND "
                                "F104_16 = :open ORDER BY F104_01"),
                 {{QStringLiteral("room"), booking.room}, {QStringLiteral("open"), QStringLiteral("否")}});
    if (stay.next())
        return QStringLiteral("房间%1住着%2(入住单%3),还不能入住!")
                   .arg(booking.room, stay.value(1).toString().trimmed(),
                        stay.value(0).toString().trimmed()) +
               kMoveHint;
    // Releases the stay query before the next statement runs on the same connection.
    stay.finish();
    QSqlQuery room = conn.run(QStringLiteral("SELECT F103_04 FROM FJK WHERE F103_01 = :room"),
                              {{QStringLiteral("room"), booking.room}});
    // A room missing from FJK gives an empty status, which is not Vacant, so it is refused with an
    // empty quoted status.
    const QString status = room.next() ? room.value(0).toString().trimmed() : QString();
    room.finish();
    if (status != RoomStatusWord::Vacant)
        return QStringLiteral("房间%1现在是\"%2\",不能入住!").arg(booking.room, status) + kMoveHint;
    // A departure of today or earlier still checks tonight: today the 5th and departure the 5th
    // gives until the 6th. The booking's own nights are excluded by passing its number.
    const QDate until = std::max(booking.departure, today.addDays(1));
    if (const std::optional<HeldNight> held =
            FirstHeldNight(conn, booking.room, today, until, NightKind::Booking, booking.number))
        return NightTakenMessage(DescribeNight(conn, held->room, held->night));
    return {};
}

} // namespace lumvard

/*
 * Finds the one open reservation of a room and turns it into a check-in. FindOpenReservation reads
 * the room's KRYDK row still marked open, returning nothing when there is none or more than one,
 * and attaches the deposit it carries. TakeUpReservation runs RegisterCheckIn from the reserved
 * status and, inside that transaction, closes the reservation, lets its nights go and checks the
 * carried deposit. A mismatch rolls the whole check-in back.
 */
#include "data/stays/ReservationTakeUp.h"

#include "data/calendar/RoomNights.h"

#include "data/DM.h"
#include "data/ledger/Ledger.h"
#include "data/rooms/RoomStatus.h"
#include "platform/Command.h"
#include "platform/Connection.h"

#include <QSqlQuery>

namespace lumvard {

namespace {

const QString kOpen = QStringLiteral("否");
const QString kClosed = QStringLiteral("是");

} // namespace

std::optional<OpenReservation> FindOpenReservation(platform::Connection &connection, const QString &room) {
    QSqlQuery q = connection.run(
        QStringLiteral("Select F106_01, F106_02, F106_03, F106_04, F106_05, F106_06, F106_07, F106_08 "
                       "From KRYDK Where F106_03=:room and F106_13=:open"),
        {{QStringLiteral("room"), room}, {QStringLiteral("open"), kOpen}});
    std::optional<OpenReservation> found;
    if (q.next()) {
        OpenReservation r;
        r.number = q.value(0).toString().trimmed();
        r.guestType = q.value(1).toString().trimmed();
        r.room = q.value(2).toString().trimmed();
        r.guest = q.value(3).toString().trimmed();
        r.documentType = q.value(4).toString().trimmed();
        r.documentNo = q.value(5).toString().trimmed();
        r.address = q.value(6).toString().trimmed();
        r.deposit = q.value(7).toDouble();
        // Several open reservations of one room: which guest arrived is not for us to guess.
        if (!q.next()) found = r;
    }
    q.finish();
    // The carry is read only once a single reservation is found; TakeUpReservation later compares
    // it, in cents, against c.carried.
    if (found) found->carry = ReservationCarry(connection, found->number);
    return found;
}

bool TakeUpReservation(TFDM &dm, const QString &reservationNo, CheckIn &c,
                       const std::function<bool()> &alsoInSameTransaction) {
    // The room must still read "预定房"; the lambda runs before the room changes and may run again
    // when the check-in number is replaced.
    return RegisterCheckIn(dm, c, RoomStatusWord::Reserved, [&] {
        const int closed =
            platform::Command::run(dm.DBConn,
                                   QStringLiteral("Update KRYDK set F106_13=:closed "
                                                  "Where F106_01=:no and F106_03=:room and F106_13=:open"),
                                   {{QStringLiteral("closed"), kClosed},
                                    {QStringLiteral("no"), reservationNo},
                                    {QStringLiteral("room"), c.room},
                                    {QStringLiteral("open"), kOpen}});
        // Zero rows means the reservation was taken up or cancelled elsewhere, or belongs to
        // another room; false rolls back the whole check-in.
        if (closed != 1) return false;
        ReleaseNights(dm.DBConn, NightKind::Reservation, reservationNo); // the stay takes the room over
        // The deposit is carried as shown: one paid meanwhile would otherwise go unnoticed.
        if (ToCents(ReservationCarry(dm.DBConn, reservationNo)) != ToCents(c.carried)) return false;
        // Set after the deposit check and before RegisterCheckIn calls RecordCheckInPayments,
        // which records the deposit carried from this reservation.
        c.carriedKind = LedgerDocument::Reservation;
        c.carriedNo = reservationNo;
        return !alsoInSameTransaction || alsoInSameTransaction();
    });
}

} // namespace lumvard

#include "data/stays/ReservationCancel.h"

#include "data/calendar/RoomNights.h"
#include "data/housekeeping/CleanState.h"
#include "data/rooms/RoomStatus.h"
#include "platform/Command.h"
#include "platform/Connection.h"

#include <QSqlQuery>

namespace lumvard {

bool CancelReservation(platform::Connection &conn, const QString &number, const QString &room,
                       const DepositOutcome &deposit) {
    QString incomeNo;
    return WriteWithIncomeRow(conn, incomeNo, [&] {
        // The reservation closes only while still open, and the room frees only while still reserved:
        // either may have been taken up or cancelled at another workstation since it was shown.
        const int closed = platform::Command::run(
            conn,
            QStringLiteral("Update KRYDK set F106_13=:closed Where F106_01=:no and F106_03=:room and "
                           "F106_13=:open"),
            {{QStringLiteral("closed"), QStringLiteral("是")},
             {QStringLiteral("no"), number},
             {QStringLiteral("room"), room},
             {QStringLiteral("open"), QStringLiteral("否")}});
        if (closed != 1 || !ChangeRoomStatus(conn, room, RoomStatusWord::Reserved, RoomStatusWord::Vacant))
            return false;
        housekeeping::KeepVacantWordTrue(conn, room); // a room marked dirty meanwhile reads "打扫中"
        ReleaseNights(conn, NightKind::Reservation, number);
        QSqlQuery q = conn.run(QStringLiteral("Select F106_04 from KRYDK Where F106_01=:no"),
                               {{QStringLiteral("no"), number}});
        const QString guest = q.next() ? q.value(0).toString().trimmed() : QString();
        q.finish();
        return SettleAdvanceDeposit(conn, LedgerDocument::Reservation, number, deposit, room, guest,
                                    incomeNo);
    });
}

} // namespace lumvard

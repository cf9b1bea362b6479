/*
 * Confirms with the operator, then moves an open stay's planned departure on the shared
 * connection, reporting a changed stay or a held night.
 */
#include "bookings/StayDeparture.h"

#include "data/DM.h"
#include "data/calendar/AdvanceBookings.h"
#include "foundation/Clock.h"
#include "foundation/TextFormats.h"
#include "foundation/XDias.h"

namespace lumvard::bookings {

void AskAndMoveDeparture(const QString &stay, const QDate &planned, const QDate &departure) {
    if (departure == planned) return;
    if (!AskConfirm(QStringLiteral("将入住%1的预离日期从%2改为%3吗?")
                        .arg(stay, formatDate(planned), formatDate(departure))))
        return;
    try {
        // A false result shows the changed-stay message; a held night arrives as NightTaken and
        // shows its own text.
        if (!MoveDeparture(FDM().DBConn, stay, planned, departure, Today())) ShowInfo(kStayChangedMessage);
    } catch (const NightTaken &e) {
        ShowInfo(e.message());
    }
}

} // namespace lumvard::bookings

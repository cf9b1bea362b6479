#include "bookings/BookingCheckIn.h"

#include "data/DM.h"
#include "data/calendar/BookingArrival.h"
#include "foundation/Clock.h"
#include "foundation/XDias.h"
#include "frontdesk/DJroom.h"
#include "platform/gui/WindowOpener.h"

namespace lumvard::bookings {

bool OpenCheckInForBooking(const Booking &booking) {
    const QString refusal = BookingRoomRefusal(FDM().DBConn, booking, Today());
    if (!refusal.isEmpty()) {
        ShowInfo(refusal);
        return false;
    }
    auto *checkIn = platform::OpenWindow<frontdesk::TFDJroom>(QStringLiteral("MenuItem17"));
    if (!checkIn) return false; // no right to check guests in: the operator was told
    if (checkIn->startFromBooking(booking)) return true;
    // Taken between the check and the list (another workstation): say what holds it now.
    const QString now = BookingRoomRefusal(FDM().DBConn, booking, Today());
    ShowInfo(now.isEmpty() ? kBookingChangedMessage : now);
    return false;
}

} // namespace lumvard::bookings

#include "bookings/BookingCancel.h"

#include "data/AppContext.h"
#include "data/DM.h"
#include "data/ledger/Ledger.h"
#include "foundation/XDias.h"

namespace lumvard::bookings {

bool AskAndCancelBooking(const Booking &booking, const QString &question) {
    if (!AskConfirm(question)) return false;
    DepositOutcome deposit{BookingCarry(FDM().DBConn, booking.number), AppContext().OperatorCode, true};
    if (ToCents(deposit.seen) > 0)
        deposit.keep =
            !AskConfirm(kRefundQuestion.arg(booking.number, QString::number(deposit.seen, 'f', 2)));
    if (!CancelBooking(FDM().DBConn, booking.number, deposit)) {
        ShowInfo(kBookingChangedMessage);
        return false;
    }
    return true;
}

} // namespace lumvard::bookings

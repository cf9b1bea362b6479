#include "bookings/BookingCancel.h"

#include "data/AppContext.h"
#include "data/DM.h"
#include "data/ledger/Ledger.h"
#include "foundation/XDias.h"

namespace lumvard::bookings {

bool AskAndCancelBooking(const Booking &booking, const QString &question) {
    if (!AskConfirm(question)) return false;
    BookingRefund refund;
    const double held = BookingCarry(FDM().DBConn, booking.number);
    if (ToCents(held) > 0 && AskConfirm(kRefundQuestion.arg(booking.number, QString::number(held, 'f', 2)))) {
        refund.amount = held;
        refund.operatorCode = AppContext().OperatorCode;
    }
    if (!CancelBooking(FDM().DBConn, booking.number, refund)) {
        ShowInfo(kBookingChangedMessage);
        return false;
    }
    return true;
}

} // namespace lumvard::bookings

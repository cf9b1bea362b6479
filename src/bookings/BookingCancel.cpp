#include "bookings/BookingCancel.h"

#include "data/AppContext.h"
#include "data/DM.h"
#include "data/ledger/AdvanceDeposits.h"
#include "data/ledger/Ledger.h"
#include "foundation/XDias.h"

namespace lumvard::bookings {

bool AskAndCancelBooking(const Booking &booking, const QString &question) {
    if (!AskConfirm(question)) return false;
    DepositOutcome deposit{BookingCarry(FDM().DBConn, booking.number), AppContext().OperatorCode, true};
    if (ToCents(deposit.seen) > 0)
        deposit.keep =
            !AskConfirm(kRefundQuestion.arg(booking.number, QString::number(deposit.seen, 'f', 2)));
    // What goes back goes back the way it came in: the clerk is told how, or the drawer would not
    // match the shift's cash at the handover.
    const QList<std::pair<QString, qint64>> paidBack =
        deposit.keep || ToCents(deposit.seen) == 0
            ? QList<std::pair<QString, qint64>>{}
            : AdvanceDepositByMethod(FDM().DBConn, LedgerDocument::Booking, booking.number);
    if (!CancelBooking(FDM().DBConn, booking.number, deposit)) {
        ShowInfo(kBookingChangedMessage);
        return false;
    }
    QStringList ways;
    for (const auto &[method, cents] : paidBack)
        ways << QStringLiteral("%1%2元").arg(method, QString::number(double(cents) / 100.0, 'f', 2));
    ShowInfo(ways.isEmpty() ? kBookingCancelledMessage
                            : kBookingCancelledMessage + QStringLiteral("\n请退还定金:") +
                                  ways.join(QStringLiteral("、")));
    return true;
}

} // namespace lumvard::bookings

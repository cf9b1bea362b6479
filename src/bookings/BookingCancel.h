#pragma once
// Cancelling a booking from any window: the operator's question, the deposit's (paid back or kept),
// then the cancellation as one write; the message when another workstation changed it meanwhile.
#include "data/calendar/AdvanceBookings.h"

namespace lumvard::bookings {

// The question about a deposit held: %1 the booking, %2 the amount to the cent.
inline const QString kRefundQuestion = QStringLiteral("预订单%1已收定金%2元,退还给客人吗?(否:定金不退)");

// Asks `question`; when the booking holds a deposit, asks whether it is paid back ("退还") or kept.
// True when the booking was cancelled; false when the operator declined or it had changed (told).
bool AskAndCancelBooking(const Booking &booking, const QString &question);

} // namespace lumvard::bookings

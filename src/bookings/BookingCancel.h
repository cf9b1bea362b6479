#pragma once
// Cancelling a booking from any window: the operator's question, the deposit's (paid back or kept),
// then the cancellation as one write; the message when another workstation changed it meanwhile.
#include "data/calendar/AdvanceBookings.h"

namespace lumvard::bookings {

// The question about a deposit held: %1 the booking, %2 the amount to the cent.
inline const QString kRefundQuestion = DepositQuestion(LedgerDocument::Booking);

// Asks `question`; when the booking holds a deposit, asks whether it is paid back ("退还") or kept as
// forfeited income ("定金不退").
// True when the booking was cancelled; false when the operator declined or it had changed (told).
bool AskAndCancelBooking(const Booking &booking, const QString &question);

} // namespace lumvard::bookings

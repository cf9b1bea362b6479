#pragma once
// Cancelling a booking from any window: the operator's question, the deposit's (paid back or kept),
// then the cancellation as one write; the message when another workstation changed it meanwhile.
#include "data/calendar/AdvanceBookings.h"

namespace lumvard::bookings {

// The question about a deposit held: %1 the booking, %2 the amount to the cent.
inline const QString kRefundQuestion = DepositQuestion(LedgerDocument::Booking);

// What the operator is told once the booking is cancelled; a deposit paid back is named by method
// ("取消预订成功!\n请退还定金:微信200.00元").
inline const QString kBookingCancelledMessage = QStringLiteral("取消预订成功!");

// Asks `question`; when the booking holds a deposit, asks whether it is paid back ("退还") or kept as
// forfeited income ("定金不退"); says it is done, with what to pay back by which method.
// True when the booking was cancelled; false when the operator declined or it had changed (told).
bool AskAndCancelBooking(const Booking &booking, const QString &question);

} // namespace lumvard::bookings

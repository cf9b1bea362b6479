#pragma once
// Checking in the guest of an advance booking, from "今日抵离" or the room chart: the booked room
// must be ready, else the operator is told who or what is in the way (the guest still in it, its
// status, a later night held); then "入住登记" opens filled in from the booking.
#include "data/calendar/AdvanceBookings.h"

namespace lumvard::bookings {

// False (the operator told why) when the room is not ready or changed meanwhile.
bool OpenCheckInForBooking(const Booking &booking);

} // namespace lumvard::bookings

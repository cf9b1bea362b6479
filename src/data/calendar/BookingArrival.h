#pragma once
// Whether the guest of an advance booking can be checked into the booked room now, and if not, who or
// what is in the way, named so that the front desk can act on it (the guest still in the room, the
// room's status, the booking or closure holding a later night).
#include "data/calendar/AdvanceBookings.h"

namespace lumvard {

// Empty when the room is ready: vacant, and free for the stay's nights from `today` to the booking's
// departure (at least tonight) besides the booking's own. Otherwise the message for the operator.
// Throws DbError.
QString BookingRoomRefusal(platform::Connection &conn, const Booking &booking, const QDate &today);

} // namespace lumvard

#pragma once
// The nights of the stays settled before the room calendar was kept. Such a stay has a check-in (RZK)
// and a settlement (KRXFK) but held no night, so the occupancy figures could only count its settlement
// as it stood. Start-up gives it the nights it stayed, once, as the checkout would have left them; the
// settlement's revenue is then posted onto them as every other (data/calendar/RoomRevenue).
#include "platform/Connection.h"

namespace lumvard {

// Inside the caller's transaction: each closed check-in holding no night of its own takes the nights of
// its room from its check-in day to the night before the day of its settlement, the first "住宿费"
// settlement of the room from its check-in time on and before the room's next check-in. A stay settled
// on its check-in day (a day use) and one without such a settlement take none. A night already held
// stays with its holder; two such stays wanting one night leave it to the earlier check-in. Returns the
// nights written. One statement over the journals, so a house of years takes it in seconds.
int HoldPastStaysNights(platform::Connection &conn);

} // namespace lumvard

#pragma once
// The room calendar's own operations of a soak workstation: "换房" of a stay in the house tonight to
// a room listed free, and "维修" closures of a room's free nights and their reopening. Each picks from
// what the database shows now, as the room chart lists it, waits as the operator would and writes
// through the data layer the chart uses; a room or night another workstation took meanwhile is a
// refusal, the expected outcome of a race.
#include "SoakBookings.h"

namespace lumvard::soak {

Outcome ChangeAStayRoom(Desk &d);
Outcome CloseARoomForRepair(Desk &d);
Outcome ReopenARoomAfterRepair(Desk &d);

} // namespace lumvard::soak

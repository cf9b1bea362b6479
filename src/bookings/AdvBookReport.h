#pragma once
// "客房预订确认单": the confirmation of the bookings of one party, a line per room (room, arrival,
// departure, nights, price per night, deposit), printed from the bookings just made.
#include "platform/gui/BandedReport.h"

namespace lumvard::bookings {

class TAdvBookRep : public platform::BandedReport {
public:
    // `bookings`: the YDDK rows of the party, first booking first (kept open while printing).
    explicit TAdvBookRep(platform::Query &bookings);
};

} // namespace lumvard::bookings

#pragma once
// What a check-in window does with the people it registers: the check-in row (RZK) names the main
// guest and counts the companions, and the people are written in the check-in's own transaction.
//
//     QList<Guest> guests = ...;            // the main guest's fields and the grid "同住人"
//     ApplyMainGuest(checkIn, guests);      // F104_09 .. F104_13 from them
//     RegisterCheckIn(dm, checkIn, fromStatus, [&] {
//         RegisterGuests(dm.DBConn, checkIn.number, checkIn.checkedInAt, guests, checkIn.operatorCode);
//         return true;
//     });
//
// The checkout calls RecordDeparture inside its settlement's transaction; a check-in undone calls
// CancelStayRegistration inside its own.
#include "data/registration/Registration.h"

namespace lumvard {
struct CheckIn;
}

namespace lumvard::registration {

// The check-in row's guest columns from the main guest (guests[0]): name, the document's word
// ("身份证", "护照", ...), number and address, and the number of companions.
void ApplyMainGuest(CheckIn &checkIn, const QList<Guest> &guests);

} // namespace lumvard::registration

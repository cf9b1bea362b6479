/*
 * Copies the first guest's name, document word, number and address onto the check-in row, and
 * counts the companions.
 */
#include "data/registration/CheckInGuests.h"

#include "data/stays/FrontDesk.h"

namespace lumvard::registration {

void ApplyMainGuest(CheckIn &checkIn, const QList<Guest> &guests) {
    // Counted before the early return, so an empty list still sets it while the other columns stay
    // as they were.
    checkIn.companions = CompanionCount(guests);
    if (guests.isEmpty()) return;
    const Guest &main = guests.first();
    const DocumentKind *kind = FindDocumentKind(main.documentKind);
    checkIn.guest = main.name;
    // A document code missing from the table is stored as "其他".
    checkIn.documentType = kind ? kind->shortName : QStringLiteral("其他");
    checkIn.documentNo = main.documentNo;
    checkIn.address = main.address;
}

} // namespace lumvard::registration

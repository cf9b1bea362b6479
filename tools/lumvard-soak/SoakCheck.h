#pragma once
// The invariants of the sales tables after a soak, read from the database and held against what the
// workstations were told (their logs). Each violation is one line of plain text.
#include "SoakLog.h"

#include <QList>
#include <QStringList>

namespace lumvard::platform {
class Connection;
}

namespace lumvard::soak {

// Returns every violation found (empty when the database is sound). Raises DbError when the tables
// cannot be read.
QStringList CheckInvariants(platform::Connection &db, const QList<Event> &events);

// The room calendar's part of them (SoakCalendar.cpp): who holds which night, and the bookings.
QStringList CheckCalendar(platform::Connection &db, const QList<Event> &events);

} // namespace lumvard::soak

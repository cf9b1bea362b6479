#pragma once
// The invariants of the sales tables after a soak, read from the database and held against what the
// workstations were told (their logs). Each violation is one line of plain text.
#include "SoakLog.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QStringList>

namespace lumvard::platform {
class Connection;
}

namespace lumvard::soak {

// The rooms a stay was in, from what the workstations were told: its check-in's room, then the room
// of each move ("换房"). The moves of one stay come from several logs in no known order, but they
// chain: each leaves the room the stay was in, so the room it is in now is the one the moves entered
// once more than they left (its first room when they left and entered each alike often).
struct StayRooms {
    QString first;
    QStringList all; // first, then the rooms moved to
    QString now;
    bool chained = true; // false when a move left a room the stay was never in
};
QHash<QString, StayRooms> StayRoomsOf(const QList<Event> &events);

// Returns every violation found (empty when the database is sound) on `today`, the day the workstations
// worked on. Raises DbError when the tables cannot be read.
QStringList CheckInvariants(platform::Connection &db, const QList<Event> &events, const QDate &today);

// The room calendar's part of them (SoakCalendar.cpp): who holds which night (an open stay or
// reservation tonight among them), and the bookings.
QStringList CheckCalendar(platform::Connection &db, const QList<Event> &events, const QDate &today);

} // namespace lumvard::soak

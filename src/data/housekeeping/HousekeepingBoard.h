#pragma once
// The housekeepers' board "客房清洁": every room by floor (the floors' order, then the number) with
// what the room is today and its clean state, read in one pass; and the day's cleaning list printed
// from it.
#include "data/housekeeping/CleanMarks.h"
#include "platform/Connection.h"

#include <QDate>
#include <QList>
#include <QString>

namespace lumvard::housekeeping {

// What a room is today, as the board shows it.
namespace Occupancy {
inline const QString Vacant = QStringLiteral("空");     // nobody in it, nobody due
inline const QString Occupied = QStringLiteral("住");   // a guest staying tonight
inline const QString Leaving = QStringLiteral("今离");  // a guest in it who is due to leave today
inline const QString Arriving = QStringLiteral("今到"); // vacant, a booking or reservation arrives today
} // namespace Occupancy

struct BoardRoom {
    QString room;       // F103_01
    QString floor;      // F103_03
    QString category;   // F103_02
    QString statusWord; // F103_04
    QString occupancy;  // one of Occupancy
    QString guest;      // the guest in the room, or the one due today; empty otherwise
    SeenCleanState clean;
};

// Every room, by floor order then number, as of `today`.
QList<BoardRoom> ReadBoard(platform::Connection &conn, const QDate &today);

// The rooms the day's cleaning list holds: those not clean, and every occupied room (its daily clean),
// in the board's order.
QList<BoardRoom> CleaningList(const QList<BoardRoom> &board);

} // namespace lumvard::housekeeping

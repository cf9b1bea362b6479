#pragma once
// "换房": an open stay moves to another room from tonight on. The check-in row takes the new room and
// its category (and, when the operator chooses, its price for the whole stay), the old room is left
// "打扫中" and the new one becomes "入住房", the stay's nights from today on move to the new room, and
// the change log records each changed column; all in one transaction, only from what was seen.
#include "data/calendar/RoomNights.h"
#include "platform/Connection.h"

#include <QDate>
#include <QDateTime>
#include <QString>

namespace lumvard {

struct RoomChange {
    QString checkInNo;         // F104_01 of the open stay
    QString fromRoom;          // the room the stay was seen in
    QString toRoom;            // a room seen "空房间"
    bool takeNewPrice = false; // the new room's standard price (at the stay's discount rate)
    QString operatorCode;
    QDateTime at; // when (the change log's time); its date is "today"
};

// Moves the stay. False, with nothing written, when the stay is no longer open in `fromRoom`, the old
// room no longer reads "入住房" or the new one no longer "空房间" (another workstation got there first).
// A night of the new room from today to the planned departure held by anyone, or a guest put in the
// new room meanwhile, raises NightTaken naming it, with nothing written. lumvard::Error when the two rooms
// are one.
bool ChangeStayRoom(platform::Connection &conn, const RoomChange &change);

} // namespace lumvard

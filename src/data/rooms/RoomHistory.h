#pragma once
// The rooms' history FBDK: when each room number entered the house and when it left, so that the
// occupancy figures count each day's rooms available from the rooms the house had that day, whatever
// was added, deleted or renumbered since. A room's entry covers the nights [entered, left): entered
// null means it was in the house before its history was kept (it counts on every past day), left
// null that it still is. Every write of the room table records its changes here in its own
// transaction; docs/metrics.md says how the figures read it.
#include "platform/Connection.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace lumvard {

namespace platform {
class Query;
}

inline const QString kRoomHistoryTable = QStringLiteral("FBDK");

// Whether the database keeps the rooms' history (a start-up that could not create the table leaves
// the rooms' writes working and the figures counting every room of FJK on every day). Raises DbError
// when the database cannot say.
bool RoomHistoryKept(platform::Connection &conn);

// Sends the batch of a dataset over FJK (its rows F103_01..) and records what it changed in the rooms'
// history, in one transaction (joining the caller's): a room deleted leaves the house on `day`, a room
// added enters it on `day`, a renumbered room leaves under its old number and enters under its new one.
// A room that leaves on the day it entered counted on no day and its entry goes; one that comes back
// on the day it left goes on as before. Raises what the batch raises, with nothing written.
void ApplyRoomUpdates(platform::Query &rooms, const QDate &day);

// Records that the rooms left the house on `day` (a deletion written without a dataset), in the
// caller's transaction, as ApplyRoomUpdates records a deleted row; nothing when the history is not kept.
void RecordRoomsLeft(platform::Connection &conn, const QStringList &rooms, const QDate &day);

// The rooms the house had on each day of [from, to], in order, read in one aggregate: the entries
// covering the day, and every room of FJK that has no entry at all (written by a tool or an older
// workstation), as a room at the start of the history counts on every day.
QList<int> RoomsAvailableByDay(platform::Connection &conn, const QDate &from, const QDate &to);

// The history's first rows, in the transaction that creates the table at start-up: each room of FJK
// was in the house before (no start); each room number the calendar FJRQK holds nights for but FJK no
// longer has was in the house from its first night to the day after its last. Rooms that have an
// entry are skipped, so running it again changes nothing.
void SeedRoomHistory(platform::Connection &conn);

} // namespace lumvard

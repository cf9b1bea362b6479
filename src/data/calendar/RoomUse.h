#pragma once
// What keeps a room in the house: a room holding a night from today on (a booking, a reservation, a
// stay, a repair closure), or with a guest in, an open reservation or an open booking, is neither
// deleted nor renumbered, and the operator is told what holds it. The database refuses it as well (the
// rooms' guard made with the calendar, see data/SqlCreateTable), so a deletion racing a booking at
// another workstation loses with nothing written. Ending a repair opens the closed nights with the word.
#include "data/calendar/RoomNights.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

namespace lumvard {

// What holds the room from `today` on: its first night held from today, else its open stay or
// reservation (tonight), else an open booking (its arrival); nullopt when nothing does.
std::optional<HeldNight> RoomHold(platform::Connection &conn, const QString &room, const QDate &today);

// "房间0201在12-21已被预订(00000012 王五),不能删除!"; `action` is "删除" or "修改房间号".
QString RoomInUseMessage(const HeldNight &held, const QString &action);

// The message when something holds the room from `today` on; empty when nothing does.
QString RoomInUseReason(platform::Connection &conn, const QString &room, const QString &action,
                        const QDate &today);

// Deletes the rooms, all or none, in one transaction with their leaving the rooms' history
// (data/rooms/RoomHistory): empty when done, else why not (the first room
// held, named; nothing deleted). A deletion the database refused because another workstation took a
// room meanwhile is named the same way, read once the transaction is over. DbError otherwise.
QString DeleteRooms(platform::Connection &conn, const QStringList &rooms, const QDate &today);

// "房间0103从12-14至12-16关闭维修,要一并取消维修吗?": asked when a room leaves "修理中".
QString ReopenRepairQuestion(const QString &room, const NightRange &closed);

// Sets the room's status word from `from` to `to` (ChangeRoomStatus; any word when `from` is empty) and,
// with `reopenRepair`, opens its repair nights from `today` on, in one transaction. False, with nothing
// written, when the room no longer reads `from`.
bool EndRepair(platform::Connection &conn, const QString &room, const QString &from, const QString &to,
               bool reopenRepair, const QDate &today);

} // namespace lumvard

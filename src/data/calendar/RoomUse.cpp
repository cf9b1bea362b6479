/*
 * Answers whether a room is held, and acts on rooms only when it is not. RoomHold looks for a
 * room's first hold in a fixed order, and RoomInUseReason turns that hold into a message.
 * DeleteRooms and EndRepair change rooms inside a transaction. DeleteRooms checks every room
 * before deleting any, and re-checks after a database error so that a hold taken in the meantime
 * comes back as a message rather than an exception.
 */
#include "data/calendar/RoomUse.h"

#include "data/rooms/RoomHistory.h"
#include "data/rooms/RoomStatus.h"
#include "platform/Command.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace lumvard {

namespace {

// The first row of `sql` as a hold of the room on `night` (its number, then its guest; the night from the
// third column when there is one).
std::optional<HeldNight> openRow(platform::Connection &conn, const QString &sql, const QString &room,
                                 const QString &kind, const QDate &night, const QVariantMap &more = {}) {
    // The room is inserted after `more`, so a "room" key passed in `more` is overwritten.
    QVariantMap params = more;
    params.insert(QStringLiteral("room"), room);
    QSqlQuery q = conn.run(sql, params);
    std::optional<HeldNight> held;
    // Only the first row counts, so each query's order picks the hold. The booking query selects
    // its night as a third column, so a booking carries that night, while stays and reservations
    // take `night` as passed.
    if (q.next())
        held = HeldNight{room, q.record().count() > 2 ? DayFromStorage(q.value(2)) : night, kind,
                         q.value(0).toString().trimmed(), q.value(1).toString().trimmed()};
    q.finish();
    return held;
}

} // namespace

std::optional<HeldNight> RoomHold(platform::Connection &conn, const QString &room, const QDate &today) {
    // The checks run in order: a calendar night held from today up to 9999-12-31, then an open
    // stay, then an open reservation, and last a booking still "预订". The first one found is
    // returned, so a room with several holds reports only one.
    if (auto night = FirstHeldNight(conn, room, today, QDate(9999, 12, 31))) return night;
    if (auto stay = openRow(conn,
                            QStringLiteral("Select F104_01, F104_09 From RZK Where F104_02=:room and "
                                           "F104_16='否' order by F104_01"),
                            room, NightKind::Stay, today))
        return stay;
    if (auto reservation =
            openRow(conn,
                    QStringLiteral("Select F106_01, F106_04 From KRYDK Where F106_03=:room and "
                                   "F106_13='否' order by F106_01"),
                    room, NightKind::Reservation, today))
        return reservation;
    return openRow(conn,
                   QStringLiteral("Select F109_01, F109_04, F109_03 From YDDK Where F109_02=:room and "
                                  "F109_11=:open order by F109_03, F109_01"),
                   room, NightKind::Booking, today, {{QStringLiteral("open"), QStringLiteral("预订")}});
}

QString RoomInUseMessage(const HeldNight &held, const QString &action) {
    return HeldNightText(held) + QStringLiteral(",不能%1!").arg(action);
}

QString RoomInUseReason(platform::Connection &conn, const QString &room, const QString &action,
                        const QDate &today) {
    const std::optional<HeldNight> held = RoomHold(conn, room, today);
    // An empty string means the room is free.
    return held ? RoomInUseMessage(*held, action) : QString();
}

QString DeleteRooms(platform::Connection &conn, const QStringList &rooms, const QDate &today) {
    const QString action = QStringLiteral("删除");
    try {
        platform::Transaction t(conn);
        // Every room is checked before any is deleted: one held room returns its reason, and the
        // transaction is never committed.
        for (const QString &room : rooms)
            if (const QString reason = RoomInUseReason(conn, room, action, today); !reason.isEmpty())
                return reason;
        QStringList deleted; // not one another workstation deleted already
        // A room whose delete touched no row is left out, so the history records only rooms this
        // call removed.
        for (const QString &room : rooms)
            if (platform::Command::run(conn, QStringLiteral("Delete From FJK Where F103_01=:room"),
                                       {{QStringLiteral("room"), room}}) > 0)
                deleted << room;
        RecordRoomsLeft(conn, deleted, today); // they leave the rooms' history with them
        t.commit();
        return {};
    } catch (const platform::DbError &) {
        // The rooms' guard: a booking or a stay took a room between the check and the deletion.
        if (conn.transactionDepth() == 0)
            for (const QString &room : rooms)
                if (const QString reason = RoomInUseReason(conn, room, action, today); !reason.isEmpty())
                    return reason;
        throw;
    }
}

QString ReopenRepairQuestion(const QString &room, const NightRange &closed) {
    // Both ends are shown as month-day, for example 05-03.
    return QStringLiteral("房间%1从%2至%3关闭维修,要一并取消维修吗?")
        .arg(room, closed.from.toString(QStringLiteral("MM-dd")),
             closed.to.toString(QStringLiteral("MM-dd")));
}

bool EndRepair(platform::Connection &conn, const QString &room, const QString &from, const QString &to,
               bool reopenRepair, const QDate &today) {
    platform::Transaction t(conn);
    // With no `from`, the status is set whatever it was, and it counts as changed only when
    // exactly one room row matched. With `from`, ChangeRoomStatus decides.
    const bool changed =
        from.isEmpty()
            ? (checkStatusWidth(conn, to),
               platform::Command::run(conn,
                                      QStringLiteral("Update FJK set F103_04=:status Where F103_01=:room"),
                                      {{QStringLiteral("status"), to}, {QStringLiteral("room"), room}}) == 1)
            : ChangeRoomStatus(conn, room, from, to);
    // Returns without committing, so no repair is reopened.
    if (!changed) return false;
    if (reopenRepair) ReopenAfterRepair(conn, room, today, QDate(9999, 12, 31));
    t.commit();
    return true;
}

} // namespace lumvard

#include "SoakRooms.h"

#include "SoakDatabase.h"

#include "data/DM.h"
#include "data/SqlCreateTable.h"
#include "data/rooms/RoomStatus.h"
#include "data/stays/RoomChange.h"
#include "foundation/Clock.h"

#include <QSqlQuery>

namespace lumvard::soak {

namespace {

// The rooms reading `status` and free for every night of [from, to), as the chart's "换房" lists them.
QStringList freeRoomsReading(TFDM &dm, const QString &status, const QDate &from, const QDate &to) {
    const SqlFilter free = FreeForNights(QStringLiteral("F103_01"), QStringLiteral("free"), from, to);
    QVariantMap params = free.params;
    params.insert(QStringLiteral("status"), status);
    QSqlQuery q = dm.DBConn.run(
        QStringLiteral("Select F103_01 From FJK Where F103_04=:status and %1 Order by F103_01").arg(free.sql),
        params);
    QStringList rooms;
    while (q.next())
        rooms << q.value(0).toString().trimmed();
    q.finish();
    return rooms;
}

struct InHouse {
    QString number, room;
    QDate until; // the day after its last night
};

// The open stays that hold tonight, as the chart shows them today (a stay checked in by a clock ahead
// of this one, or one past its planned departure, is not among them).
QList<InHouse> staysInTonight(TFDM &dm) {
    QSqlQuery q =
        dm.DBConn.run(QStringLiteral("Select F104_01, F104_02 From RZK Where F104_16=:open Order by F104_01"),
                      {{QStringLiteral("open"), kOpen}});
    QList<InHouse> stays;
    while (q.next())
        stays << InHouse{q.value(0).toString().trimmed(), q.value(1).toString().trimmed(), {}};
    q.finish();
    QList<InHouse> tonight;
    for (InHouse &s : stays) {
        const std::optional<NightRange> held = HeldRange(dm.DBConn, NightKind::Stay, s.number);
        if (!held || held->from > Today() || held->to <= Today()) continue;
        s.until = held->to;
        tonight << s;
    }
    return tonight;
}

// The repair nights of the house from today on.
QList<HeldNight> closedNights(TFDM &dm) {
    QSqlQuery q = dm.DBConn.run(
        QStringLiteral("Select F110_01, F110_02 From FJRQK Where F110_03=:kind and F110_02>=:today "
                       "Order by F110_01, F110_02"),
        {{QStringLiteral("kind"), NightKind::Repair}, {QStringLiteral("today"), NightText(Today())}});
    QList<HeldNight> nights;
    while (q.next())
        nights << HeldNight{
            q.value(0).toString().trimmed(), DayFromStorage(q.value(1)), NightKind::Repair, {}, {}};
    q.finish();
    return nights;
}

} // namespace

// Now and then at the new room's price.
Outcome ChangeAStayRoom(Desk &d) {
    const QList<InHouse> stays = staysInTonight(d.dm);
    if (stays.isEmpty()) return Outcome::Idle;
    const InHouse stay = pick(d, stays);
    QStringList rooms = freeRoomsReading(d.dm, RoomStatusWord::Vacant, Today(), stay.until);
    rooms.removeAll(stay.room);
    if (rooms.isEmpty()) return Outcome::Idle;
    RoomChange change{stay.number,    stay.room, pick(d, rooms), d.random.bounded(2) == 0,
                      d.operatorCode, Now()};
    d.think();
    const Outcome outcome = RefusedOnTakenNight([&] { return ChangeStayRoom(d.dm.DBConn, change); });
    if (outcome == Outcome::Accepted) {
        Event e;
        e.kind = EventKind::Move;
        e.checkIn = change.checkInNo;
        e.fromRoom = change.fromRoom;
        e.room = change.toRoom;
        d.log(e);
    }
    return outcome;
}

// One to three free nights of a room within the coming week.
Outcome CloseARoomForRepair(Desk &d) {
    const QDate from = Today().addDays(d.random.bounded(1, 8));
    const QDate to = from.addDays(1 + d.random.bounded(3));
    const SqlFilter free = FreeForNights(QStringLiteral("F103_01"), QStringLiteral("free"), from, to);
    QSqlQuery q = d.dm.DBConn.run(
        QStringLiteral("Select F103_01 From FJK Where %1 Order by F103_01").arg(free.sql), free.params);
    QStringList rooms;
    while (q.next())
        rooms << q.value(0).toString().trimmed();
    q.finish();
    if (rooms.isEmpty()) return Outcome::Idle;
    const QString room = pick(d, rooms);
    d.think();
    return RefusedOnTakenNight([&] {
        CloseForRepair(d.dm.DBConn, room, from, to);
        return true;
    });
}

// A closed night and the closed ones after it in a row: none left to reopen is a refusal (another
// workstation reopened them meanwhile).
Outcome ReopenARoomAfterRepair(Desk &d) {
    const QList<HeldNight> closed = closedNights(d.dm);
    if (closed.isEmpty()) return Outcome::Idle;
    const int first = d.random.bounded(int(closed.size()));
    int last = first;
    while (last + 1 < closed.size() && closed[last + 1].room == closed[first].room &&
           closed[last + 1].night == closed[last].night.addDays(1))
        ++last;
    d.think();
    return ReopenAfterRepair(d.dm.DBConn, closed[first].room, closed[first].night,
                             closed[last].night.addDays(1)) > 0
               ? Outcome::Accepted
               : Outcome::Refused;
}

} // namespace lumvard::soak

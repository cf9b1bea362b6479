/*
 * Builds the housekeepers' board with three reads that refine one list: rooms with their clean
 * state, then tonight's calendar nights, then open check-ins. rowOf maps a room number to its
 * index so the later reads update a room in place. Later reads win: a room marked Arriving from a
 * night is overwritten as Occupied or Leaving when an open check-in sits in it. CleaningList only
 * filters a board already read.
 */
#include "data/housekeeping/HousekeepingBoard.h"

#include "data/calendar/RoomNights.h"
#include "data/housekeeping/CleanState.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>

namespace lumvard::housekeeping {

QList<BoardRoom> ReadBoard(platform::Connection &conn, const QDate &today) {
    QList<BoardRoom> board;
    QHash<QString, int> rowOf;
    {
        // The floors' order (a floor no longer defined first, as the chart has it), then the number.
        QSqlQuery q = conn.run(QStringLiteral("Select r.F103_01, r.F103_03, r.F103_02, r.F103_04, c.F120_02, "
                                              "c.F120_03 from FJK r left join LCK on LCK.F101_02=r.F103_03 "
                                              "left join QJZTK c on c.F120_01=r.F103_01 "
                                              "order by coalesce(LCK.F101_01, ''), r.F103_01"));
        while (q.next()) {
            BoardRoom r;
            r.room = q.value(0).toString().trimmed();
            r.floor = q.value(1).toString().trimmed();
            r.category = q.value(2).toString().trimmed();
            r.statusWord = q.value(3).toString().trimmed();
            r.occupancy = Occupancy::Vacant;
            // No QJZTK row: the state comes from the word and the revision stays 0, the same row
            // MarkRoom would insert before its guarded write.
            if (q.value(4).isNull()) {
                r.clean.state = CleanStateFromWord(r.statusWord);
            } else {
                r.clean.state = q.value(4).toString().trimmed();
                r.clean.revision = q.value(5).toInt();
            }
            rowOf.insert(r.room, int(board.size()));
            board.append(r);
        }
        q.finish();
    }
    // With no rooms there is nothing to place, so the two later queries are skipped.
    if (board.isEmpty()) return board;
    // Tonight's holders: a stay holding tonight stays on; an arrival's booking or reservation.
    QSet<QString> staysTonight;
    {
        // The booking and reservation tables are joined only for nights of their own kind, so
        // column 3 carries their guest text for an arrival and is empty for a stay.
        QSqlQuery q = conn.run(QStringLiteral("Select n.F110_01, n.F110_03, n.F110_04, "
                                              "coalesce(b.F109_04, v.F106_04, '') from FJRQK n "
                                              "left join YDDK b on n.F110_03=:kbook and b.F109_01=n.F110_04 "
                                              "left join KRYDK v on n.F110_03=:kres and v.F106_01=n.F110_04 "
                                              "Where n.F110_02=:tonight"),
                               {{QStringLiteral("kbook"), NightKind::Booking},
                                {QStringLiteral("kres"), NightKind::Reservation},
                                {QStringLiteral("tonight"), NightText(today)}});
        while (q.next()) {
            const QString kind = q.value(1).toString().trimmed();
            // A stay's night records its check-in number (column 2) rather than marking the room,
            // so the check-in read below can tell staying guests from leaving ones.
            if (kind == NightKind::Stay) {
                staysTonight.insert(q.value(2).toString().trimmed());
            } else if (kind == NightKind::Booking || kind == NightKind::Reservation) {
                const auto row = rowOf.constFind(q.value(0).toString().trimmed());
                // Nights of a room not in FJK are skipped.
                if (row == rowOf.constEnd()) continue;
                board[*row].occupancy = Occupancy::Arriving;
                board[*row].guest = q.value(3).toString().trimmed();
            }
        }
        q.finish();
    }
    // A guest in the room: staying on, or due to leave today when the stay holds no night from tonight.
    QSqlQuery q = conn.run(QStringLiteral("Select F104_01, F104_02, F104_09 from RZK Where F104_16=:open"),
                           {{QStringLiteral("open"), QStringLiteral("否")}});
    while (q.next()) {
        const auto row = rowOf.constFind(q.value(1).toString().trimmed());
        if (row == rowOf.constEnd()) continue;
        BoardRoom &r = board[*row];
        // An open check-in holding no night tonight is due to leave today. This overrides an
        // arrival set above and replaces its guest with the one in the room.
        r.occupancy =
            staysTonight.contains(q.value(0).toString().trimmed()) ? Occupancy::Occupied : Occupancy::Leaving;
        r.guest = q.value(2).toString().trimmed();
    }
    q.finish();
    return board;
}

QList<BoardRoom> CleaningList(const QList<BoardRoom> &board) {
    QList<BoardRoom> list;
    for (const BoardRoom &r : board)
        if (!IsClean(r.clean.state) || r.occupancy == Occupancy::Occupied ||
            r.occupancy == Occupancy::Leaving)
            list.append(r);
    return list;
}

} // namespace lumvard::housekeeping

#include "data/stays/RoomChange.h"

#include "data/housekeeping/CleanMarks.h"
#include "data/journals/ChangeLog.h"
#include "data/rooms/RoomStatus.h"
#include "data/stays/FrontDesk.h"
#include "foundation/Errors.h"
#include "platform/Command.h"

#include <QSqlQuery>

namespace lumvard {

namespace {

struct StayRow {
    QString category;
    double standardPrice = 0, rate = 1, actualPrice = 0, deposit = 0, total = 0;
};

struct NewRoom {
    QString category;
    double price = 0;
};

QString moneyText(double v) {
    return QString::number(v, 'f', 2);
}

} // namespace

bool ChangeStayRoom(platform::Connection &conn, const RoomChange &c) {
    // The change log names a move as such: it is no correction of the journal (the day's report lists
    // corrections only).
    if (c.fromRoom == c.toRoom) throw Error(QStringLiteral("新房间与原房间相同!"));
    const QDate today = c.at.date();
    return NamingTakenNights(conn, [&] {
        platform::Transaction t(conn);
        // The stay's nights from today on go to the new room, tonight at least: an overstay holds it
        // (carried first, so that the nights it stayed on in the old room stay there), and those it is
        // carried over keep their mark.
        CarryNightsForward(conn, today);
        const std::optional<NightRange> held = HeldRange(conn, NightKind::Stay, c.checkInNo);
        const QDate until = held && held->to > today ? held->to : today.addDays(1);
        const std::optional<QDate> planned = PlannedEnd(conn, NightKind::Stay, c.checkInNo);
        // Both rooms before the stay's row, as a check-in takes its room before its row: a check-in
        // holding the new room and waiting on the row (a number or the room it shares) never meets a
        // move holding the row and waiting on the room.
        if (!ChangeRoomStatus(conn, c.fromRoom, RoomStatusWord::Occupied, RoomStatusWord::Cleaning))
            return false;
        if (!ChangeRoomStatus(conn, c.toRoom, RoomStatusWord::Vacant, RoomStatusWord::Occupied)) {
            // A guest put in it meanwhile (a check-in, another move) is named by the night it holds.
            if (auto taken = FirstHeldNight(conn, c.toRoom, today, until)) throw NightTaken(*taken);
            return false;
        }
        // Then the row, before reading it: what is read (its deposit above all, which the new total
        // adds) is what it holds until this commits.
        const QVariantMap seen{{QStringLiteral("no"), c.checkInNo},
                               {QStringLiteral("room"), c.fromRoom},
                               {QStringLiteral("open"), QStringLiteral("否")}};
        if (platform::Command::run(conn,
                                   QStringLiteral("Update RZK set F104_16=F104_16 Where F104_01=:no and "
                                                  "F104_02=:room and F104_16=:open"),
                                   seen) != 1)
            return false;
        std::optional<StayRow> stay;
        {
            QSqlQuery q =
                conn.run(QStringLiteral("Select F104_03, F104_04, F104_05, F104_06, F104_07, F104_08 "
                                        "from RZK Where F104_01=:no and F104_02=:room and F104_16=:open"),
                         seen);
            if (q.next())
                stay = StayRow{q.value(0).toString().trimmed(), q.value(1).toDouble(), q.value(2).toDouble(),
                               q.value(3).toDouble(),           q.value(4).toDouble(), q.value(5).toDouble()};
            q.finish();
        }
        if (!stay) return false;
        std::optional<NewRoom> room;
        {
            QSqlQuery q = conn.run(QStringLiteral("Select F103_02, F103_05 from FJK Where F103_01=:room"),
                                   {{QStringLiteral("room"), c.toRoom}});
            if (q.next()) room = NewRoom{q.value(0).toString().trimmed(), q.value(1).toDouble()};
            q.finish();
        }
        if (!room) return false;
        StayRow after = *stay;
        after.category = room->category;
        if (c.takeNewPrice) {
            after.standardPrice = room->price;
            after.actualPrice = ActualPrice(room->price, stay->rate);
            after.total = CheckInTotal(after.actualPrice, stay->deposit);
        }
        int changed = 0;
        try {
            changed = platform::Command::run(
                conn,
                QStringLiteral(
                    "Update RZK set F104_02=:to, F104_03=:cat, F104_04=:std, F104_06=:act, F104_08=:total "
                    "Where F104_01=:no and F104_02=:from and F104_16=:open"),
                {{QStringLiteral("to"), c.toRoom},
                 {QStringLiteral("cat"), after.category},
                 {QStringLiteral("std"), after.standardPrice},
                 {QStringLiteral("act"), after.actualPrice},
                 {QStringLiteral("total"), after.total},
                 {QStringLiteral("no"), c.checkInNo},
                 {QStringLiteral("from"), c.fromRoom},
                 {QStringLiteral("open"), QStringLiteral("否")}});
        } catch (const platform::DbError &e) {
            // The key of open stays: a guest is in the new room though it reads "空房间" (its word
            // set by hand). Named once this transaction is rolled back, as a night taken meanwhile.
            if (!e.isUniqueViolation()) throw;
            throw NightTaken(HeldNight{c.toRoom, today, {}, {}, {}}, today.addDays(1));
        }
        if (changed != 1) return false;
        ReleaseNights(conn, NightKind::Stay, c.checkInNo, today);
        HoldNights(conn, c.toRoom, today, until, NightKind::Stay, c.checkInNo, planned.value_or(QDate()));
        QList<JournalChange> log{
            {kMoveLogKind, c.checkInNo, QStringLiteral("F104_02"), c.fromRoom, c.toRoom}};
        if (after.category != stay->category)
            log.append(
                {kMoveLogKind, c.checkInNo, QStringLiteral("F104_03"), stay->category, after.category});
        if (c.takeNewPrice && after.standardPrice != stay->standardPrice) {
            log.append({kMoveLogKind, c.checkInNo, QStringLiteral("F104_04"), moneyText(stay->standardPrice),
                        moneyText(after.standardPrice)});
            log.append({kMoveLogKind, c.checkInNo, QStringLiteral("F104_06"), moneyText(stay->actualPrice),
                        moneyText(after.actualPrice)});
            log.append({kMoveLogKind, c.checkInNo, QStringLiteral("F104_08"), moneyText(stay->total),
                        moneyText(after.total)});
        }
        WriteChangeLog(conn, QStringLiteral("RZK"), log, c.operatorCode, c.at);
        // The guest left the old room: it waits for its clean. After the stay's row, as the checkout
        // takes the two.
        housekeeping::MakeDirtyAfterCheckout(conn, c.fromRoom, c.operatorCode, c.at);
        t.commit();
        return true;
    });
}

} // namespace lumvard

#include "data/rooms/RoomHistory.h"

#include "data/calendar/RoomNights.h"
#include "platform/Command.h"
#include "platform/Query.h"

#include <QSet>
#include <QSqlQuery>

namespace lumvard {

namespace {

int run(platform::Connection &conn, const QString &sql, const QVariantMap &params) {
    return platform::Command::run(conn, sql, params);
}

bool hasEntry(platform::Connection &conn, const QString &room, const QString &condition) {
    QSqlQuery q = conn.run(QStringLiteral("Select count(*) from FBDK Where F118_01=:room%1").arg(condition),
                           {{QStringLiteral("room"), room}});
    const bool found = q.next() && q.value(0).toInt() > 0;
    q.finish();
    return found;
}

void insertEntry(platform::Connection &conn, const QString &room, const QDate &entered, const QDate &left) {
    int next = 1;
    {
        QSqlQuery q = conn.run(QStringLiteral("Select max(F118_02) from FBDK Where F118_01=:room"),
                               {{QStringLiteral("room"), room}});
        if (q.next() && !q.value(0).isNull()) next = q.value(0).toInt() + 1;
        q.finish();
    }
    run(conn,
        QStringLiteral("Insert into FBDK (F118_01, F118_02, F118_03, F118_04) values (:room, :no, %1, %2)")
            .arg(entered.isValid() ? QStringLiteral(":entered") : QStringLiteral("null"),
                 left.isValid() ? QStringLiteral(":left") : QStringLiteral("null")),
        {{QStringLiteral("room"), room},
         {QStringLiteral("no"), next},
         {QStringLiteral("entered"), NightText(entered)},
         {QStringLiteral("left"), NightText(left)}});
}

void leaves(platform::Connection &conn, const QString &room, const QDate &day) {
    const QVariantMap params{{QStringLiteral("room"), room}, {QStringLiteral("day"), NightText(day)}};
    // Entered that day (or later, by another workstation's clock): it counted on no day.
    const int dropped = run(
        conn, QStringLiteral("Delete from FBDK Where F118_01=:room and F118_04 is null and F118_03>=:day"),
        params);
    const int closed = run(
        conn, QStringLiteral("Update FBDK set F118_04=:day Where F118_01=:room and F118_04 is null"), params);
    // A room written without its history counted on every day until now.
    if (dropped == 0 && closed == 0 && !hasEntry(conn, room, QString())) insertEntry(conn, room, {}, day);
}

void enters(platform::Connection &conn, const QString &room, const QDate &day) {
    if (hasEntry(conn, room, QStringLiteral(" and F118_04 is null"))) return;
    // Back on the day it left (a renumbering undone, a deletion put right): it goes on as before.
    if (run(conn, QStringLiteral("Update FBDK set F118_04=null Where F118_01=:room and F118_04=:day"),
            {{QStringLiteral("room"), room}, {QStringLiteral("day"), NightText(day)}}) > 0)
        return;
    insertEntry(conn, room, day, {});
}

} // namespace

bool RoomHistoryKept(platform::Connection &conn) {
    // Asked each time, in one short statement (a failure raises, never reads as "not kept").
    QSqlQuery q = conn.run(conn.engine() == platform::Engine::PostgreSQL
                               ? QStringLiteral("Select to_regclass('fbdk') is not null")
                               : QStringLiteral("Select count(*) from sqlite_master Where type='table' and "
                                                "name='FBDK' collate nocase"));
    const bool kept = q.next() && q.value(0).toBool();
    q.finish();
    return kept;
}

void ApplyRoomUpdates(platform::Query &rooms, const QDate &day) {
    platform::Connection &conn = *rooms.connection();
    if (rooms.state() == platform::DatasetState::Edit || rooms.state() == platform::DatasetState::Insert)
        rooms.post();
    // What the batch changes, read before it is sent: afterwards its rows read as the database does.
    QStringList left, entered;
    const int column = rooms.fieldIndex(QStringLiteral("F103_01"));
    for (const QVariant &gone : rooms.deletedValues(column))
        if (!gone.isNull()) left << gone.toString().trimmed();
    for (int row = 0; row < rooms.recordCount(); ++row) {
        const QVariant was = rooms.originalValue(row, column);
        const QString now = rooms.value(row, column).toString().trimmed();
        if (!was.isNull() && was.toString().trimmed() == now) continue;
        if (!was.isNull()) left << was.toString().trimmed();
        entered << now;
    }
    platform::Transaction tx(conn);
    rooms.applyUpdates();
    if (RoomHistoryKept(conn)) {
        // Every leaving before any entry: two rooms swapping their numbers leave and come back.
        for (const QString &room : std::as_const(left))
            leaves(conn, room, day);
        for (const QString &room : std::as_const(entered))
            enters(conn, room, day);
    }
    tx.commit();
}

void RecordRoomsLeft(platform::Connection &conn, const QStringList &rooms, const QDate &day) {
    if (rooms.isEmpty() || !RoomHistoryKept(conn)) return;
    for (const QString &room : rooms)
        leaves(conn, room.trimmed(), day);
}

QList<int> RoomsAvailableByDay(platform::Connection &conn, const QDate &from, const QDate &to) {
    QList<int> out;
    if (!from.isValid() || !to.isValid() || from > to) return out;
    const int days = int(from.daysTo(to)) + 1;
    if (!RoomHistoryKept(conn)) {
        QSqlQuery q = conn.run(QStringLiteral("Select count(*) from FJK"));
        out.fill(q.next() ? q.value(0).toInt() : 0, days);
        q.finish();
        return out;
    }
    // Each span [entered, left) with how many rooms share it, and the rooms with no entry as a span
    // without ends; the days are added up from the spans.
    QList<int> change(days + 1, 0);
    QSqlQuery q = conn.run(
        QStringLiteral("Select F118_03, F118_04, count(*) from FBDK Where (F118_03 is null or F118_03<=:to) "
                       "and (F118_04 is null or F118_04>:from) group by F118_03, F118_04 union all "
                       "Select null, null, count(*) from FJK Where not exists (Select F118_01 from FBDK "
                       "Where F118_01=F103_01)"),
        {{QStringLiteral("from"), NightText(from)}, {QStringLiteral("to"), NightText(to)}});
    while (q.next()) {
        const QDate entered = q.value(0).isNull() ? QDate() : DayFromStorage(q.value(0));
        const QDate leaving = q.value(1).isNull() ? QDate() : DayFromStorage(q.value(1));
        const int first = entered.isValid() && entered > from ? int(from.daysTo(entered)) : 0;
        const int end = leaving.isValid() && leaving <= to ? int(from.daysTo(leaving)) : days;
        if (first >= end) continue;
        change[first] += q.value(2).toInt();
        change[end] -= q.value(2).toInt();
    }
    q.finish();
    out.reserve(days);
    int rooms = 0;
    for (int d = 0; d < days; ++d)
        out.append(rooms += change[d]);
    return out;
}

void SeedRoomHistory(platform::Connection &conn) {
    const bool pg = conn.engine() == platform::Engine::PostgreSQL;
    run(conn,
        QStringLiteral("Insert into FBDK (F118_01, F118_02, F118_03, F118_04) Select F103_01, 1, null, null "
                       "from FJK Where not exists (Select F118_01 from FBDK Where F118_01=F103_01)"),
        {});
    // A number gone from FJK (deleted or renumbered before the history was kept) was in the house at
    // least while the calendar holds nights of it: so its nights sold never outnumber its days.
    run(conn,
        QStringLiteral("Insert into FBDK (F118_01, F118_02, F118_03, F118_04) Select F110_01, 1, "
                       "min(F110_02), %1 from FJRQK Where not exists (Select F103_01 from FJK Where "
                       "F103_01=F110_01) and not exists (Select F118_01 from FBDK Where F118_01=F110_01) "
                       "group by F110_01")
            .arg(pg ? QStringLiteral("max(F110_02) + 1") : QStringLiteral("date(max(F110_02), '+1 day')")),
        {});
}

} // namespace lumvard

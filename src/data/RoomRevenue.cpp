/*
 * Settles a settlement's room revenue onto the nights of the stay it paid for. PostRoomRevenue
 * reads the settlement's room-revenue row from KRXFK and checks it is the room's first such
 * settlement of its day. It then finds, through StayEndingBefore, the stay whose last night is the
 * night before. Each of that stay's FJRQK nights gets its share in F110_05 and the settlement
 * number in F110_06. ClearRoomRevenue takes those marks off again and is always run first, so
 * posting twice replaces rather than adds. UnpostedSettlements lists settlements that no night
 * carries, and PostUnpostedRoomRevenue posts them inside one transaction.
 */
#include "data/RoomRevenue.h"

#include "data/OccupancyFigures.h"
#include "data/RoomNights.h"
#include "platform/Command.h"

#include <QSqlQuery>
#include <cmath>

namespace lumvard {

namespace {

// Rounding rather than truncating keeps an amount such as 19.99 at 1999 cents even when the
// product lands a hair below it; a value that is not a number gives 0.
qint64 centsOf(const QVariant &amount) {
    return std::llround(amount.toDouble() * 100.0);
}

// Local start of a day, used as the inclusive lower and exclusive upper bound of a day's
// timestamps.
QDateTime midnight(const QDate &day) {
    return QDateTime(day, QTime(0, 0));
}

} // namespace

// Two queries: the first finds who holds the room's stay night for the night before `day` (none
// means no stay ends there). The second gathers every stay night of that holder in date order,
// across rooms. Returns nullopt unless the last of them is exactly that night: for day 10 March,
// nights 7–9 March qualify, but 7–10 March do not.
std::optional<PaidStay> StayEndingBefore(platform::Connection &conn, const QString &room, const QDate &day) {
    PaidStay stay;
    {
        QSqlQuery q = conn.run(QStringLiteral("Select F110_04 from FJRQK Where F110_01=:room and "
                                              "F110_02=:night and F110_03=:stay"),
                               {{QStringLiteral("room"), room},
                                {QStringLiteral("night"), NightText(day.addDays(-1))},
                                {QStringLiteral("stay"), NightKind::Stay}});
        if (!q.next()) return std::nullopt;
        stay.holder = q.value(0).toString().trimmed();
        // The first result is released before the second query runs on the same connection.
        q.finish();
    }
    QSqlQuery q =
        conn.run(QStringLiteral("Select F110_02, F110_06 from FJRQK Where F110_04=:holder and "
                                "F110_03=:stay order by F110_02"),
                 {{QStringLiteral("holder"), stay.holder}, {QStringLiteral("stay"), NightKind::Stay}});
    while (q.next()) {
        stay.nights.append(DayFromStorage(q.value(0)));
        const QString by = q.value(1).toString().trimmed();
        // Only the first non-empty F110_06 is kept, so a stay counts as posted if any of its
        // nights is marked.
        if (stay.postedBy.isEmpty()) stay.postedBy = by;
    }
    q.finish();
    // A stay that goes on after that night (it moved to another room) is not the one settled here.
    if (stay.nights.isEmpty() || stay.nights.last() != day.addDays(-1)) return std::nullopt;
    return stay;
}

// Zeroes the amount and mark on every night this settlement posted to and returns what
// Command::run reports for that update; a settlement that posted nothing changes no row.
int ClearRoomRevenue(platform::Connection &conn, const QString &settlementNo) {
    return platform::Command::run(conn,
                                  QStringLiteral("Update FJRQK set F110_05=0, F110_06='' Where F110_06=:no"),
                                  {{QStringLiteral("no"), settlementNo}});
}

// Returns the number of nights that received a share, or 0. The clearing is not undone by a later
// return of 0, so a settlement that no longer qualifies loses its earlier posting.
int PostRoomRevenue(platform::Connection &conn, const QString &settlementNo) {
    ClearRoomRevenue(conn, settlementNo);
    QString room;
    qint64 cents = 0;
    QDate day;
    {
        QSqlQuery q =
            conn.run(QStringLiteral("Select F105_02, F105_07, F105_10 from KRXFK Where F105_01=:no "
                                    "and F105_04=:item"),
                     {{QStringLiteral("no"), settlementNo}, {QStringLiteral("item"), kRoomRevenueItem}});
        // Without a room-revenue row there is nothing to post, though any earlier posting is
        // already cleared.
        if (!q.next()) return 0;
        room = q.value(0).toString().trimmed();
        cents = centsOf(q.value(1));
        day = DayFromStorage(q.value(2));
        q.finish();
    }
    if (!day.isValid()) return 0;
    {
        // Only the room's first settlement of the day pays for the stay ending the night before.
        QSqlQuery q =
            conn.run(QStringLiteral("Select F105_01 from KRXFK Where F105_02=:room and F105_04=:item "
                                    "and F105_10>=:d0 and F105_10<:d1 order by F105_09, F105_01"),
                     {{QStringLiteral("room"), room},
                      {QStringLiteral("item"), kRoomRevenueItem},
                      {QStringLiteral("d0"), midnight(day)},
                      {QStringLiteral("d1"), midnight(day.addDays(1))}});
        // Both sides are trimmed because stored numbers come back padded; a later settlement of
        // the room that day, by F105_09 then number, posts nothing.
        const bool first = q.next() && q.value(0).toString().trimmed() == settlementNo.trimmed();
        q.finish();
        if (!first) return 0;
    }
    const std::optional<PaidStay> stay = StayEndingBefore(conn, room, day);
    // A stay already marked by another settlement stays with it; the clearing above removed only
    // this settlement's own marks.
    if (!stay || !stay->postedBy.isEmpty()) return 0;
    // n is at least 1 here, since StayEndingBefore returns only a stay whose last night matched.
    const int n = int(stay->nights.size());
    // ShareOfCents decides each night's share, so the spreading of remainders happens there. Each
    // update is keyed by holder, kind and night, not room, so a night the stay spent in another
    // room is written too.
    for (int i = 0; i < n; ++i)
        platform::Command::run(
            conn,
            QStringLiteral("Update FJRQK set F110_05=:share, F110_06=:no Where F110_04=:holder "
                           "and F110_03=:stay and F110_02=:night"),
            {{QStringLiteral("share"), double(ShareOfCents(cents, n, i)) / 100.0},
             {QStringLiteral("no"), settlementNo},
             {QStringLiteral("holder"), stay->holder},
             {QStringLiteral("stay"), NightKind::Stay},
             {QStringLiteral("night"), NightText(stay->nights[i])}});
    return n;
}

// Lists room-revenue settlements whose number no FJRQK row carries. Each comes with the holder and
// mark of its room's stay night for the day before, computed with each engine's own date
// arithmetic. The left join leaves those empty when the room had no stay that night. An invalid
// `from` applies no date range.
QList<UnpostedSettlement> UnpostedSettlements(platform::Connection &conn, const QDate &from,
                                              const QDate &to) {
    const bool pg = conn.engine() == platform::Engine::PostgreSQL;
    const QString nightBefore =
        pg ? QStringLiteral("cast(k.F105_10 as date) - 1") : QStringLiteral("date(k.F105_10, '-1 day')");
    QVariantMap params{{QStringLiteral("item"), kRoomRevenueItem}, {QStringLiteral("stay"), NightKind::Stay}};
    QString range;
    if (from.isValid()) {
        // `sto` is the midnight after `to`, so 1 to 3 March covers times from 1 March 00:00 up to,
        // but not including, 4 March.
        range = QStringLiteral(" and k.F105_10>=:sfrom and k.F105_10<:sto");
        params.insert(QStringLiteral("sfrom"), midnight(from));
        params.insert(QStringLiteral("sto"), midnight(to.addDays(1)));
    }
    QList<UnpostedSettlement> out;
    QSqlQuery q = conn.run(
        QStringLiteral("Select k.F105_01, k.F105_02, k.F105_07, k.F105_10, n.F110_04, n.F110_06 from KRXFK k "
                       "left join FJRQK n on n.F110_01=k.F105_02 and n.F110_02=%1 and n.F110_03=:stay "
                       "Where k.F105_04=:item%2 and not exists (Select 1 from FJRQK p Where "
                       "p.F110_06=k.F105_01) order by k.F105_02, k.F105_09, k.F105_01")
            .arg(nightBefore, range),
        params);
    while (q.next())
        out.append({q.value(0).toString().trimmed(), q.value(1).toString().trimmed(), centsOf(q.value(2)),
                    DayFromStorage(q.value(3)), q.value(4).toString().trimmed(),
                    q.value(5).toString().trimmed()});
    q.finish();
    return out;
}

int PostUnpostedRoomRevenue(platform::Connection &conn) {
    const QList<UnpostedSettlement> all = UnpostedSettlements(conn);
    int posted = 0;
    // All postings share one transaction, committed only after the whole list is handled.
    platform::Transaction tx(conn);
    for (const UnpostedSettlement &s : all) {
        // A stay of one day has no stay before it; a later one of the room that day finds it posted.
        if (s.stayHolder.isEmpty() || !s.stayPostedBy.isEmpty()) continue;
        // Counts settlements, not nights; PostRoomRevenue rechecks everything, since the list was
        // read before any of them posted.
        if (PostRoomRevenue(conn, s.number) > 0) ++posted;
    }
    tx.commit();
    return posted;
}

} // namespace lumvard

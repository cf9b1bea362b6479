#include "data/calendar/PastStays.h"

#include "data/calendar/RoomNights.h"
#include "data/calendar/RoomRevenue.h"
#include "platform/Command.h"

namespace lumvard {

namespace {

// The check-ins and the room revenue settlements of each room in the order of their times (a check-in
// before a settlement of the same second): a settlement belongs to the last check-in before it, and
// the first settlement of a check-in is the one that closed it. Only a check-in that is closed and
// holds no night of its own is given nights.
const char *const kStays =
    "ev(r, t, k, h, d, c) as (Select F104_02, F104_15, 0, F104_01, null, F104_16 from RZK "
    "union all Select F105_02, F105_09, 1, null, F105_10, null from KRXFK Where F105_04=:item), "
    "tagged as (Select r, t, k, h, d, c, sum(1 - k) over (partition by r order by t, k rows unbounded "
    "preceding) as seq from ev), "
    // Each check-in with the day of the first settlement after it (before the next check-in), by a
    // window rather than a join of the two: a join of derived rows the planner cannot count may be
    // planned as a loop over both, hours on a house of years whose statistics are not made yet (a
    // database just restored).
    "paid as (Select r, t, k, h, c, min(d) over (partition by r, seq) as d from tagged), "
    "spans as (Select s.h, s.r, s.t, %1 as d_from, %2 as d_to from paid s Where s.k=0 and s.c=:closed "
    "and s.d is not null and not exists (Select F110_04 from FJRQK Where F110_04=s.h and "
    "F110_03=:held)), "
    // The settlement pays the stay holding the night before its day: one whose last night another
    // holder has takes none, and its settlement counts as the day use it then reads as.
    "stays as (Select h, r, t, d_from, d_to from spans Where not exists (Select F110_01 from FJRQK Where "
    "F110_01=r and F110_02=%3)), ";

} // namespace

int HoldPastStaysNights(platform::Connection &conn) {
    const bool pg = conn.engine() == platform::Engine::PostgreSQL;
    // The nights of each stay. Two of them never share a night: a stay's settlement comes before the
    // next check-in of its room.
    const QString nights =
        pg ? QStringLiteral("n as (Select h, r, t, d_from + i as night from stays cross join lateral "
                            "generate_series(0, d_to - d_from - 1) i Where d_from < d_to)")
           : QStringLiteral("n(h, r, t, night, d_to) as (Select h, r, t, d_from, d_to from stays Where "
                            "d_from < d_to union all Select h, r, t, date(night, '+1 day'), d_to from n "
                            "Where date(night, '+1 day') < d_to)");
    const QString sql =
        (pg ? QStringLiteral("with ") : QStringLiteral("with recursive ")) +
        QString::fromLatin1(kStays).arg(
            pg ? QStringLiteral("cast(s.t as date)") : QStringLiteral("date(s.t)"),
            pg ? QStringLiteral("cast(s.d as date)") : QStringLiteral("date(s.d)"),
            pg ? QStringLiteral("d_to - 1") : QStringLiteral("date(d_to, '-1 day')")) +
        nights +
        // The Where keeps SQLite from reading "on conflict" as the constraint of a join.
        QStringLiteral(
            " Insert into FJRQK (F110_01, F110_02, F110_03, F110_04) Select r, night, :stay, h from "
            "n Where night is not null on conflict do nothing");
    return platform::Command::run(conn, sql,
                                  {{QStringLiteral("item"), kRoomRevenueItem},
                                   {QStringLiteral("closed"), QStringLiteral("是")},
                                   {QStringLiteral("held"), NightKind::Stay},
                                   {QStringLiteral("stay"), NightKind::Stay}});
}

} // namespace lumvard

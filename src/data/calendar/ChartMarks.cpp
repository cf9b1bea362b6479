/*
 * Reads the chart marks with one query for each set. The first set is the bookings whose earliest
 * held night is today. The second is the open stays whose latest stay night (F110_07 zero) lies
 * before today, keyed by room.
 */
#include "data/calendar/ChartMarks.h"

#include "data/calendar/RoomNights.h"

#include <QSqlQuery>

namespace lumvard {

ChartMarks ReadChartMarks(platform::Connection &conn, const QDate &today) {
    ChartMarks marks;
    {
        // Grouped by holder with min(night) = today, so a booking whose first night was yesterday
        // is not marked, even if it holds tonight.
        QSqlQuery q = conn.run(
            QStringLiteral("Select F110_04 from FJRQK Where F110_03=:k group by F110_04 "
                           "having min(F110_02)=:today"),
            {{QStringLiteral("k"), NightKind::Booking}, {QStringLiteral("today"), NightText(today)}});
        while (q.next())
            marks.arrivingToday.insert(q.value(0).toString().trimmed());
        q.finish();
    }
    QSqlQuery q =
        conn.run(QStringLiteral("Select s.F104_01, s.F104_02, s.F104_09, max(n.F110_02) from RZK s "
                                "join FJRQK n on n.F110_03=:k and n.F110_04=s.F104_01 and n.F110_07=0 "
                                "Where s.F104_16=:open "
                                "group by s.F104_01, s.F104_02, s.F104_09 having max(n.F110_02)<:today"),
                 {{QStringLiteral("k"), NightKind::Stay},
                  {QStringLiteral("open"), QStringLiteral("否")},
                  {QStringLiteral("today"), NightText(today)}});
    while (q.next()) {
        DueStay s{q.value(0).toString().trimmed(), q.value(1).toString().trimmed(),
                  q.value(2).toString().trimmed(), DayFromStorage(q.value(3)).addDays(1)};
        // Two open stays in one room keep only the last row read.
        marks.dueByRoom.insert(s.room, s);
    }
    q.finish();
    return marks;
}

} // namespace lumvard

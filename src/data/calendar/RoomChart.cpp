#include "data/calendar/RoomChart.h"

#include <QHash>
#include <QSqlQuery>

namespace lumvard {

namespace {

QStringList firstColumn(platform::Connection &conn, const QString &sql) {
    QStringList out;
    QSqlQuery q = conn.run(sql);
    while (q.next())
        out.append(q.value(0).toString().trimmed());
    q.finish();
    return out;
}

} // namespace

int RoomChart::freeRooms(int day) const {
    int free = 0;
    for (int row = 0; row < rooms.size(); ++row)
        if (at(row, day).kind.isEmpty()) ++free;
    return free;
}

double RoomChart::occupancyPercent(int day) const {
    if (rooms.isEmpty()) return 0;
    int held = 0;
    for (int row = 0; row < rooms.size(); ++row) {
        const QString &kind = at(row, day).kind;
        if (!kind.isEmpty() && kind != NightKind::Repair) ++held;
    }
    return 100.0 * held / rooms.size();
}

RoomChart ReadRoomChart(platform::Connection &conn, const QDate &from, int days, const QString &floor,
                        const QString &category) {
    RoomChart chart;
    chart.from = from;
    chart.days = qMax(0, days);
    QString where;
    QVariantMap params;
    auto filter = [&](const QString &column, const QString &param, const QString &value) {
        if (value.isEmpty()) return;
        where += (where.isEmpty() ? QStringLiteral(" Where ") : QStringLiteral(" and ")) +
                 QStringLiteral("FJK.%1=:%2").arg(column, param);
        params.insert(param, value);
    };
    filter(QStringLiteral("F103_03"), QStringLiteral("floor"), floor);
    filter(QStringLiteral("F103_02"), QStringLiteral("category"), category);
    QHash<QString, int> rowOf;
    {
        // A room on a floor no longer defined comes first, as on both engines alike.
        QSqlQuery q = conn.run(QStringLiteral("Select F103_01, F103_02, F103_03, F103_04, F103_05 from FJK "
                                              "left join LCK on LCK.F101_02=FJK.F103_03%1 "
                                              "order by coalesce(LCK.F101_01, ''), F103_01")
                                   .arg(where),
                               params);
        while (q.next()) {
            ChartRoom r{q.value(0).toString().trimmed(), q.value(1).toString().trimmed(),
                        q.value(2).toString().trimmed(), q.value(3).toString().trimmed(),
                        q.value(4).toDouble()};
            rowOf.insert(r.number, int(chart.rooms.size()));
            chart.rooms.append(r);
        }
        q.finish();
    }
    chart.cells.resize(chart.rooms.size() * chart.days);
    for (int row = 0; row < chart.rooms.size(); ++row)
        for (int d = 0; d < chart.days; ++d) {
            HeldNight &cell = chart.cells[row * chart.days + d];
            cell.room = chart.rooms[row].number;
            cell.night = from.addDays(d);
        }
    if (chart.rooms.isEmpty() || chart.days == 0) return chart;
    params.insert(QStringLiteral("nfrom"), NightText(from));
    params.insert(QStringLiteral("nto"), NightText(from.addDays(chart.days)));
    params.insert(QStringLiteral("kbook"), NightKind::Booking);
    params.insert(QStringLiteral("kres"), NightKind::Reservation);
    params.insert(QStringLiteral("kstay"), NightKind::Stay);
    QSqlQuery q =
        conn.run(QStringLiteral("Select n.F110_01, n.F110_02, n.F110_03, n.F110_04, "
                                "coalesce(b.F109_04, r.F106_04, s.F104_09, '') from FJRQK n "
                                "join FJK on FJK.F103_01=n.F110_01 "
                                "left join YDDK b on n.F110_03=:kbook and b.F109_01=n.F110_04 "
                                "left join KRYDK r on n.F110_03=:kres and r.F106_01=n.F110_04 "
                                "left join RZK s on n.F110_03=:kstay and s.F104_01=n.F110_04 "
                                "Where n.F110_02>=:nfrom and n.F110_02<:nto%1")
                     .arg(QString(where).replace(QStringLiteral(" Where "), QStringLiteral(" and "))),
                 params);
    while (q.next()) {
        const auto row = rowOf.constFind(q.value(0).toString().trimmed());
        if (row == rowOf.constEnd()) continue;
        const int d = int(from.daysTo(DayFromStorage(q.value(1))));
        if (d < 0 || d >= chart.days) continue;
        HeldNight &cell = chart.cells[*row * chart.days + d];
        cell.kind = q.value(2).toString().trimmed();
        cell.holder = q.value(3).toString().trimmed();
        cell.guest = q.value(4).toString().trimmed();
    }
    q.finish();
    return chart;
}

QStringList ChartFloors(platform::Connection &conn) {
    return firstColumn(conn, QStringLiteral("Select F101_02 from LCK order by F101_01"));
}

QStringList ChartCategories(platform::Connection &conn) {
    return firstColumn(conn, QStringLiteral("Select F102_02 from LBK order by F102_01"));
}

} // namespace lumvard

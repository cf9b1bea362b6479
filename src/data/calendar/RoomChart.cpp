/*
 * Builds the room chart: one row per room of FJK, optionally filtered by floor and category, and
 * one cell per room per night from `from`. Cells are filled from the calendar's held nights with
 * their holder and guest name. Tonight's column is then backfilled from each room's open stay or
 * reservation. Cells live in one flat vector indexed row × days + day. freeRooms and
 * occupancyPercent read one day's column, while ChartFloors and ChartCategories supply the filter
 * lists.
 */
#include "data/calendar/RoomChart.h"

#include "foundation/Clock.h"

#include <QHash>
#include <QSqlQuery>

namespace lumvard {

namespace {

// Runs the statement and trims each first-column value; used for the floor and category lists.
QStringList firstColumn(platform::Connection &conn, const QString &sql) {
    QStringList out;
    QSqlQuery q = conn.run(sql);
    while (q.next())
        out.append(q.value(0).toString().trimmed());
    q.finish();
    return out;
}

} // namespace

// Only a cell with an empty kind is free, so a Repair night is not.
int RoomChart::freeRooms(int day) const {
    int free = 0;
    for (int row = 0; row < rooms.size(); ++row)
        if (at(row, day).kind.isEmpty()) ++free;
    return free;
}

// Repair nights count as neither held nor free but stay in the denominator: 10 rooms with 3 held
// and 1 under repair gives 30%.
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
    // A negative day count becomes zero, leaving every row without cells.
    chart.days = qMax(0, days);
    QString where;
    QVariantMap params;
    // An empty value adds no condition; the first condition opens with " Where ", later ones with
    // " and ".
    auto filter = [&](const QString &column, const QString &param, const QString &value) {
        if (value.isEmpty()) return;
        where += (where.isEmpty() ? QStringLiteral(" Where ") : QStringLiteral(" and ")) +
                 QStringLiteral("FJK.%1=:%2").arg(column, param);
        params.insert(param, value);
    };
    filter(QStringLiteral("F103_03"), QStringLiteral("floor"), floor);
    filter(QStringLiteral("F103_02"), QStringLiteral("category"), category);
    // The open stays and reservations hold tonight before it is read.
    KeepNightsCurrent(conn);
    QHash<QString, int> rowOf;
    // The guest in each room tonight (an open stay, else an open reservation): shown on tonight even
    // where its night could not be carried (a booking made before the guest stayed on holds it).
    QList<HeldNight> occupant;
    {
        // A room on a floor no longer defined comes first, as on both engines alike.
        QSqlQuery q =
            conn.run(QStringLiteral("Select F103_01, F103_02, F103_03, F103_04, F103_05, s.F104_01, "
                                    "s.F104_09, r.F106_01, r.F106_04 from FJK "
                                    "left join LCK on LCK.F101_02=FJK.F103_03 "
                                    "left join RZK s on s.F104_02=FJK.F103_01 and s.F104_16='否' "
                                    "left join KRYDK r on r.F106_03=FJK.F103_01 and r.F106_13='否'%1 "
                                    "order by coalesce(LCK.F101_01, ''), F103_01")
                         .arg(where),
                     params);
        while (q.next()) {
            ChartRoom r{q.value(0).toString().trimmed(), q.value(1).toString().trimmed(),
                        q.value(2).toString().trimmed(), q.value(3).toString().trimmed(),
                        q.value(4).toDouble()};
            HeldNight in;
            // An open stay wins over an open reservation; a room with neither keeps an empty
            // occupant.
            if (!q.value(5).isNull())
                in = HeldNight{r.number,
                               {},
                               NightKind::Stay,
                               q.value(5).toString().trimmed(),
                               q.value(6).toString().trimmed()};
            else if (!q.value(7).isNull())
                in = HeldNight{r.number,
                               {},
                               NightKind::Reservation,
                               q.value(7).toString().trimmed(),
                               q.value(8).toString().trimmed()};
            rowOf.insert(r.number, int(chart.rooms.size()));
            chart.rooms.append(r);
            occupant.append(in);
        }
        q.finish();
    }
    // Cells are sized and labelled before the early return, so an empty chart still has consistent
    // cells.
    chart.cells.resize(chart.rooms.size() * chart.days);
    for (int row = 0; row < chart.rooms.size(); ++row)
        for (int d = 0; d < chart.days; ++d) {
            HeldNight &cell = chart.cells[row * chart.days + d];
            cell.room = chart.rooms[row].number;
            cell.night = from.addDays(d);
        }
    if (chart.rooms.isEmpty() || chart.days == 0) return chart;
    params.insert(QStringLiteral("nfrom"), NightText(from));
    // The upper bound is exclusive: from the 1st with 7 days gives nto the 8th, reading the nights
    // of the 1st to the 7th.
    params.insert(QStringLiteral("nto"), NightText(from.addDays(chart.days)));
    params.insert(QStringLiteral("kbook"), NightKind::Booking);
    params.insert(QStringLiteral("kres"), NightKind::Reservation);
    params.insert(QStringLiteral("kstay"), NightKind::Stay);
    // Thousands of rows: read as the engine gives them, each value converted once.
    QHash<QByteArray, int> rowOfBytes;
    // Room numbers are keyed as UTF-8 bytes so each raw row value can be looked up without
    // building a QString.
    for (auto it = rowOf.cbegin(); it != rowOf.cend(); ++it)
        rowOfBytes.insert(it.key().toUtf8(), *it);
    const QString kinds[] = {NightKind::Booking, NightKind::Reservation, NightKind::Stay, NightKind::Repair};
    QByteArray kindBytes[4];
    for (int k = 0; k < 4; ++k)
        kindBytes[k] = kinds[k].toUtf8();
    // The room filter is reused with its " Where " turned into " and ", since this statement
    // already has its own Where.
    conn.readRows(QStringLiteral("Select n.F110_01, n.F110_02, n.F110_03, n.F110_04, "
                                 "coalesce(b.F109_04, r.F106_04, s.F104_09, '') from FJRQK n "
                                 "join FJK on FJK.F103_01=n.F110_01 "
                                 "left join YDDK b on n.F110_03=:kbook and b.F109_01=n.F110_04 "
                                 "left join KRYDK r on n.F110_03=:kres and r.F106_01=n.F110_04 "
                                 "left join RZK s on n.F110_03=:kstay and s.F104_01=n.F110_04 "
                                 "Where n.F110_02>=:nfrom and n.F110_02<:nto%1")
                      .arg(QString(where).replace(QStringLiteral(" Where "), QStringLiteral(" and "))),
                  params, [&](const char *const *v, int) {
                      // Rows with no room or night are skipped, as are rooms outside the filtered
                      // rows.
                      if (!v[0] || !v[1]) return;
                      const auto row =
                          rowOfBytes.constFind(QByteArray::fromRawData(v[0], qstrlen(v[0])).trimmed());
                      if (row == rowOfBytes.constEnd()) return;
                      // Nights outside the window are dropped: days 7 accepts d from 0 to 6.
                      const int d = int(from.daysTo(DayFromText(v[1])));
                      if (d < 0 || d >= chart.days) return;
                      HeldNight &cell = chart.cells[*row * chart.days + d];
                      const QByteArray kind =
                          QByteArray::fromRawData(v[2], v[2] ? qstrlen(v[2]) : 0).trimmed();
                      cell.kind = QString::fromUtf8(kind);
                      // An unknown kind keeps its own text.
                      for (int k = 0; k < 4; ++k)
                          if (kind == kindBytes[k]) cell.kind = kinds[k]; // the word shared, not copied
                      cell.holder = QString::fromUtf8(v[3]).trimmed();
                      cell.guest = QString::fromUtf8(v[4]).trimmed();
                  });
    // Tonight's column is reached only when today lies in the window: from three days ago with 14
    // days gives column 3.
    if (const int tonight = int(from.daysTo(Today())); tonight >= 0 && tonight < chart.days)
        for (int row = 0; row < chart.rooms.size(); ++row) {
            HeldNight &cell = chart.cells[row * chart.days + tonight];
            // A night the calendar already holds wins; only an empty cell takes the room's open
            // stay or reservation.
            if (cell.kind.isEmpty() && !occupant[row].kind.isEmpty()) {
                cell.kind = occupant[row].kind;
                cell.holder = occupant[row].holder;
                cell.guest = occupant[row].guest;
            }
        }
    return chart;
}

QStringList ChartFloors(platform::Connection &conn) {
    return firstColumn(conn, QStringLiteral("Select F101_02 from LCK order by F101_01"));
}

QStringList ChartCategories(platform::Connection &conn) {
    return firstColumn(conn, QStringLiteral("Select F102_02 from LBK order by F102_01"));
}

} // namespace lumvard

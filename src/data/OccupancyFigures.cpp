#include "data/OccupancyFigures.h"

#include "data/RoomNights.h"
#include "data/RoomRevenue.h"
#include "platform/Command.h"

#include <QSet>
#include <QSqlQuery>
#include <algorithm>
#include <cmath>
#include <optional>

namespace lumvard {

namespace {

// cents ÷ count as money, rounded to the cent half away from zero.
double centsOver(qint64 cents, int count) {
    if (count <= 0) return 0;
    const qint64 a = (2 * std::llabs(cents) + count) / (2 * qint64(count));
    return double(cents < 0 ? -a : a) / 100.0;
}

// Days are read as whole numbers, days since 1970-01-01, on both engines: no date text is parsed
// per row.
const qint64 kJulianOfEpoch = 2440588;

qint64 epochDay(const QDate &d) {
    return d.toJulianDay() - kJulianOfEpoch;
}

QString epochDayOf(platform::Engine engine, const QString &column) {
    return engine == platform::Engine::PostgreSQL
               ? QStringLiteral("(cast(%1 as date) - date '1970-01-01')").arg(column)
               : QStringLiteral("cast(julianday(date(%1)) - 2440587.5 as integer)").arg(column);
}

} // namespace

qint64 ShareOfCents(qint64 cents, int parts, int index) {
    if (parts <= 0) return 0;
    const qint64 a = std::llabs(cents);
    auto upTo = [&](qint64 k) { return (2 * a * k + parts) / (2 * qint64(parts)); };
    const qint64 share = upTo(index + 1) - upTo(index);
    return cents < 0 ? -share : share;
}

double DayFigures::occupancy() const {
    return available > 0 ? double(sold) / available : 0;
}

double DayFigures::adr() const {
    return centsOver(revenueCents, sold);
}

double DayFigures::revpar() const {
    return centsOver(revenueCents, available);
}

OccupancyFigures ReadOccupancyFigures(platform::Connection &conn, const QDate &from, const QDate &to) {
    OccupancyFigures out;
    if (!from.isValid() || !to.isValid() || from > to) return out;
    const platform::Engine engine = conn.engine();
    int rooms = 0;
    {
        QSqlQuery q = conn.run(QStringLiteral("Select count(*) from FJK"));
        if (q.next()) rooms = q.value(0).toInt();
        q.finish();
    }
    const qint64 fromDay = epochDay(from), toDay = epochDay(to);
    out.days.reserve(int(toDay - fromDay + 1));
    for (QDate d = from; d <= to; d = d.addDays(1)) {
        DayFigures f;
        f.day = d;
        f.available = rooms;
        out.days.append(f);
    }
    auto dayAt = [&](qint64 day) -> DayFigures * {
        if (day < fromDay || day > toDay) return nullptr;
        return &out.days[int(day - fromDay)];
    };
    // The nights held by a stay or closed, by day, with the revenue their settlements posted onto
    // them; and the first day holding a stay's night no settlement posted yet (an open stay, or one
    // settled unposted).
    std::optional<qint64> firstUnposted;
    {
        QSqlQuery q = conn.run(
            QStringLiteral("Select %1, F110_03, count(*), sum(F110_05), sum(case when F110_06='' then 1 "
                           "else 0 end) from FJRQK Where F110_02>=:nfrom and F110_02<=:nto and F110_03 in "
                           "(:stay, :repair) group by F110_02, F110_03")
                .arg(epochDayOf(engine, QStringLiteral("F110_02"))),
            {{QStringLiteral("nfrom"), NightText(from)},
             {QStringLiteral("nto"), NightText(to)},
             {QStringLiteral("stay"), NightKind::Stay},
             {QStringLiteral("repair"), NightKind::Repair}});
        while (q.next()) {
            const qint64 day = q.value(0).toLongLong();
            DayFigures *f = dayAt(day);
            if (!f) continue;
            const int n = q.value(2).toInt();
            if (q.value(1).toString().trimmed() == NightKind::Repair) {
                f->closed += n;
                continue;
            }
            f->sold += n;
            f->revenueCents += std::llround(q.value(3).toDouble() * 100.0);
            if (q.value(4).toInt() > 0 && (!firstUnposted || day < *firstUnposted)) firstUnposted = day;
        }
        q.finish();
    }
    // An unposted stay with a night in the range may be settled after it: the settlements are read up
    // to the day after the last night of such a stay.
    QDate lastSettlement = to;
    if (firstUnposted) {
        QSqlQuery q = conn.run(
            QStringLiteral(
                "Select max(F110_02) from FJRQK Where F110_03=:stay and F110_04 in (Select F110_04 "
                "from FJRQK Where F110_03=:stay_in and F110_06='' and F110_02>=:nfrom and "
                "F110_02<=:nto)"),
            {{QStringLiteral("stay"), NightKind::Stay},
             {QStringLiteral("stay_in"), NightKind::Stay},
             {QStringLiteral("nfrom"), NightText(QDate::fromJulianDay(*firstUnposted + kJulianOfEpoch))},
             {QStringLiteral("nto"), NightText(to)}});
        if (q.next()) {
            const QDate last = DayFromStorage(q.value(0));
            if (last.isValid() && last >= to) lastSettlement = last.addDays(1);
        }
        q.finish();
    }
    // The settlements no night names: normally only those of stays of one day; the rest (written
    // unposted) pay their stays' nights here as they would have been posted.
    QSet<QString> paid;
    for (const UnpostedSettlement &s : UnpostedSettlements(conn, from, lastSettlement)) {
        std::optional<PaidStay> stay;
        if (!s.stayHolder.isEmpty() && s.stayPostedBy.isEmpty() && !paid.contains(s.stayHolder))
            stay = StayEndingBefore(conn, s.room, s.day);
        if (!stay) {
            if (DayFigures *f = dayAt(epochDay(s.day))) {
                f->sold += 1;
                f->revenueCents += s.cents;
            }
            continue;
        }
        paid.insert(stay->holder);
        const int n = int(stay->nights.size());
        for (int i = 0; i < n; ++i)
            if (DayFigures *f = dayAt(epochDay(stay->nights[i])))
                f->revenueCents += ShareOfCents(s.cents, n, i);
    }
    for (const DayFigures &f : out.days) {
        out.total.available += f.available;
        out.total.closed += f.closed;
        out.total.sold += f.sold;
        out.total.revenueCents += f.revenueCents;
    }
    return out;
}

BoundStatement OccupancyRowsStatement(platform::Connection &conn, const OccupancyFigures &figures) {
    // A temporary table of this connection: its declared column types make the list's numbers numbers
    // on both engines (in the grid, the print and the spreadsheet), whatever the range's length.
    platform::Transaction t(conn);
    conn.run(
        QStringLiteral("Create temporary table if not exists KPIROWS (XH int, RQ varchar(10), YF varchar(7), "
                       "KSF int, WX int, YS int, CZL float, SR float, PJFJ float, MFSY float)"));
    conn.run(QStringLiteral("Delete from KPIROWS"));
    QSqlQuery ins =
        conn.prepare(QStringLiteral("Insert into KPIROWS (XH, RQ, YF, KSF, WX, YS, CZL, SR, PJFJ, MFSY) "
                                    "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    int index = 0;
    auto add = [&](const DayFigures &f, const QString &day, const QString &month) {
        const qint64 percentCents =
            f.available > 0 ? (qint64(f.sold) * 20000 + f.available) / (2 * qint64(f.available)) : 0;
        for (const QVariant &v :
             {QVariant(index++), QVariant(day), QVariant(month), QVariant(f.available), QVariant(f.closed),
              QVariant(f.sold), QVariant(double(percentCents) / 100.0), QVariant(f.revenue()),
              QVariant(f.adr()), QVariant(f.revpar())})
            ins.addBindValue(v);
        conn.execPrepared(ins);
    };
    for (const DayFigures &f : figures.days)
        add(f, NightText(f.day), f.day.toString(QStringLiteral("yyyy-MM")));
    add(figures.total, QStringLiteral("合计"), QStringLiteral("合计"));
    ins.finish();
    t.commit();
    return {QStringLiteral("Select * from KPIROWS order by XH"), {}};
}

} // namespace lumvard

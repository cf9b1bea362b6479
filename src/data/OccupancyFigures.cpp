#include "data/OccupancyFigures.h"

#include "data/RoomNights.h"
#include "platform/Command.h"

#include <QHash>
#include <QSqlQuery>
#include <algorithm>
#include <cmath>
#include <vector>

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

struct StayNights {
    qint64 first = 0, last = 0; // its first and last nights
    int count = 0;              // how many
    QString holder;
    bool paid = false;
};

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
    {
        QSqlQuery q = conn.run(
            QStringLiteral("Select %1, F110_03, count(*) from FJRQK Where F110_02>=:nfrom "
                           "and F110_02<=:nto and F110_03 in (:stay, :repair) group by F110_02, F110_03")
                .arg(epochDayOf(engine, QStringLiteral("F110_02"))),
            {{QStringLiteral("nfrom"), NightText(from)},
             {QStringLiteral("nto"), NightText(to)},
             {QStringLiteral("stay"), NightKind::Stay},
             {QStringLiteral("repair"), NightKind::Repair}});
        while (q.next()) {
            DayFigures *f = dayAt(q.value(0).toLongLong());
            if (!f) continue;
            const int n = q.value(2).toInt();
            if (q.value(1).toString().trimmed() == NightKind::Repair)
                f->closed += n;
            else
                f->sold += n;
        }
        q.finish();
    }
    // The stays with a night in the range or the night before it (a stay that ends there is paid by a
    // settlement on the first day, which is then no stay of one day): their first and last nights, how
    // many, and the room of the last one; one row per stay. A settled stay's last night is the night
    // before its settlement day, in the room it settled: that pair finds it.
    std::vector<StayNights> stays;
    QHash<std::pair<QString, qint64>, int> byLastNight;
    qint64 lastSettlement = toDay;
    {
        // PostgreSQL takes the room of the last night in the same pass over the nights; SQLite reads it
        // from the index by the stay and its last night.
        const QString statement =
            engine == platform::Engine::PostgreSQL
                ? QStringLiteral(
                      "Select F110_04, %1, %2, count(*), (array_agg(F110_01 order by F110_02 desc))[1] "
                      "from FJRQK Where F110_03=:stay and F110_04 in (Select F110_04 from FJRQK Where "
                      "F110_03=:stay_in and F110_02>=:nfrom and F110_02<=:nto) group by F110_04")
                      .arg(epochDayOf(engine, QStringLiteral("min(F110_02)")),
                           epochDayOf(engine, QStringLiteral("max(F110_02)")))
                : QStringLiteral(
                      "Select h.F110_04, %1, %2, h.n, r.F110_01 from (Select F110_04, "
                      "min(F110_02) as nfirst, max(F110_02) as nlast, count(*) as n from FJRQK "
                      "Where F110_03=:stay and F110_04 in (Select F110_04 from FJRQK Where F110_03=:stay_in "
                      "and F110_02>=:nfrom and F110_02<=:nto) group by F110_04) h join FJRQK r on "
                      "r.F110_04=h.F110_04 and r.F110_03=:stay_last and r.F110_02=h.nlast")
                      .arg(epochDayOf(engine, QStringLiteral("h.nfirst")),
                           epochDayOf(engine, QStringLiteral("h.nlast")));
        QSqlQuery q = conn.run(statement, {{QStringLiteral("stay"), NightKind::Stay},
                                           {QStringLiteral("stay_in"), NightKind::Stay},
                                           {QStringLiteral("stay_last"), NightKind::Stay},
                                           {QStringLiteral("nfrom"), NightText(from.addDays(-1))},
                                           {QStringLiteral("nto"), NightText(to)}});
        while (q.next()) {
            StayNights s;
            s.holder = q.value(0).toString().trimmed();
            s.first = q.value(1).toLongLong();
            s.last = q.value(2).toLongLong();
            s.count = q.value(3).toInt();
            byLastNight.insert({q.value(4).toString().trimmed(), s.last}, int(stays.size()));
            lastSettlement = std::max(lastSettlement, s.last + 1);
            stays.push_back(std::move(s));
        }
        q.finish();
    }
    // A stay's nights run from its first to its last, and its share is laid over those in the range.
    // One with a gap (a corrected journal) has its nights read once the settlements have been read: a
    // statement run while another's rows are being read makes PostgreSQL's driver drop the rest of them.
    std::vector<std::pair<int, qint64>> withGaps; // stay, cents
    auto shareOut = [&](int index, qint64 cents) {
        const StayNights &s = stays[size_t(index)];
        if (s.count != s.last - s.first + 1) {
            withGaps.emplace_back(index, cents);
            return;
        }
        for (qint64 d = std::max(s.first, fromDay); d <= std::min(s.last, toDay); ++d)
            dayAt(d)->revenueCents += ShareOfCents(cents, s.count, int(d - s.first));
    };
    {
        QSqlQuery q =
            conn.run(QStringLiteral("Select F105_02, F105_07, %1 from KRXFK Where F105_04=:item "
                                    "and F105_10>=:sfrom and F105_10<=:sto "
                                    "order by F105_02, F105_09, F105_01")
                         .arg(epochDayOf(engine, QStringLiteral("F105_10"))),
                     {{QStringLiteral("item"), QStringLiteral("住宿费")},
                      {QStringLiteral("sfrom"), QDateTime(from, QTime(0, 0))},
                      {QStringLiteral("sto"),
                       QDateTime(QDate::fromJulianDay(lastSettlement + kJulianOfEpoch), QTime(0, 0))}});
        while (q.next()) {
            const qint64 cents = std::llround(q.value(1).toDouble() * 100.0);
            const qint64 day = q.value(2).toLongLong();
            // The first settlement of the room that day pays for the stay whose nights end the night
            // before; any later one (and one without such a stay) closed a stay of that one day.
            const int index = byLastNight.value({q.value(0).toString().trimmed(), day - 1}, -1);
            if (index >= 0 && !stays[size_t(index)].paid) {
                stays[size_t(index)].paid = true;
                shareOut(index, cents);
            } else if (DayFigures *f = dayAt(day)) {
                f->sold += 1;
                f->revenueCents += cents;
            }
        }
        q.finish();
    }
    for (const auto &[index, cents] : withGaps) {
        const StayNights &s = stays[size_t(index)];
        QSqlQuery q =
            conn.run(QStringLiteral("Select %1 from FJRQK Where F110_04=:holder and F110_03=:stay "
                                    "order by F110_02")
                         .arg(epochDayOf(engine, QStringLiteral("F110_02"))),
                     {{QStringLiteral("holder"), s.holder}, {QStringLiteral("stay"), NightKind::Stay}});
        for (int i = 0; q.next(); ++i)
            if (DayFigures *f = dayAt(q.value(0).toLongLong()))
                f->revenueCents += ShareOfCents(cents, s.count, i);
        q.finish();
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

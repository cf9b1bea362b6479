#include "data/calendar/OccupancyFigures.h"

#include "data/calendar/RoomNights.h"
#include "data/calendar/RoomRevenue.h"
#include "data/ledger/Ledger.h"
#include "data/ledger/RoomCharges.h"
#include "data/rooms/RoomHistory.h"
#include "foundation/Errors.h"
#include "platform/Command.h"

#include <QHash>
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

// Days are counted as whole numbers, days since 1970-01-01; the aggregates' rows are few (one per day),
// so their dates are read as stored.
const qint64 kJulianOfEpoch = 2440588;

qint64 epochDay(const QDate &d) {
    return d.toJulianDay() - kJulianOfEpoch;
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
    if (!RoomRevenueColumns(conn))
        throw Error(
            QStringLiteral("数据库的房态日历还缺少房费入帐列,请让各工作站退出后重新启动本程序再查询!"));
    const QList<int> rooms = RoomsAvailableByDay(conn, from, to);
    const qint64 fromDay = epochDay(from), toDay = epochDay(to);
    out.days.reserve(int(toDay - fromDay + 1));
    for (QDate d = from; d <= to; d = d.addDays(1)) {
        DayFigures f;
        f.day = d;
        f.available = rooms.value(int(out.days.size()));
        out.days.append(f);
    }
    auto dayAt = [&](qint64 day) -> DayFigures * {
        if (day < fromDay || day > toDay) return nullptr;
        return &out.days[int(day - fromDay)];
    };
    // The nights held by a stay or closed, by day, with the revenue their settlements posted onto
    // them, and how many of them carry a settlement's number: a posted settlement marks the night
    // before its day, so the night before the range counts those of its first day.
    QHash<qint64, int> marked; // by night
    {
        // One group per night (closures counted within it): fewer groups to sort than by night and kind.
        const bool pg = conn.engine() == platform::Engine::PostgreSQL;
        QSqlQuery q =
            conn.run(QStringLiteral("Select F110_02, count(*), %1, sum(F110_05), %2, sum(F110_08) from FJRQK "
                                    "Where F110_02>=:nfrom and "
                                    "F110_02<=:nto and F110_03 in (:stay, :repair) group by F110_02")
                         .arg(pg ? QStringLiteral("count(*) filter (where F110_03=:closed)")
                                 : QStringLiteral("sum(F110_03=:closed)"),
                              pg ? QStringLiteral("count(*) filter (where F110_06<>'')")
                                 : QStringLiteral("sum(F110_06<>'')")),
                     {{QStringLiteral("nfrom"), NightText(from.addDays(-1))},
                      {QStringLiteral("nto"), NightText(to)},
                      {QStringLiteral("stay"), NightKind::Stay},
                      {QStringLiteral("repair"), NightKind::Repair},
                      {QStringLiteral("closed"), NightKind::Repair}});
        while (q.next()) {
            const qint64 day = epochDay(DayFromStorage(q.value(0)));
            marked[day] += q.value(4).toInt();
            // What a settlement charged beyond the nights the night audit charged is its day's revenue:
            // the day after the night it stands on.
            if (DayFigures *next = dayAt(day + 1)) next->revenueCents += ToCents(q.value(5).toDouble());
            DayFigures *f = dayAt(day);
            if (!f) continue;
            const int closed = q.value(2).toInt();
            f->closed += closed;
            f->sold += q.value(1).toInt() - closed;
            f->revenueCents += ToCents(q.value(3).toDouble());
        }
        q.finish();
    }
    // The days whose settlements are not all posted: more "住宿费" settlements than marked nights before.
    QList<QDate> toShare;
    {
        QHash<qint64, int> settled;
        QSqlQuery q = conn.run(QStringLiteral("Select F105_10, count(*) from KRXFK Where F105_04=:item and "
                                              "F105_10>=:sfrom and F105_10<:sto group by F105_10"),
                               {{QStringLiteral("item"), kRoomRevenueItem},
                                {QStringLiteral("sfrom"), QDateTime(from, QTime(0, 0))},
                                {QStringLiteral("sto"), QDateTime(to.addDays(2), QTime(0, 0))}});
        while (q.next())
            settled[epochDay(DayFromStorage(q.value(0)))] += q.value(1).toInt();
        q.finish();
        for (auto it = settled.cbegin(); it != settled.cend(); ++it)
            if (it.value() != marked.value(it.key() - 1))
                toShare.append(QDate::fromJulianDay(it.key() + kJulianOfEpoch));
    }
    // A stay over the range's end settled unposted after the day after it: its settlement's day. The
    // stays holding the last night are found by room, and their nights read by the stay.
    {
        QSqlQuery q = conn.run(
            QStringLiteral("Select F110_04, F110_02, F110_06 from FJRQK Where F110_03=:stay and F110_04 in "
                           "(Select F110_04 from FJRQK Where F110_01 in (Select F103_01 from FJK) and "
                           "F110_02=:nto and F110_03=:stay_last) order by F110_04, F110_02"),
            {{QStringLiteral("stay"), NightKind::Stay},
             {QStringLiteral("stay_last"), NightKind::Stay},
             {QStringLiteral("nto"), NightText(to)}});
        QString holder, lastMark;
        QDate last;
        auto close = [&] {
            if (!holder.isEmpty() && lastMark.isEmpty() && last > to) toShare.append(last.addDays(1));
        };
        while (q.next()) {
            const QString h = q.value(0).toString().trimmed();
            if (h != holder) {
                close();
                holder = h;
            }
            last = DayFromStorage(q.value(1));
            lastMark = q.value(2).toString().trimmed();
        }
        close();
        q.finish();
    }
    // The settlements of those days that no night names: normally only those of stays of one day; the
    // rest (written unposted) pay their stays' nights here as they would have been posted.
    QSet<QString> paid;
    if (!toShare.isEmpty())
        for (const UnpostedSettlement &s : UnpostedSettlements(conn, toShare)) {
            std::optional<PaidStay> stay;
            if (!s.stayHolder.isEmpty() && s.stayPostedBy.isEmpty() && !paid.contains(s.stayHolder))
                stay = StayEndingBefore(conn, s.room, s.day);
            if (!stay) {
                // A day use: room revenue of its day, no night sold.
                if (DayFigures *f = dayAt(epochDay(s.day))) {
                    f->dayUses += 1;
                    f->revenueCents += s.cents;
                }
                continue;
            }
            paid.insert(stay->holder);
            const StayShares shares =
                SharesOfSettlement(stay->nights, ChargedNights(conn, stay->holder), s.cents);
            for (const auto &[night, cents] : shares.shares)
                if (DayFigures *f = dayAt(epochDay(night))) f->revenueCents += cents;
            if (DayFigures *f = dayAt(epochDay(s.day))) f->revenueCents += shares.rest;
        }
    for (const DayFigures &f : out.days) {
        out.total.available += f.available;
        out.total.closed += f.closed;
        out.total.sold += f.sold;
        out.total.dayUses += f.dayUses;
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
                       "KSF int, WX int, YS int, RYF int, CZL float, SR float, PJFJ float, MFSY float)"));
    conn.run(QStringLiteral("Delete from KPIROWS"));
    QSqlQuery ins =
        conn.prepare(QStringLiteral("Insert into KPIROWS (XH, RQ, YF, KSF, WX, YS, RYF, CZL, SR, PJFJ, "
                                    "MFSY) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    int index = 0;
    auto add = [&](const DayFigures &f, const QString &day, const QString &month) {
        const qint64 percentCents =
            f.available > 0 ? (qint64(f.sold) * 20000 + f.available) / (2 * qint64(f.available)) : 0;
        for (const QVariant &v :
             {QVariant(index++), QVariant(day), QVariant(month), QVariant(f.available), QVariant(f.closed),
              QVariant(f.sold), QVariant(f.dayUses), QVariant(double(percentCents) / 100.0),
              QVariant(f.revenue()), QVariant(f.adr()), QVariant(f.revpar())})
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

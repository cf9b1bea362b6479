/*
 * Works out one business day's figures, both for the close to record and for the open day's
 * report. Occupancy comes from the occupancy figures for that single night. Revenue comes from
 * XFRZK charges dated on the day, and kept deposits and payments from SKLSK rows dated on it.
 * Deposits held come from ledger rows whose document is still open. Arrivals and departures are
 * counted by time within [from, until). Amounts are summed on the server as whole cents, each row
 * rounded before summing. DayCorrections merges the ledger's reversals and corrections with
 * journal changes into one time order. The amount-line functions carry lists through a text
 * column.
 */
#include "data/audit/DayTotals.h"

#include "data/audit/BusinessDay.h"
#include "data/calendar/OccupancyFigures.h"
#include "data/calendar/RoomNights.h"
#include "data/journals/ChangeLog.h"
#include "data/ledger/AdvanceDeposits.h"
#include "data/ledger/ExtraCharges.h"
#include "data/ledger/Ledger.h"
#include "data/ledger/RoomCharges.h"

#include <QSqlQuery>
#include <cmath>

namespace lumvard {

namespace {

// The queries already sum cents, so llround only yields an integer. A null sum, which is what a
// sum over no rows returns, counts as 0.
qint64 centsOf(const QVariant &v) {
    return v.isNull() ? 0 : qint64(std::llround(v.toDouble()));
}

// Expects a single aggregate row; no row gives 0. The query is finished before returning, so the
// next statement starts fresh.
qint64 sumOf(platform::Connection &conn, const QString &sql, const QVariantMap &params) {
    QSqlQuery q = conn.run(sql, params);
    const qint64 cents = q.next() ? centsOf(q.value(0)) : 0;
    q.finish();
    return cents;
}

int countOf(platform::Connection &conn, const QString &sql, const QVariantMap &params) {
    QSqlQuery q = conn.run(sql, params);
    const int n = q.next() ? q.value(0).toInt() : 0;
    q.finish();
    return n;
}

// A schema read that fails counts as a missing column, so the figures that depend on it stay zero
// instead of failing the whole computation.
bool hasColumn(platform::Connection &conn, const QString &table, const QString &column) {
    try {
        return conn.tableSchema(table).indexOf(column) >= 0;
    } catch (const platform::DbError &) {
        return false;
    }
}

} // namespace

DayTotals ComputeDayTotals(platform::Connection &conn, const QDate &day, const QDateTime &from,
                           const QDateTime &until) {
    DayTotals t;
    const QString d = NightText(day);
    // Rooms, nights sold and day uses as the occupancy figures count them.
    {
        // The range is the single night [day, day], so only the first entry matters; an empty
        // result leaves the four counts at zero.
        const OccupancyFigures f = ReadOccupancyFigures(conn, day, day);
        if (!f.days.isEmpty()) {
            t.available = f.days.first().available;
            t.closedNights = f.days.first().closed;
            t.sold = f.days.first().sold;
            t.dayUses = f.days.first().dayUses;
        }
    }
    // Revenue: the charges dated on the day, room charges first, and the deposits kept that day.
    if (RoomChargeColumns(conn)) {
        t.roomRevenueCents = sumOf(
            conn,
            QStringLiteral("Select sum(round(F112_07*100)) from XFRZK Where F112_12=:d and F112_14=:room"),
            {{QStringLiteral("d"), d}, {QStringLiteral("room"), ChargeKind::Room}});
        // The room line is appended first even when zero, so "住宿费" always leads the list when
        // charges exist.
        t.revenueByItem.append({kRoomChargeItem, t.roomRevenueCents});
        QSqlQuery q =
            conn.run(QStringLiteral("Select F112_04, sum(round(F112_07*100)) from XFRZK Where F112_12=:d "
                                    "and F112_14=:extra group by F112_04 order by F112_04"),
                     {{QStringLiteral("d"), d}, {QStringLiteral("extra"), ChargeKind::Extra}});
        // One line per extra item, ordered by item name, each also added to the other revenue.
        while (q.next()) {
            const qint64 cents = centsOf(q.value(1));
            t.revenueByItem.append({q.value(0).toString().trimmed(), cents});
            t.otherRevenueCents += cents;
        }
        q.finish();
    }
    // Kept deposits and payments need the ledger's business-day column; without it they stay zero.
    const bool dated = hasColumn(conn, QStringLiteral("SKLSK"), kLedgerBusinessDayColumn);
    if (dated) {
        const qint64 kept =
            sumOf(conn,
                  QStringLiteral("Select sum(round(F111_06*100)) from SKLSK Where F111_14=:d and "
                                 "F111_04=:forfeit and F111_09=:income"),
                  {{QStringLiteral("d"), d},
                   {QStringLiteral("forfeit"), PaymentKind::Forfeit},
                   {QStringLiteral("income"), LedgerDocument::Income}});
        // The forfeit line appears only when non-zero.
        if (kept != 0) t.revenueByItem.append({kForfeitItem, kept});
        t.otherRevenueCents += kept;
        // Payments by method: the carried and kept pairs move no money and are left out.
        QHash<QString, qint64> byMethod;
        QSqlQuery q =
            conn.run(QStringLiteral("Select F111_05, sum(round(F111_06*100)) from SKLSK Where F111_14=:d "
                                    "and F111_04<>:carried and F111_04<>:forfeit group by F111_05"),
                     {{QStringLiteral("d"), d},
                      {QStringLiteral("carried"), PaymentKind::CarriedOver},
                      {QStringLiteral("forfeit"), PaymentKind::Forfeit}});
        // Names are trimmed, so two stored names that differ only by spaces merge into one method.
        while (q.next())
            byMethod[q.value(0).toString().trimmed()] += centsOf(q.value(1));
        q.finish();
        // Methods listed by PaymentMethods() come first in that order, and take removes them from
        // the map. Any left over follow in name order. For example, with configured 现金 and 微信 and
        // rows for 支票, 微信 and 现金, the order is 现金, 微信, 支票.
        for (const QString &m : PaymentMethods())
            if (byMethod.contains(m)) t.paymentsByMethod.append({m, byMethod.take(m)});
        QStringList rest = byMethod.keys();
        rest.sort();
        for (const QString &m : rest)
            t.paymentsByMethod.append({m, byMethod.value(m)});
        // The total is the sum of the listed lines, so it always matches the list shown.
        for (const AmountLine &l : t.paymentsByMethod)
            t.paymentsCents += l.cents;
    }
    // What the open reservations, bookings and stays hold, read through the open documents.
    t.depositsHeldCents = sumOf(
        conn,
        QStringLiteral("Select sum(round(s.F111_06*100)) from SKLSK s Where s.F111_09=:stay and s.F111_10 in "
                       "(Select r.F104_01 from RZK r Where r.F104_16='否')"),
        {{QStringLiteral("stay"), LedgerDocument::Stay}});
    // Reservation deposits are added only when KRYDK has F106_13, counting reservations whose
    // F106_13 is '否'.
    if (hasColumn(conn, QStringLiteral("KRYDK"), QStringLiteral("F106_13")))
        t.depositsHeldCents +=
            sumOf(conn,
                  QStringLiteral(
                      "Select sum(round(s.F111_06*100)) from SKLSK s Where s.F111_09=:res and s.F111_10 in "
                      "(Select r.F106_01 from KRYDK r Where r.F106_13='否')"),
                  {{QStringLiteral("res"), LedgerDocument::Reservation}});
    // Booking deposits, of both booking document kinds, are added only when YDDK has F109_11,
    // counting bookings whose F109_11 is '预订'.
    if (hasColumn(conn, QStringLiteral("YDDK"), QStringLiteral("F109_11")))
        t.depositsHeldCents += sumOf(
            conn,
            QStringLiteral("Select sum(round(s.F111_06*100)) from SKLSK s Where s.F111_09 in (:bk, :old) and "
                           "s.F111_10 in (Select b.F109_01 from YDDK b Where b.F109_11='预订')"),
            {{QStringLiteral("bk"), LedgerDocument::Booking},
             {QStringLiteral("old"), LedgerDocument::OldBooking}});
    // The window is half-open: a check-in exactly at `until` falls to the next day, and one
    // exactly at `from` belongs to this day.
    t.arrivals = countOf(conn, QStringLiteral("Select count(*) from RZK Where F104_15>=:f and F104_15<:u"),
                         {{QStringLiteral("f"), from}, {QStringLiteral("u"), until}});
    // Only settlement rows of the room-charge item are counted, so a settlement's other item rows
    // do not add departures.
    t.departures = countOf(
        conn, QStringLiteral("Select count(*) from KRXFK Where F105_09>=:f and F105_09<:u and F105_04=:item"),
        {{QStringLiteral("f"), from},
         {QStringLiteral("u"), until},
         {QStringLiteral("item"), kRoomChargeItem}});
    return t;
}

QList<CorrectionLine> DayCorrections(platform::Connection &conn, const QDate &day, const QDateTime &from,
                                     const QDateTime &until) {
    QList<CorrectionLine> out;
    // Ledger corrections are picked by business day, and only when SKLSK has that column; journal
    // changes are picked by time.
    if (hasColumn(conn, QStringLiteral("SKLSK"), kLedgerBusinessDayColumn)) {
        QSqlQuery q =
            conn.run(QStringLiteral("Select F111_02, F111_04, F111_01, F111_13, F111_06, F111_03 from SKLSK "
                                    "Where F111_14=:d and F111_04 in (:rev, :cor) order by F111_01"),
                     {{QStringLiteral("d"), NightText(day)},
                      {QStringLiteral("rev"), PaymentKind::Reversal},
                      {QStringLiteral("cor"), PaymentKind::Correction}});
        while (q.next())
            out.append({platform::Connection::dateTimeFromStorage(q.value(0)),
                        QStringLiteral("%1 %2").arg(q.value(1).toString().trimmed(),
                                                    q.value(2).toString().trimmed()),
                        LedgerShownText(q.value(3).toString().trimmed()), ToCents(q.value(4).toDouble()),
                        q.value(5).toString().trimmed()});
        q.finish();
    }
    // Journal changes come from the change log only when it has its time column; changes of the
    // move kind are left out.
    if (hasColumn(conn, kChangeLogTable, QStringLiteral("F108_02"))) {
        QSqlQuery q =
            conn.run(QStringLiteral("Select F108_02, F108_06, F108_04, F108_05, F108_07, F108_08, F108_09, "
                                    "F108_03 from JLXGK Where F108_02>=:f and F108_02<:u and F108_06<>:move "
                                    "order by F108_02, F108_01"),
                     {{QStringLiteral("f"), from},
                      {QStringLiteral("u"), until},
                      {QStringLiteral("move"), kMoveLogKind}});
        while (q.next()) {
            const QString column = q.value(4).toString().trimmed();
            // `what` is kind, table and row number, plus the column when there is one. A change
            // without a column gets an empty detail; otherwise the detail reads "old改为new", for
            // example "300改为250".
            out.append({platform::Connection::dateTimeFromStorage(q.value(0)),
                        QStringLiteral("%1 %2 %3%4")
                            .arg(q.value(1).toString().trimmed(), q.value(2).toString().trimmed(),
                                 q.value(3).toString().trimmed(),
                                 column.isEmpty() ? QString() : QLatin1Char(' ') + column),
                        column.isEmpty()
                            ? QString()
                            : QStringLiteral("%1改为%2")
                                  .arg(q.value(5).toString().trimmed(), q.value(6).toString().trimmed()),
                        0, q.value(7).toString().trimmed()});
        }
        q.finish();
    }
    // The sort is stable, so at equal times ledger rows stay ahead of journal changes and each
    // group keeps its own order.
    std::stable_sort(out.begin(), out.end(),
                     [](const CorrectionLine &a, const CorrectionLine &b) { return a.at < b.at; });
    return out;
}

// Cents are written as integers: {住宿费, 30000} becomes "住宿费\t30000", one line each.
QString AmountLinesText(const QList<AmountLine> &lines) {
    QStringList out;
    for (const AmountLine &l : lines)
        out << QStringLiteral("%1\t%2").arg(l.name).arg(l.cents);
    return out.join(QLatin1Char('\n'));
}

QList<AmountLine> ParseAmountLines(const QString &text) {
    QList<AmountLine> out;
    for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // Splitting at the last tab keeps a name that itself contains a tab. A line without a tab
        // is skipped, and a non-numeric amount reads as 0.
        const qsizetype tab = line.lastIndexOf(QLatin1Char('\t'));
        if (tab < 0) continue;
        out.append({line.left(tab), line.mid(tab + 1).toLongLong()});
    }
    return out;
}

} // namespace lumvard

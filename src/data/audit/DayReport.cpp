/*
 * Builds a business day's report from the day's YYRK row. For the open day it works the figures
 * out now through ComputeDayTotals, from the day's opening up to Now(). For a closed day it reads
 * the figures its close stored in YYRK. Corrections come from DayCorrections in both cases,
 * bounded by the opening and either now or the close. Occupancy, ADR and RevPAR are derived on
 * read from the counts and cents.
 */
#include "data/audit/DayReport.h"

#include "data/audit/BusinessDay.h"
#include "data/audit/DayTotals.h"
#include "data/calendar/RoomNights.h"
#include "foundation/Clock.h"

#include <QSqlQuery>
#include <cmath>

namespace lumvard {

namespace {

// cents ÷ count as money, rounded to the cent half away from zero (as the occupancy figures do).
double centsOver(qint64 cents, int count) {
    if (count <= 0) return 0;
    // Rounds half away from zero in integers, as (2|c|+n)/(2n). For example, 1001 cents over 2
    // gives (2002+2)/4 = 501, which is 5.01; -1001 gives -5.01. A count of zero or less gives 0.
    const qint64 a = (2 * std::llabs(cents) + count) / (2 * qint64(count));
    return double(cents < 0 ? -a : a) / 100.0;
}

// YYRK stores money as a decimal amount: 123.45 becomes 12345 cents, rounded to the nearest cent.
qint64 cents(const QVariant &v) {
    return std::llround(v.toDouble() * 100.0);
}

} // namespace

double DayReport::occupancy() const {
    return available > 0 ? double(sold) / available : 0;
}

double DayReport::adr() const {
    return centsOver(roomRevenueCents, sold);
}

double DayReport::revpar() const {
    return centsOver(roomRevenueCents, available);
}

DayReport ReadDayReport(platform::Connection &conn, const QDate &day) {
    DayReport r;
    const std::optional<BusinessDay> d = ReadBusinessDay(conn, day);
    // A day YYRK does not hold yields a report with an empty state and all figures zero.
    if (!d) return r;
    r.day = d->day;
    r.state = d->state;
    r.openedAt = d->openedAt;
    r.closedAt = d->closedAt;
    r.closedBy = d->closedBy;
    if (d->isOpen()) {
        // The open day as the close would record it now (tonight's room charges not yet posted).
        const QDateTime now = Now();
        const DayTotals t = ComputeDayTotals(conn, day, d->openedAt, now);
        r.available = t.available;
        r.closedNights = t.closedNights;
        r.sold = t.sold;
        r.dayUses = t.dayUses;
        r.roomRevenueCents = t.roomRevenueCents;
        r.otherRevenueCents = t.otherRevenueCents;
        r.revenueByItem = t.revenueByItem;
        r.paymentsByMethod = t.paymentsByMethod;
        r.paymentsCents = t.paymentsCents;
        r.depositsHeldCents = t.depositsHeldCents;
        r.arrivals = t.arrivals;
        r.departures = t.departures;
        // No-shows, kept bookings, extensions, erased registrations, choices and nightly steps
        // stay empty for the open day, because only the close produces them.
        r.corrections = DayCorrections(conn, day, d->openedAt, now);
        return r;
    }
    QSqlQuery q =
        conn.run(QStringLiteral("Select F116_06, F116_07, F116_08, F116_09, F116_10, F116_11, F116_12, "
                                "F116_13, F116_14, F116_15, F116_16, F116_17, F116_18, F116_19, F116_20, "
                                "F116_21, F116_22, F116_24 from YYRK Where F116_01=:day"),
                 {{QStringLiteral("day"), NightText(day)}});
    if (q.next()) {
        r.available = q.value(0).toInt();
        r.closedNights = q.value(1).toInt();
        r.sold = q.value(2).toInt();
        r.dayUses = q.value(3).toInt();
        r.roomRevenueCents = cents(q.value(4));
        r.otherRevenueCents = cents(q.value(5));
        r.revenueByItem = ParseAmountLines(q.value(6).toString());
        r.paymentsByMethod = ParseAmountLines(q.value(7).toString());
        r.paymentsCents = cents(q.value(8));
        r.depositsHeldCents = cents(q.value(9));
        r.arrivals = q.value(10).toInt();
        r.departures = q.value(11).toInt();
        r.noShows = q.value(12).toInt();
        r.keptForTomorrow = q.value(13).toInt();
        r.extensions = q.value(14).toInt();
        r.registrationsErased = q.value(15).toInt();
        // The close's choices are stored one per line, and blank lines are dropped.
        r.choices = q.value(16).toString().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        r.nightlySteps = ParseStepCounts(q.value(17).toString());
    }
    q.finish();
    r.corrections = DayCorrections(conn, day, d->openedAt, d->closedAt);
    return r;
}

} // namespace lumvard

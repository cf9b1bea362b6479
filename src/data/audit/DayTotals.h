#pragma once
// The figures of one business day, worked out from the rows dated on it (the ledger's and the charges'
// business day, the calendar's night) and from the open documents: what the close records in YYRK and
// what the day's report shows of the open day. Each is read through an index by the day or through
// the open documents, never by reading the history.
#include "data/audit/DayReport.h"

namespace lumvard {

struct DayTotals {
    int available = 0;
    int closedNights = 0;
    int sold = 0;
    int dayUses = 0;
    qint64 roomRevenueCents = 0;
    qint64 otherRevenueCents = 0;
    QList<AmountLine> revenueByItem;
    QList<AmountLine> paymentsByMethod;
    qint64 paymentsCents = 0;
    qint64 depositsHeldCents = 0;
    int arrivals = 0;   // check-ins in [from, until)
    int departures = 0; // room settlements in [from, until)
};

// The totals of business day `day`, open from `from` until `until`.
DayTotals ComputeDayTotals(platform::Connection &conn, const QDate &day, const QDateTime &from,
                           const QDateTime &until);

// The corrections of the day: the ledger's reversals and corrections dated on it, and the journal
// editors' changes made in [from, until), in the order made.
QList<CorrectionLine> DayCorrections(platform::Connection &conn, const QDate &day, const QDateTime &from,
                                     const QDateTime &until);

// Amount lines as YYRK keeps them, a line "name<TAB>cents" each, and back.
QString AmountLinesText(const QList<AmountLine> &lines);
QList<AmountLine> ParseAmountLines(const QString &text);

} // namespace lumvard

#pragma once
// The house's occupancy figures by day, read from the room calendar (FJRQK) and the settlements
// (KRXFK); docs/metrics.md says how each one is counted.
#include "data/ledger/CashReports.h"
#include "platform/Connection.h"

#include <QDate>
#include <QList>

namespace lumvard {

struct DayFigures {
    QDate day;               // invalid on the total row
    int available = 0;       // the rooms the house had that day (closed nights included)
    int closed = 0;          // nights closed "维修"
    int sold = 0;            // nights held by a stay
    int dayUses = 0;         // stays settled on their arrival day: no night sold, their revenue counts
    qint64 revenueCents = 0; // "住宿费" income attributed to the nights it paid for, day uses included

    double occupancy() const; // sold ÷ available, 0..1 (0 when nothing is available)
    double revenue() const { return double(revenueCents) / 100.0; }
    double adr() const;    // revenue ÷ sold, to the cent
    double revpar() const; // revenue ÷ available, to the cent
};

struct OccupancyFigures {
    QList<DayFigures> days; // one per day of the range, in order
    DayFigures total;       // the sums, and the ratios of the sums
};

// The figures of the days [from, to] (both included).
OccupancyFigures ReadOccupancyFigures(platform::Connection &conn, const QDate &from, const QDate &to);

// The figures as rows of a list (the days, then "合计"), for the grid, its print and its spreadsheet:
// written to a temporary table of the connection, and the statement reading them. Columns: XH (order), RQ
// (the day "yyyy-MM-dd"), YF (its month "yyyy-MM"), KSF, WX, YS, RYF (available, closed, sold, day uses),
// CZL (occupancy in % to two places), SR (revenue), PJFJ (ADR), MFSY (RevPAR).
BoundStatement OccupancyRowsStatement(platform::Connection &conn, const OccupancyFigures &figures);

// `cents` shared out over `parts` nights to the cent: part i takes round(cents·(i+1)/parts) −
// round(cents·i/parts), rounded half away from zero, so the parts add up to `cents` exactly.
qint64 ShareOfCents(qint64 cents, int parts, int index);

} // namespace lumvard

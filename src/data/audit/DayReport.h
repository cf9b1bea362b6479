#pragma once
// The day's report (营业日报): rooms, occupancy, ADR and RevPAR, day uses, revenue by item, payments
// by method, deposits held, arrivals, departures, no-shows, extensions, the corrections made that day
// and the registrations erased. A closed day's figures are those its close recorded in YYRK (they
// never change afterwards); the open day's are worked out as of now, as the close would record them.
// Read by the business day's columns and the calendar's night: never from the whole history.
#include "data/audit/NightlySteps.h"
#include "platform/Connection.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace lumvard {

// A named amount in whole cents (an item's revenue, a method's payments).
struct AmountLine {
    QString name;
    qint64 cents = 0;
    double amount() const { return double(cents) / 100.0; }
};

// A correction made that day: a ledger row of kind "冲正" or "更正" of the day, or a journal editor's
// change (JLXGK) made while the day was open.
struct CorrectionLine {
    QDateTime at;
    QString what;     // "冲正 00000123", "更正 00000124", "修改 RZK 00000012 F104_07"
    QString detail;   // the reason, or "300改为250"
    qint64 cents = 0; // the ledger row's amount; 0 for a journal change
    QString operatorCode;
};

struct DayReport {
    QDate day;
    QString state;
    QDateTime openedAt;
    QDateTime closedAt;
    QString closedBy;

    int available = 0; // rooms available (as the occupancy figures count them)
    int closedNights = 0;
    int sold = 0;                 // room-nights sold: the nights held by a stay
    int dayUses = 0;              // stays settled on their arrival day
    qint64 roomRevenueCents = 0;  // room charges posted on the day (nights and checkouts' differences)
    qint64 otherRevenueCents = 0; // the other charges and the deposits kept, of the day
    double occupancy() const;     // sold ÷ available, 0..1
    double adr() const;           // room revenue ÷ sold, to the cent (0 when none sold)
    double revpar() const;        // room revenue ÷ available, to the cent

    QList<AmountLine> revenueByItem;    // "住宿费" first, then the items, "定金没收"
    QList<AmountLine> paymentsByMethod; // the ledger's rows of the day by method (configured order)
    qint64 paymentsCents = 0;           // their sum
    qint64 depositsHeldCents = 0;       // what the open reservations, bookings and stays hold at close

    int arrivals = 0;   // check-ins of the day
    int departures = 0; // settlements of the day
    int noShows = 0;
    int keptForTomorrow = 0;
    int extensions = 0;
    QList<CorrectionLine> corrections;
    int registrationsErased = 0;
    QList<NightlyStepCount> nightlySteps; // what the close's nightly steps did
    QStringList choices; // the close's decisions, each a line; the automatic close's marked as such
};

// The report of business day `day`: recorded for a closed day, as of now for the open one. An empty
// report (state empty) for a day YYRK does not hold.
DayReport ReadDayReport(platform::Connection &conn, const QDate &day);

} // namespace lumvard

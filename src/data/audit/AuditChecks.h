#pragma once
// What the night audit asks the operator before a day closes: the guests due who have not come
// (应到未到), the stays due out that are still in (应离未离), the open stays whose payments no longer
// cover what they were charged, the other workstations still logged in and the registrations not yet
// sent to the police. The first two need a decision each (NightAudit.h); the rest are lists to act
// on, not blocks.
#include "platform/Connection.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

namespace lumvard {

// A booking (YDDK "预订") whose arrival day is the business day or earlier, or a reservation of
// tonight (KRYDK, open), whose guest has not arrived.
struct DueArrival {
    QString kind;   // LedgerDocument::Booking ("预订") or LedgerDocument::Reservation ("预定")
    QString number; // F109_01 / F106_01
    QString room;
    QString guest;
    QString phone;
    QDate arrival;          // a booking's arrival day; a reservation's: the day it was made
    QDate departure;        // a booking's departure day; a reservation's: the day after the business day
    double depositHeld = 0; // what the ledger holds for it (AdvanceDepositHeld), to the cent
};

// An open stay whose planned departure (the day after its last night taken, not carried) is the
// business day or earlier.
struct DueDeparture {
    QString checkInNo;
    QString room;
    QString guest;
    QDateTime checkedInAt;
    QDate plannedDeparture;
    double price = 0; // its actual price per night (F104_06)
};

// An open stay whose payments no longer cover its charges: the room charges posted, tonight's the
// close will post included, and its open extra charges.
struct UncoveredStay {
    QString checkInNo;
    QString room;
    QString guest;
    double paidIn = 0;  // StayPaidIn
    double charged = 0; // posted room charges + tonight's + open charges
    double shortfall() const;
};

// Another workstation with an operator logged in per the login log: its last "登录成功" within the
// last day not followed by its "退出".
struct LoggedInWorkstation {
    QString workstation;
    QString operatorCode;
    QDateTime since;
};

struct AuditChecks {
    QDate day; // the open business day the checks are of
    QList<DueArrival> arrivals;
    QList<DueDeparture> departures;
    QList<UncoveredStay> uncovered;
    QList<LoggedInWorkstation> otherWorkstations;
    int registrationsDue = 0; // DueRegistrationCount: registrations not yet sent
};

// The guests due on or before `day` who have not come: the open bookings whose arrival is `day` or
// earlier, then the open reservations, each by room.
QList<DueArrival> DueArrivals(platform::Connection &conn, const QDate &day);
// The open stays whose planned departure is `day` or earlier, by room.
QList<DueDeparture> DueDepartures(platform::Connection &conn, const QDate &day);

// The checks of the open business day, as of now, this workstation (`workstation`) left out of the
// logged-in ones. Raises DbError.
AuditChecks ReadAuditChecks(platform::Connection &conn, const QString &workstation);

} // namespace lumvard

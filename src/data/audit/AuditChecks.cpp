/*
 * Gathers what the night audit shows before the open business day closes. ReadAuditChecks takes
 * that day from OpenBusinessDay and passes it to DueArrivals and DueDepartures. It then works out
 * each open stay's money, reads the login log for other logged-in workstations and counts the
 * registrations due. Tables that a database may lack (YDDK, KRYDK, the login log, the registration
 * table) are probed first and skipped when absent, leaving their list empty or their count zero.
 * Each query is finished before the per-row helper queries run.
 */
#include "data/audit/AuditChecks.h"

#include "data/SqlCreateTable.h"
#include "data/audit/BusinessDay.h"
#include "data/calendar/RoomNights.h"
#include "data/ledger/AdvanceDeposits.h"
#include "data/ledger/ExtraCharges.h"
#include "data/ledger/Ledger.h"
#include "data/ledger/RoomCharges.h"
#include "data/registration/Registration.h"
#include "data/registration/UploadExport.h"
#include "data/security/LoginLog.h"
#include "foundation/Clock.h"

#include <QHash>
#include <QSqlQuery>
#include <algorithm>

namespace lumvard {

namespace {

// Any DbError while reading the schema counts as "no such table", so an older database yields
// empty lists instead of failing the audit.
bool hasTable(platform::Connection &conn, const QString &table) {
    try {
        conn.tableSchema(table);
        return true;
    } catch (const platform::DbError &) {
        return false;
    }
}

// The condition that leaves out the nights a stay holds only because it was still open (none are so
// marked yet).
QString PlannedNightsCondition(platform::Connection &, const QString &) {
    // The empty result makes the %1 in DueDepartures' subquery add nothing, so every night of kind
    // Stay counts toward the last night.
    return {};
}

} // namespace

double UncoveredStay::shortfall() const {
    // Works in whole cents, so charged 300.10 and paid in 200.05 give 30010 − 20005 = 10005, which
    // is 100.05.
    return double(ToCents(charged) - ToCents(paidIn)) / 100.0;
}

QList<DueArrival> DueArrivals(platform::Connection &conn, const QDate &day) {
    QList<DueArrival> out;
    if (hasTable(conn, QStringLiteral("YDDK"))) {
        // "预订" written out: the open bookings are read by their status first (IX_YDDK_F109_11).
        QSqlQuery q = conn.run(
            QStringLiteral("Select F109_01, F109_02, F109_04, F109_05, F109_03, F109_10 from YDDK Where "
                           "F109_11='预订' and F109_03<=:day order by F109_02, F109_03"),
            {{QStringLiteral("day"), NightText(day)}});
        // A booking keeps its own departure day (F109_10), and its deposit is filled in after both
        // reads.
        while (q.next())
            out.append({LedgerDocument::Booking, q.value(0).toString().trimmed(),
                        q.value(1).toString().trimmed(), q.value(2).toString().trimmed(),
                        q.value(3).toString().trimmed(), DayFromStorage(q.value(4)),
                        DayFromStorage(q.value(5)), 0});
        q.finish();
    }
    if (hasTable(conn, QStringLiteral("KRYDK"))) {
        QSqlQuery q =
            conn.run(QStringLiteral("Select F106_01, F106_03, F106_04, F106_09, F106_11 from KRYDK Where "
                                    "F106_13='否' order by F106_03"));
        while (q.next())
            out.append({LedgerDocument::Reservation, q.value(0).toString().trimmed(),
                        q.value(1).toString().trimmed(), q.value(2).toString().trimmed(),
                        q.value(3).toString().trimmed(), DayFromStorage(q.value(4)), day.addDays(1), 0});
        q.finish();
    }
    // This runs only after both queries are finished: it makes one AdvanceDepositHeld query per
    // arrival.
    for (DueArrival &a : out)
        a.depositHeld = AdvanceDepositHeld(conn, a.kind, a.number);
    return out;
}

QList<DueDeparture> DueDepartures(platform::Connection &conn, const QDate &day) {
    QList<DueDeparture> out;
    // The planned departure is the day after the last night the stay was taken for.
    QSqlQuery q = conn.run(
        QStringLiteral(
            "Select r.F104_01, r.F104_02, r.F104_09, r.F104_15, r.F104_06, (Select max(n.F110_02) from "
            "FJRQK n Where n.F110_04=r.F104_01 and n.F110_03=:stay%1) from RZK r Where r.F104_16='否' "
            "order by r.F104_02")
            .arg(PlannedNightsCondition(conn, QStringLiteral("n"))),
        {{QStringLiteral("stay"), NightKind::Stay}});
    while (q.next()) {
        DueDeparture d;
        d.checkInNo = q.value(0).toString().trimmed();
        d.room = q.value(1).toString().trimmed();
        d.guest = q.value(2).toString().trimmed();
        d.checkedInAt = platform::Connection::dateTimeFromStorage(q.value(3));
        d.price = q.value(4).toDouble();
        const QDate last = DayFromStorage(q.value(5));
        // If the last Stay night is the 5th, the planned departure is the 6th. A stay with no
        // night rows is due the day after its check-in date. Only stays due on `day` or earlier
        // are kept.
        d.plannedDeparture = last.isValid() ? last.addDays(1) : d.checkedInAt.date().addDays(1);
        if (d.plannedDeparture <= day) out.append(d);
    }
    q.finish();
    return out;
}

AuditChecks ReadAuditChecks(platform::Connection &conn, const QString &workstation) {
    AuditChecks c;
    c.day = OpenBusinessDay(conn);
    c.arrivals = DueArrivals(conn, c.day);
    c.departures = DueDepartures(conn, c.day);

    // Each open stay's money: what it paid in against its room charges, tonight's included (the close
    // charges it), and its open extras.
    {
        struct Open {
            QString no, room, guest;
            double price;
        };
        QList<Open> stays;
        QSqlQuery q =
            conn.run(QStringLiteral("Select F104_01, F104_02, F104_09, F104_06, F104_15 from RZK Where "
                                    "F104_16='否' order by F104_02"));
        // Stays checked in after the business day are left out. The date is compared after
        // dateTimeFromStorage, not in SQL.
        while (q.next())
            if (platform::Connection::dateTimeFromStorage(q.value(4)).date() <= c.day)
                stays.append({q.value(0).toString().trimmed(), q.value(1).toString().trimmed(),
                              q.value(2).toString().trimmed(), q.value(3).toDouble()});
        q.finish();
        // The stays are collected and the query finished first, because each stay below issues
        // queries of its own.
        for (const Open &s : stays) {
            const QHash<QDate, qint64> nights = ChargedNights(conn, s.no);
            qint64 charged = RoomChargedCents(conn, s.no) + ToCents(ChargesTotal(OpenCharges(conn, s.no)));
            // Tonight's price is added only when the business day's night is not already among the
            // charged nights, so it is never counted twice.
            if (!nights.contains(c.day)) charged += ToCents(s.price);
            const double paidIn = StayPaidIn(conn, s.no);
            // A stay whose payments exactly equal its charges counts as covered.
            if (ToCents(paidIn) < charged)
                c.uncovered.append({s.no, s.room, s.guest, paidIn, double(charged) / 100.0});
        }
    }

    // Who else is logged in: per workstation, its last login within the day not followed by its exit.
    if (hasTable(conn, kLoginLogTable)) {
        QHash<QString, LoggedInWorkstation> last;
        // Events are read oldest first (ties broken by F114_01), so a later event overrides an
        // earlier one. Login, exit, login leaves the workstation listed; login then exit removes
        // it.
        QSqlQuery q =
            conn.run(QStringLiteral("Select F114_04, F114_03, F114_02, F114_05 from DLRZK Where "
                                    "F114_02>=:since and F114_05 in (:in, :out) order by F114_02, F114_01"),
                     {{QStringLiteral("since"), Now().addDays(-1)},
                      {QStringLiteral("in"), kLoginSucceeded},
                      {QStringLiteral("out"), kLoginExit}});
        while (q.next()) {
            const QString host = q.value(0).toString().trimmed();
            if (q.value(3).toString().trimmed() == kLoginExit) {
                last.remove(host);
                continue;
            }
            last.insert(host, {host, q.value(1).toString().trimmed(),
                               platform::Connection::dateTimeFromStorage(q.value(2))});
        }
        q.finish();
        // The caller's own workstation is removed only after the scan, and its name is trimmed
        // like the stored names.
        last.remove(workstation.trimmed());
        c.otherWorkstations = last.values();
        // Sorted by workstation name, since QHash::values() returns them in no defined order.
        std::sort(c.otherWorkstations.begin(), c.otherWorkstations.end(),
                  [](const LoggedInWorkstation &a, const LoggedInWorkstation &b) {
                      return a.workstation < b.workstation;
                  });
    }
    // Without the registration table, registrationsDue stays 0.
    if (hasTable(conn, registration::kRegistrationTable))
        c.registrationsDue = registration::DueRegistrationCount(conn);
    return c;
}

} // namespace lumvard

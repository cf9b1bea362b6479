#include "data/audit/NightAudit.h"

#include "data/AppContext.h"
#include "data/DM.h"
#include "data/audit/BusinessDay.h"
#include "data/audit/DayTotals.h"
#include "data/backup/BackupService.h"
#include "data/calendar/AdvanceBookings.h"
#include "data/calendar/RoomNights.h"
#include "data/ledger/AdvanceDeposits.h"
#include "data/ledger/Ledger.h"
#include "data/ledger/RoomCharges.h"
#include "data/stays/ReservationCancel.h"
#include "foundation/Clock.h"
#include "foundation/Errors.h"
#include "foundation/TextFormats.h"
#include "platform/Command.h"

#include <QSqlQuery>
#include <optional>

namespace lumvard {

namespace {

QString money(double value) {
    return formatPattern(QStringLiteral("0.00"), value);
}

// The decision's words in the day's record.
QString arrivalLine(const DueArrival &a, const QString &decision) {
    return QStringLiteral("%1%2 %3 %4: %5").arg(a.kind, a.number, a.guest, a.room, decision);
}

QString departureLine(const DueDeparture &d, const QString &decision) {
    return QStringLiteral("入住%1 %2 %3: %4").arg(d.checkInNo, d.guest, d.room, decision);
}

// "房间0201在12-21已被预订(00000012 王五)": where a kept booking or an extension met another holder.
QString heldText(const HeldNight &held) {
    QString text = NightTakenMessage(held);
    const QString tail = QStringLiteral(",请另选房间或日期!");
    if (text.endsWith(tail)) text.chop(tail.size());
    return text;
}

CloseOutcome refused(CloseResult result, const QString &message) {
    CloseOutcome out;
    out.result = result;
    out.message = message;
    return out;
}

// The open day, locked against every writer of dated rows until the close commits: on the server its
// row FOR UPDATE (the writers read it FOR SHARE), on SQLite the write lock the unit already holds.
// nullopt when no day is open.
std::optional<BusinessDay> lockOpenDay(platform::Connection &conn) {
    const bool pg = conn.engine() == platform::Engine::PostgreSQL;
    QSqlQuery q =
        conn.run(QStringLiteral("Select F116_01, F116_02, F116_03, F116_04, F116_05 from YYRK Where "
                                "F116_02=:open%1")
                     .arg(pg ? QStringLiteral(" for update") : QString()),
                 {{QStringLiteral("open"), BusinessDayState::Open}});
    std::optional<BusinessDay> day;
    if (q.next()) {
        day = BusinessDay{DayFromStorage(q.value(0)),
                          q.value(1).toString().trimmed(),
                          platform::Connection::dateTimeFromStorage(q.value(2)),
                          {},
                          {}};
    }
    q.finish();
    return day;
}

bool noDayYet(platform::Connection &conn) {
    QSqlQuery q = conn.run(QStringLiteral("Select count(*) from YYRK"));
    const bool none = q.next() && q.value(0).toInt() == 0;
    q.finish();
    return none;
}

// A booking not arrived, its nights let go and its deposit kept or paid back: false when it is no
// longer open or holds another deposit than shown.
bool markBookingNoShow(platform::Connection &conn, const DueArrival &a, const DepositOutcome &deposit,
                       const QDate &dayAfter) {
    if (platform::Command::run(
            conn,
            QStringLiteral("Update YDDK set F109_11=:noshow Where F109_01=:no and F109_11=:open and "
                           "F109_03<:after"),
            {{QStringLiteral("noshow"), BookingStatus::NoShow},
             {QStringLiteral("no"), a.number},
             {QStringLiteral("open"), BookingStatus::Open},
             {QStringLiteral("after"), NightText(dayAfter)}}) != 1)
        return false;
    ReleaseNights(conn, NightKind::Booking, a.number);
    QString incomeNo;
    return SettleAdvanceDeposit(conn, LedgerDocument::Booking, a.number, deposit, a.room, a.guest, incomeNo);
}

// Holds the nights [from, to) of the room for the holder where it does not hold them yet; the first
// held by another when there is one (nothing written then).
std::optional<HeldNight> holdMissing(platform::Connection &conn, const QString &room, const QDate &from,
                                     const QDate &to, const QString &kind, const QString &holder) {
    if (from >= to) return std::nullopt;
    if (std::optional<HeldNight> other = FirstHeldNight(conn, room, from, to, kind, holder))
        return DescribeNight(conn, other->room, other->night);
    for (QDate n = from; n < to; n = n.addDays(1))
        if (!FirstHeldNight(conn, room, n, n.addDays(1)))
            HoldNights(conn, room, n, n.addDays(1), kind, holder);
    // Nights it already held only because it was still open are now its own.
    MarkNightsTaken(conn, kind, holder, from);
    return std::nullopt;
}

struct Applied {
    CloseOutcome out;
    bool ok = true;
};

// The decisions on the guests due, applied to the rows as they are now: a row resolved meanwhile (the
// guest arrived, the stay checked out) is left alone, a row due without a decision refuses the close.
Applied applyDecisions(platform::Connection &conn, const CloseRequest &req, bool automatic) {
    Applied r;
    const QDate day = req.day, next = req.day.addDays(1);
    const QString mark = automatic ? QStringLiteral("(自动)") : QString();
    for (const DueArrival &a : DueArrivals(conn, day)) {
        const ArrivalChoice *choice = nullptr;
        for (const ArrivalChoice &c : req.arrivals)
            if (c.seen.kind == a.kind && c.seen.number == a.number) choice = &c;
        if (!choice) return {refused(CloseResult::Undecided, kAuditUndecidedMessage), false};
        if (ToCents(choice->seen.depositHeld) != ToCents(a.depositHeld))
            return {refused(CloseResult::Changed, kAuditChangedMessage), false};
        if (choice->decision == ArrivalDecision::KeepForTomorrow) {
            // A booking ending tomorrow takes tomorrow's night too; a reservation holds on by itself.
            if (a.kind == LedgerDocument::Booking && a.departure <= next) {
                if (const std::optional<HeldNight> held = holdMissing(
                        conn, a.room, a.departure, next.addDays(1), NightKind::Booking, a.number)) {
                    // 夜审 chooses no room or date: it says what the operator can do there or elsewhere.
                    if (!automatic)
                        return {
                            refused(CloseResult::Changed,
                                    QStringLiteral("%1,%2单%3(%4)不能保留到明天:请改为“未到”,或先在“预订查询”"
                                                   "中为它换房!")
                                        .arg(heldText(*held), a.kind, a.number, a.guest)),
                            false};
                    r.out.choices << mark +
                                         arrivalLine(a, QStringLiteral("不能保留,%1").arg(heldText(*held)));
                    continue;
                }
                platform::Command::run(
                    conn, QStringLiteral("Update YDDK set F109_10=:dep Where F109_01=:no and F109_11=:open"),
                    {{QStringLiteral("dep"), NightText(next.addDays(1))},
                     {QStringLiteral("no"), a.number},
                     {QStringLiteral("open"), BookingStatus::Open}});
            }
            ++r.out.keptForTomorrow;
            r.out.choices << mark + arrivalLine(a, QStringLiteral("保留到%1").arg(formatDate(next)));
            continue;
        }
        const bool keep = choice->decision == ArrivalDecision::NoShowKeepDeposit;
        const DepositOutcome deposit{a.depositHeld, req.operatorCode, keep};
        const bool done = a.kind == LedgerDocument::Booking
                              ? markBookingNoShow(conn, a, deposit, next)
                              : CancelReservation(conn, a.number, a.room, deposit);
        if (!done) return {refused(CloseResult::Changed, kAuditChangedMessage), false};
        ++r.out.noShows;
        r.out.choices << mark + arrivalLine(
                                    a, ToCents(a.depositHeld) == 0 ? QStringLiteral("未到")
                                       : keep ? QStringLiteral("未到,定金%1没收").arg(money(a.depositHeld))
                                              : QStringLiteral("未到,定金%1退还").arg(money(a.depositHeld)));
    }
    for (const DueDeparture &d : DueDepartures(conn, day)) {
        const DepartureChoice *choice = nullptr;
        for (const DepartureChoice &c : req.departures)
            if (c.seen.checkInNo == d.checkInNo) choice = &c;
        if (!choice) return {refused(CloseResult::Undecided, kAuditUndecidedMessage), false};
        if (const std::optional<HeldNight> held =
                holdMissing(conn, d.room, d.plannedDeparture, next, NightKind::Stay, d.checkInNo)) {
            if (!automatic)
                return {refused(CloseResult::Changed,
                                QStringLiteral("%1,%2房的%3不能续住:请先为客人换房或办理退房,或在“预订查询”中"
                                               "为那张预订换房!")
                                    .arg(heldText(*held), d.room, d.guest)),
                        false};
            r.out.choices << mark + departureLine(d, QStringLiteral("不能续住,%1").arg(heldText(*held)));
            continue;
        }
        ++r.out.extensions;
        r.out.choices << mark + departureLine(d, QStringLiteral("续住一晚,预离%1").arg(formatDate(next)));
    }
    return r;
}

// The nightly steps of other parts of the house, inside the close's transaction.
void runNightlySteps(platform::Connection &conn, const CloseRequest &req, const QDateTime &now,
                     CloseOutcome &out) {
    const NightlyStepContext close{req.day, req.day.addDays(1), now, req.operatorCode};
    for (const NightlyStep &step : req.steps ? *req.steps : NightlySteps()) {
        if (step.name == kEraseRegistrationsStep && !req.eraseRegistrations) continue;
        const int count = step.run(conn, close);
        out.steps.append({step.name, count});
        if (step.name == kEraseRegistrationsStep) out.registrationsErased = count;
    }
}

bool retryable(const platform::DbError &e) {
    // A number or a night another workstation took at the same moment, or the server's way out of two
    // units waiting on each other: the close runs again from the start.
    return e.isUniqueViolation() || e.sqlState() == QLatin1String("40P01") ||
           e.sqlState() == QLatin1String("40001");
}

CloseOutcome closeOnce(platform::Connection &conn, const CloseRequest &req) {
    const bool automatic = req.operatorCode == kAutomaticCloser;
    platform::Transaction tx(conn);
    std::optional<BusinessDay> open = lockOpenDay(conn);
    if (!open && noDayYet(conn)) {
        // A database that never had a day open (made by a tool): the day closed is its first.
        OpenFirstBusinessDay(conn, req.day);
        open = lockOpenDay(conn);
    }
    if (!open || open->day != req.day)
        return refused(CloseResult::ClosedElsewhere, kDayClosedElsewhereMessage);
    const QDateTime now = Now();
    const QDate next = req.day.addDays(1);

    // Rows an older workstation wrote without their business day belong to the day being closed.
    if (conn.tableSchema(QStringLiteral("SKLSK")).indexOf(kLedgerBusinessDayColumn) >= 0)
        platform::Command::run(conn, QStringLiteral("Update SKLSK set F111_14=:d Where F111_14 is null"),
                               {{QStringLiteral("d"), NightText(req.day)}});
    const bool charges = RoomChargeColumns(conn);
    if (charges)
        platform::Command::run(conn, QStringLiteral("Update XFRZK set F112_12=:d Where F112_12 is null"),
                               {{QStringLiteral("d"), NightText(req.day)}});

    Applied applied = applyDecisions(conn, req, automatic);
    if (!applied.ok) return applied.out;
    CloseOutcome out = applied.out;
    if (charges) out.nightsPosted = ChargeNight(conn, req.day, req.day, now, req.operatorCode);
    runNightlySteps(conn, req, now, out);

    const DayTotals t = ComputeDayTotals(conn, req.day, open->openedAt, now);
    const int closed = platform::Command::run(
        conn,
        QStringLiteral(
            "Update YYRK set F116_02=:closed, F116_04=:at, F116_05=:op, F116_06=:available, "
            "F116_07=:repair, F116_08=:sold, F116_09=:dayuses, F116_10=:room, F116_11=:other, "
            "F116_12=:items, F116_13=:methods, F116_14=:paid, F116_15=:held, F116_16=:arrivals, "
            "F116_17=:departures, F116_18=:noshows, F116_19=:kept, F116_20=:extended, F116_21=:erased, "
            "F116_22=:choices, F116_23=:posted, F116_24=:steps Where F116_01=:day and F116_02=:open"),
        {{QStringLiteral("closed"), BusinessDayState::Closed},
         {QStringLiteral("at"), now},
         {QStringLiteral("op"), req.operatorCode},
         {QStringLiteral("available"), t.available},
         {QStringLiteral("repair"), t.closedNights},
         {QStringLiteral("sold"), t.sold},
         {QStringLiteral("dayuses"), t.dayUses},
         {QStringLiteral("room"), double(t.roomRevenueCents) / 100.0},
         {QStringLiteral("other"), double(t.otherRevenueCents) / 100.0},
         {QStringLiteral("items"), AmountLinesText(t.revenueByItem)},
         {QStringLiteral("methods"), AmountLinesText(t.paymentsByMethod)},
         {QStringLiteral("paid"), double(t.paymentsCents) / 100.0},
         {QStringLiteral("held"), double(t.depositsHeldCents) / 100.0},
         {QStringLiteral("arrivals"), t.arrivals},
         {QStringLiteral("departures"), t.departures},
         {QStringLiteral("noshows"), out.noShows},
         {QStringLiteral("kept"), out.keptForTomorrow},
         {QStringLiteral("extended"), out.extensions},
         {QStringLiteral("choices"), out.choices.join(QLatin1Char('\n'))},
         {QStringLiteral("posted"), out.nightsPosted},
         {QStringLiteral("erased"), out.registrationsErased},
         {QStringLiteral("steps"), StepCountsText(out.steps)},
         {QStringLiteral("day"), NightText(req.day)},
         {QStringLiteral("open"), BusinessDayState::Open}});
    if (closed != 1) return refused(CloseResult::ClosedElsewhere, kDayClosedElsewhereMessage);
    platform::Command::run(
        conn, QStringLiteral("Insert into YYRK (F116_01, F116_02, F116_03) values (:day, :open, :at)"),
        {{QStringLiteral("day"), NightText(next)},
         {QStringLiteral("open"), BusinessDayState::Open},
         {QStringLiteral("at"), now}});
    tx.commit();
    out.result = CloseResult::Closed;
    out.closedDay = req.day;
    out.nextDay = next;
    out.message = kAuditClosedMessage.arg(formatDate(req.day), formatDate(next));
    return out;
}

} // namespace

CloseRequest AutomaticRequest(const AuditChecks &checks, const QString &operatorCode) {
    CloseRequest r;
    r.day = checks.day;
    r.operatorCode = operatorCode;
    for (const DueArrival &a : checks.arrivals)
        r.arrivals.append({a, ArrivalDecision::KeepForTomorrow});
    for (const DueDeparture &d : checks.departures)
        r.departures.append({d, DepartureDecision::ExtendOneNight});
    return r;
}

CloseOutcome CloseBusinessDay(TFDM &dm, const CloseRequest &request, const std::function<void()> &progress) {
    platform::Connection &conn = dm.DBConn;
    if (!request.day.isValid() || request.day > Today())
        return refused(CloseResult::TooEarly, kAuditTooEarlyMessage.arg(formatDate(request.day)));
    CloseOutcome out;
    for (int attempt = 1;; ++attempt) {
        try {
            out = closeOnce(conn, request);
            break;
        } catch (const platform::DbError &e) {
            if (attempt < 5 && retryable(e)) continue;
            // Two closes of a database without a day at once: the other one opened and closed it.
            if (e.isUniqueViolation() && OpenBusinessDay(conn) != request.day)
                return refused(CloseResult::ClosedElsewhere, kDayClosedElsewhereMessage);
            throw;
        }
    }
    if (out.result != CloseResult::Closed) return out;

    // After the commit the day stays closed whatever befalls these.
    if (request.backup) {
        try {
            const backup::BackupRun run =
                backup::BackUpCurrent(dm, backup::ProgramBackupPlace(AppContext()), [&](int, int) {
                    if (progress) progress();
                });
            if (run.outcome.ok)
                out.backupFile = run.file;
            else
                out.backupError = run.outcome.error;
        } catch (const Error &e) {
            out.backupError = e.message();
        } catch (const std::exception &e) {
            out.backupError = QString::fromUtf8(e.what());
        }
    }
    return out;
}

} // namespace lumvard

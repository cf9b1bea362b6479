/*
 * Builds the SQL for the payment ledger's (SKLSK) day, period and shift lists, sums a list's rows
 * in cents by method and by kind, formats those sums and the titles, and records the handover that
 * closes a shift in JBJLK. A shift is found in two steps: OpenShift reads the operator's latest
 * handover, whose F115_04 marks where the shift starts, and then the highest payment number after
 * it. ShiftStatement lists the rows up to that number. HandOver reads the shift again inside its
 * transaction and writes only if it still matches, so OpenShift must run before both and its
 * result passed to them unchanged.
 */
#include "data/ledger/PaymentReports.h"

#include "data/DM.h"
#include "data/SqlCreateTable.h"
#include "data/audit/BusinessDay.h"
#include "data/ledger/AdvanceDeposits.h"
#include "data/ledger/Amounts.h"
#include "data/ledger/Ledger.h"
#include "foundation/Clock.h"
#include "foundation/TextFormats.h"
#include "platform/Command.h"
#include "platform/Connection.h"
#include "platform/Query.h"

#include <QSqlQuery>

namespace lumvard {

namespace {

const QString kPaymentSelect = QStringLiteral("Select * from SKLSK");

} // namespace

// Filters on the time the row was written (F111_02), not on the business-day column that
// PaymentPeriodStatement uses.
BoundStatement PaymentDayStatement(const QDate &day) {
    const SqlFilter f = DayFilter(QStringLiteral("F111_02"), QStringLiteral("day"), day);
    return {kPaymentSelect + QStringLiteral(" Where ") + f.sql + QStringLiteral(" order by F111_01"),
            f.params};
}

PaymentSums SumPayments(const platform::Query &payments) {
    PaymentSums s;
    const int kind = payments.fieldIndex(QStringLiteral("F111_04"));
    const int method = payments.fieldIndex(QStringLiteral("F111_05"));
    const int amount = payments.fieldIndex(QStringLiteral("F111_06"));
    // When the query lacks any of the three columns, the result is all zeros rather than a
    // failure.
    if (kind < 0 || method < 0 || amount < 0) return s;
    for (int r = 0; r < payments.recordCount(); ++r) {
        // Each row is turned into cents before it is added, so the sums are exact integers: rows
        // of 0.10 and 0.20 add up to 30 cents.
        const qint64 cents = ToCents(payments.value(r, amount).toDouble());
        const QString k = payments.value(r, kind).toString().trimmed();
        // Every row counts by method, forfeits included, keyed by the trimmed method text.
        s.byMethod[payments.value(r, method).toString().trimmed()] += cents;
        // Neither side of a forfeit reaches byKind. Only its positive side adds to forfeited. A
        // pair of +500 and −500 cents adds 0 to its method and to total, and 500 to forfeited.
        if (k == PaymentKind::Forfeit) {
            if (cents > 0) s.forfeited += cents;
        } else {
            s.byKind[k] += cents;
        }
        s.total += cents;
        // Kept negative: two refunds of −50.00 leave refunds at −10000.
        if (cents < 0) s.refunds += cents;
        ++s.count;
    }
    return s;
}

QString PaymentSumsText(const PaymentSums &s) {
    // Cents become yuan for the pattern, so 123450 shows as 1234.50 formatted with separators.
    auto money = [](qint64 cents) { return formatPattern(QStringLiteral(",0.00元"), double(cents) / 100.0); };
    QStringList parts{QStringLiteral("共%1笔 合计: %2").arg(s.count).arg(money(s.total))};
    QStringList methods, kinds;
    // A QMap iterates in key order, so methods and kinds are listed sorted by their text, not in
    // the order they were paid.
    for (auto it = s.byMethod.cbegin(); it != s.byMethod.cend(); ++it)
        methods << QStringLiteral("%1: %2").arg(it.key(), money(it.value()));
    for (auto it = s.byKind.cbegin(); it != s.byKind.cend(); ++it)
        kinds << QStringLiteral("%1: %2").arg(it.key(), money(it.value()));
    // The kept deposits are listed last among the kinds, and only when there are any.
    if (s.forfeited != 0) kinds << QStringLiteral("%1: %2(不动现金)").arg(kForfeitItem, money(s.forfeited));
    // The count and total line always comes first; a section with no entries is left out, and the
    // lines are joined by newlines.
    if (!methods.isEmpty()) parts << QStringLiteral("按方式 ") + methods.join(QStringLiteral("  "));
    if (!kinds.isEmpty()) parts << QStringLiteral("按类别 ") + kinds.join(QStringLiteral("  "));
    return parts.join(QLatin1Char('\n'));
}

QString LedgerStartText(const QDateTime &start) {
    if (!start.isValid()) return QStringLiteral("收款流水尚无记录");
    return QStringLiteral("收款流水自%1起记录").arg(formatDateTime(start));
}

QDateTime LedgerStart(platform::Connection &conn) {
    // The earliest written time, not the lowest payment number.
    QSqlQuery q = conn.run(QStringLiteral("Select MIN(F111_02) from SKLSK"));
    const QDateTime start = q.next() ? platform::Connection::dateTimeFromStorage(q.value(0)) : QDateTime();
    // Releases the result before the connection is used again.
    q.finish();
    return start;
}

namespace {

// The ledger's rows of business days [from, to]. A row an older workstation wrote without its day is
// the open day's (the next close dates it), so it is listed with that day.
SqlFilter ledgerDays(const QDate &from, const QDate &to, const QDate &openDay) {
    // The null test is added only when the open day lies in [from, to]. For 05-01 to 05-02 with
    // 05-02 open, the undated rows are listed. For 05-01 alone they are not. The parentheses keep
    // the "or" from binding with the "and" that callers add before or after.
    SqlFilter days = BusinessDayFilter(kLedgerBusinessDayColumn, from, to);
    days.sql = openDay >= from && openDay <= to
                   ? QStringLiteral("(%1 or %2 is null)").arg(days.sql, kLedgerBusinessDayColumn)
                   : QStringLiteral("(%1)").arg(days.sql);
    return days;
}

} // namespace

BoundStatement PaymentPeriodStatement(const PeriodCriteria &criteria, const QDate &openDay) {
    // The numbers as every cash report takes them; the days are business days, not the times written.
    PeriodCriteria numbers = criteria;
    // Cleared so that the base statement filters on numbers only; the date condition is added
    // below on business days.
    numbers.byDate = false;
    BoundStatement s = PeriodReportStatement(CashJournal::Payments, numbers);
    if (criteria.byDate) {
        const SqlFilter days = ledgerDays(criteria.dateFrom, criteria.dateTo, openDay);
        // The joining word is chosen by whether the base statement has parameters, so it must bind
        // one exactly when it has a condition.
        s.sql += (s.params.isEmpty() ? QStringLiteral(" Where ") : QStringLiteral(" and ")) + days.sql;
        s.params.insert(days.params);
    }
    s.sql += QStringLiteral(" order by F111_01");
    return s;
}

QString PaymentPeriodText(const PeriodCriteria &c) {
    QStringList parts;
    if (c.byDate)
        parts << (c.dateFrom == c.dateTo
                      ? formatDate(c.dateFrom)
                      : QStringLiteral("%1至%2").arg(formatDate(c.dateFrom), formatDate(c.dateTo)));
    const QString from = c.serialFrom.trimmed(), to = c.serialTo.trimmed();
    // One empty end still prints: from "00000003" with no end gives "收款流水号00000003至".
    if (c.bySerial && (!from.isEmpty() || !to.isEmpty()))
        parts << QStringLiteral("收款流水号%1至%2").arg(from, to);
    return parts.isEmpty() ? QStringLiteral("全部收款") : parts.join(QLatin1Char(' '));
}

namespace {

// The far end of an open range of business days.
const QDate kLastBusinessDay(9999, 12, 31);

// The rows of the shift: after the previous handover's point, or, with none, from its start.
SqlFilter shiftRows(const Shift &shift) {
    // After a handover, the operator's rows are those numbered past the point recorded then; times
    // are not consulted.
    if (!shift.afterPayment.isEmpty())
        return {QStringLiteral("F111_03=:op and F111_01>:after"),
                {{QStringLiteral("op"), shift.operatorCode}, {QStringLiteral("after"), shift.afterPayment}}};
    // A first shift: the rows of its business day and after (a payment at 00:30 before the close is of
    // the evening before); the open day is one of them.
    SqlFilter days = ledgerDays(shift.since.date(), kLastBusinessDay, kLastBusinessDay);
    // ledgerDays wraps its condition in parentheses, so the operator test applies to both of its
    // branches.
    days.sql = QStringLiteral("F111_03=:op and ") + days.sql;
    days.params.insert(QStringLiteral("op"), shift.operatorCode);
    return days;
}

} // namespace

Shift OpenShift(platform::Connection &conn, const QString &operatorCode, const QDateTime &firstSince) {
    Shift s;
    s.operatorCode = operatorCode;
    {
        // The operator's latest handover by number gives the shift's start point and time. The
        // braces end this query before the next one runs.
        QSqlQuery q = conn.run(QStringLiteral("Select F115_04, F115_03 from JBJLK Where F115_02=:op "
                                              "order by F115_01 desc"),
                               {{QStringLiteral("op"), operatorCode}});
        if (q.next()) {
            s.afterPayment = q.value(0).toString().trimmed();
            s.since = platform::Connection::dateTimeFromStorage(q.value(1));
        } else {
            s.first = true;
            // With no handover, the shift starts at midnight of firstSince's moment, or at
            // midnight of the open business day when firstSince is invalid.
            s.since = firstSince.isValid() ? firstSince : QDateTime(OpenBusinessDay(conn), QTime(0, 0));
        }
    }
    const SqlFilter rows = shiftRows(s);
    QSqlQuery q = conn.run(QStringLiteral("Select MAX(F111_01) from SKLSK Where ") + rows.sql, rows.params);
    // MAX over no rows is null, so lastPayment stays empty for a shift with no payments.
    if (q.next() && !q.value(0).isNull()) s.lastPayment = q.value(0).toString().trimmed();
    return s;
}

BoundStatement ShiftStatement(const Shift &shift) {
    // Up to the last payment shown, so the list and the handover cover the same rows.
    SqlFilter rows = shiftRows(shift);
    // Payments taken after OpenShift ran lie beyond `last`, so they stay out of the list until the
    // shift is read again.
    rows.params.insert(QStringLiteral("last"), shift.lastPayment);
    return {kPaymentSelect + QStringLiteral(" Where ") + rows.sql +
                QStringLiteral(" and F111_01<=:last order by F111_01"),
            rows.params};
}

QString ShiftStartText(const Shift &shift) {
    return shift.first ? QStringLiteral("本班自%1起(首班)").arg(formatDateTime(shift.since))
                       : QStringLiteral("本班自上次交班%1起").arg(formatDateTime(shift.since));
}

BoundStatement HandoverListStatement(const QString &operatorCode) {
    return {
        QStringLiteral("Select h.F115_01, h.F115_02, h.F115_03, (Select MAX(p.F115_03) from JBJLK p Where "
                       "p.F115_02=h.F115_02 and p.F115_01<h.F115_01) as F115_03P, h.F115_05, h.F115_06, "
                       "h.F115_07 from JBJLK h Where h.F115_02=:op order by h.F115_01 desc"),
        {{QStringLiteral("op"), operatorCode}}};
}

bool HandOver(TFDM &dm, const Shift &shift, double cashDue, double counted, Handover &out) {
    platform::Connection &conn = dm.DBConn;
    counted = CheckAmount(counted, kCountedCashRule);
    platform::Transaction t(conn);
    // SHARE ROW EXCLUSIVE conflicts with itself, so two PostgreSQL handovers run one after the
    // other: the second waits and then reads the first one's row below.
    if (conn.engine() == platform::Engine::PostgreSQL)
        conn.run(QStringLiteral("LOCK TABLE JBJLK IN SHARE ROW EXCLUSIVE MODE"));
    // Passing the shown start makes a first shift compare over the same days. A new handover or a
    // new payment changes one of the three fields, and the function returns before commit.
    const Shift now = OpenShift(conn, shift.operatorCode, shift.since);
    if (now.first != shift.first || now.afterPayment != shift.afterPayment ||
        now.lastPayment != shift.lastPayment)
        return false;
    QString ledgerEnd;
    {
        // The highest number in the whole ledger, any operator's, leaving out "-1".
        QSqlQuery q = conn.run(QStringLiteral("Select MAX(F111_01) from SKLSK Where F111_01<>'-1'"));
        if (q.next() && !q.value(0).isNull()) ledgerEnd = q.value(0).toString().trimmed();
    }
    out.number = NextSerialNo(dm, QStringLiteral("JBJLK"), QStringLiteral("F115_01"), 8, false);
    out.operatorCode = shift.operatorCode;
    out.at = Now();
    // Drops the milliseconds: 09:00:00.734 becomes 09:00:00.
    out.at = out.at.addMSecs(-out.at.time().msec());
    out.since = shift.since;
    // The next shift starts after every payment the ledger holds now: this shift's are among them, and
    // none of the history is left for it (also when this shift took none).
    out.lastPayment = std::max(ledgerEnd, std::max(shift.lastPayment, shift.afterPayment));
    out.cashDue = roundMoney(cashDue);
    out.counted = roundMoney(counted);
    // Worked from the cents of each amount: counted 100.10 against due 100.00 gives 10 cents,
    // stored as 0.1 without float residue.
    out.difference = double(ToCents(counted) - ToCents(cashDue)) / 100.0;
    platform::Command::run(
        conn,
        QStringLiteral("Insert into JBJLK (F115_01, F115_02, F115_03, F115_04, F115_05, F115_06, "
                       "F115_07) values (:no, :op, :at, :last, :due, :counted, :diff)"),
        {{QStringLiteral("no"), out.number},
         {QStringLiteral("op"), out.operatorCode},
         {QStringLiteral("at"), out.at},
         {QStringLiteral("last"), out.lastPayment},
         {QStringLiteral("due"), out.cashDue},
         {QStringLiteral("counted"), out.counted},
         {QStringLiteral("diff"), out.difference}});
    // Reached only after the insert has run.
    t.commit();
    return true;
}

} // namespace lumvard

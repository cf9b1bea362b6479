#include "data/ledger/PaymentReports.h"

#include "data/DM.h"
#include "data/SqlCreateTable.h"
#include "data/ledger/AdvanceDeposits.h"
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
    if (kind < 0 || method < 0 || amount < 0) return s;
    for (int r = 0; r < payments.recordCount(); ++r) {
        const qint64 cents = ToCents(payments.value(r, amount).toDouble());
        const QString k = payments.value(r, kind).toString().trimmed();
        s.byMethod[payments.value(r, method).toString().trimmed()] += cents;
        if (k == PaymentKind::Forfeit) {
            if (cents > 0) s.forfeited += cents;
        } else {
            s.byKind[k] += cents;
        }
        s.total += cents;
        if (cents < 0) s.refunds += cents;
        ++s.count;
    }
    return s;
}

QString PaymentSumsText(const PaymentSums &s) {
    auto money = [](qint64 cents) { return formatPattern(QStringLiteral(",0.00元"), double(cents) / 100.0); };
    QStringList parts{QStringLiteral("共%1笔 合计: %2").arg(s.count).arg(money(s.total))};
    QStringList methods, kinds;
    for (auto it = s.byMethod.cbegin(); it != s.byMethod.cend(); ++it)
        methods << QStringLiteral("%1: %2").arg(it.key(), money(it.value()));
    for (auto it = s.byKind.cbegin(); it != s.byKind.cend(); ++it)
        kinds << QStringLiteral("%1: %2").arg(it.key(), money(it.value()));
    if (s.forfeited != 0) kinds << QStringLiteral("%1: %2(不动现金)").arg(kForfeitItem, money(s.forfeited));
    if (!methods.isEmpty()) parts << QStringLiteral("按方式 ") + methods.join(QStringLiteral("  "));
    if (!kinds.isEmpty()) parts << QStringLiteral("按类别 ") + kinds.join(QStringLiteral("  "));
    return parts.join(QLatin1Char('\n'));
}

QString LedgerStartText(const QDateTime &start) {
    if (!start.isValid()) return QStringLiteral("收款流水尚无记录");
    return QStringLiteral("收款流水自%1起记录").arg(formatDateTime(start));
}

QDateTime LedgerStart(platform::Connection &conn) {
    QSqlQuery q = conn.run(QStringLiteral("Select MIN(F111_02) from SKLSK"));
    const QDateTime start = q.next() ? platform::Connection::dateTimeFromStorage(q.value(0)) : QDateTime();
    q.finish();
    return start;
}

Shift OpenShift(platform::Connection &conn, const QString &operatorCode) {
    Shift s;
    s.operatorCode = operatorCode;
    {
        QSqlQuery q = conn.run(QStringLiteral("Select F115_04, F115_03 from JBJLK Where F115_02=:op "
                                              "order by F115_01 desc"),
                               {{QStringLiteral("op"), operatorCode}});
        if (q.next()) {
            s.afterPayment = q.value(0).toString().trimmed();
            s.since = platform::Connection::dateTimeFromStorage(q.value(1));
        }
    }
    QSqlQuery q =
        conn.run(QStringLiteral("Select MAX(F111_01) from SKLSK Where F111_03=:op and F111_01>:after"),
                 {{QStringLiteral("op"), operatorCode}, {QStringLiteral("after"), s.afterPayment}});
    if (q.next() && !q.value(0).isNull()) s.lastPayment = q.value(0).toString().trimmed();
    return s;
}

BoundStatement ShiftStatement(const Shift &shift) {
    // Up to the last payment shown, so the list and the handover cover the same rows.
    return {kPaymentSelect +
                QStringLiteral(" Where F111_03=:op and F111_01>:after and F111_01<=:last order by F111_01"),
            {{QStringLiteral("op"), shift.operatorCode},
             {QStringLiteral("after"), shift.afterPayment},
             {QStringLiteral("last"), shift.lastPayment}}};
}

bool HandOver(TFDM &dm, const Shift &shift, double cashDue, double counted, Handover &out) {
    platform::Connection &conn = dm.DBConn;
    platform::Transaction t(conn);
    if (conn.engine() == platform::Engine::PostgreSQL)
        conn.run(QStringLiteral("LOCK TABLE JBJLK IN SHARE ROW EXCLUSIVE MODE"));
    const Shift now = OpenShift(conn, shift.operatorCode);
    if (now.afterPayment != shift.afterPayment || now.lastPayment != shift.lastPayment) return false;
    out.number = NextSerialNo(dm, QStringLiteral("JBJLK"), QStringLiteral("F115_01"), 8, false);
    out.operatorCode = shift.operatorCode;
    out.at = Now();
    out.at = out.at.addMSecs(-out.at.time().msec());
    // A shift without payments keeps the point the previous one ended at.
    out.lastPayment = shift.lastPayment.isEmpty() ? shift.afterPayment : shift.lastPayment;
    out.cashDue = roundMoney(cashDue);
    out.counted = roundMoney(counted);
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
    t.commit();
    return true;
}

} // namespace lumvard

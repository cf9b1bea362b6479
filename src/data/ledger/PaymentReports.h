#pragma once
// What the ledger's reports read: the payments of a day ("收款日报表") and a cashier's shift from
// the end of their last handover ("交班报表"), each with its sums by method and by kind, and the
// handover that closes a shift (JBJLK).
#include "data/ledger/CashReports.h"

#include <QDateTime>
#include <QMap>
#include <QString>

namespace lumvard {

class TFDM;

namespace platform {
class Connection;
}

// The payments whose time lies within the day, by number.
BoundStatement PaymentDayStatement(const QDate &day);

// Sums of payments in cents.
struct PaymentSums {
    QMap<QString, qint64> byMethod;
    QMap<QString, qint64> byKind;
    qint64 total = 0;
    qint64 refunds = 0;   // the negative rows (paid back)
    qint64 forfeited = 0; // deposits kept as income ("定金没收"): no money moved, so in no other sum
    int count = 0;
    qint64 cash() const { return byMethod.value(QStringLiteral("现金")); }
};

// The sums of the rows an open query holds (columns F111_04, F111_05, F111_06). A forfeit's pair
// nets to nothing by method and in all; its income side is counted apart, not as a kind.
PaymentSums SumPayments(const platform::Query &payments);

// The sums as the reports show them under the list: the total, then by method, then by kind with the
// deposits kept, each amount to the cent ("合计: 1,234.50元  现金: 1,000.00元  ...").
QString PaymentSumsText(const PaymentSums &sums);
// From when the ledger counts: "收款流水自2026-03-10 09:00:00起记录", or that it holds nothing yet.
QString LedgerStartText(const QDateTime &start);

// The time of the first payment the ledger holds: the reports count from there (invalid: none yet).
QDateTime LedgerStart(platform::Connection &conn);

// A cashier's shift: the payments taken by `operatorCode` after the last one their previous
// handover covered.
struct Shift {
    QString operatorCode;
    QString afterPayment; // the last payment of the previous handover; empty for the first shift
    QDateTime since;      // that handover's time; invalid for the first shift
    QString lastPayment;  // the last payment of this shift; empty when it has none
};
Shift OpenShift(platform::Connection &conn, const QString &operatorCode);
// The shift's payments, by number.
BoundStatement ShiftStatement(const Shift &shift);

struct Handover {
    QString number; // F115_01
    QString operatorCode;
    QDateTime at;
    QString lastPayment;   // F115_04
    double cashDue = 0;    // F115_05: the shift's cash
    double counted = 0;    // F115_06: the cash the cashier counted
    double difference = 0; // F115_07: counted − due
};

// Records the handover of `shift` with the cash counted. False, nothing written, when the shift is
// no longer what was shown (another handover of the operator, or a payment taken meanwhile).
bool HandOver(TFDM &dm, const Shift &shift, double cashDue, double counted, Handover &out);

} // namespace lumvard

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

// The right a correction (冲正, 更正付款方式) of a payment taken before today takes, besides the
// window's: an action right of its own (data/security/OperatorRights).
inline const QString kPastPaymentRight = QStringLiteral("更正往日收款");

// The payments of a period report's criteria (收款日报表: a day, a range of days, a range of payment
// numbers), by number. The days are business days (the ledger's business-day column): a payment taken
// at 00:30 before the night audit belongs to the day still open (`openDay`, which also holds the rows
// an older workstation wrote without their day).
BoundStatement PaymentPeriodStatement(const PeriodCriteria &criteria, const QDate &openDay);
// What the criteria list, for a title: "2024-05-02", "2024-05-01至2024-05-02", "收款流水号00000003至…",
// "全部收款".
QString PaymentPeriodText(const PeriodCriteria &criteria);

// A cashier's shift: the payments taken by `operatorCode` since their last handover, or, for their
// first one, those of the open business day and after (the history before it is no shift's).
struct Shift {
    QString operatorCode;
    QString afterPayment; // the ledger's last payment at the previous handover; empty: none
    QDateTime since; // when it started: the previous handover, or the start of the first one's business day
    bool first = false;  // no handover before it
    QString lastPayment; // the last payment of this shift; empty when it has none
};
// The shift as it stands now; a first shift starts on the business day of `firstSince` (the open
// business day when invalid).
Shift OpenShift(platform::Connection &conn, const QString &operatorCode, const QDateTime &firstSince = {});
// The shift's payments, by number.
BoundStatement ShiftStatement(const Shift &shift);
// "本班自上次交班2024-05-02 09:00:00起", "本班自2024-05-02 00:00:00起(首班)".
QString ShiftStartText(const Shift &shift);

// The operator's handovers, the latest first: number, time, the previous handover's time (F115_03P,
// null for the first), cash due, counted and the difference (JBJLK's columns).
BoundStatement HandoverListStatement(const QString &operatorCode);

struct Handover {
    QString number; // F115_01
    QString operatorCode;
    QDateTime at;
    QDateTime since;       // when the shift started (not stored: the previous handover's time)
    QString lastPayment;   // F115_04
    double cashDue = 0;    // F115_05: the shift's cash
    double counted = 0;    // F115_06: the cash the cashier counted
    double difference = 0; // F115_07: counted − due
};

// Records the handover of `shift` with the cash counted; the next shift starts after the ledger's
// last payment at that moment (F115_04), so it never counts a row twice nor the history again. False,
// nothing written, when the shift is no longer what was shown (another handover of the operator, or
// a payment taken meanwhile).
bool HandOver(TFDM &dm, const Shift &shift, double cashDue, double counted, Handover &out);

} // namespace lumvard

#pragma once
// The checkout's money: what the guest paid in for the stay (deposits, supplements, a carried
// reservation deposit) by method, what the stay owes (the room charge and its charges not yet
// settled), and the settlement of the difference in one transaction: the room-income row, one income
// row per charge, what goes back by the methods chosen (by default those it came in) and what is
// still owed by the method chosen. After it the stay's payments add up to its charges exactly.
#include "data/ledger/ExtraCharges.h"
#include "data/ledger/MethodBalances.h"
#include "data/stays/FrontDesk.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace lumvard {

// The stay as the checkout shows it when its room is chosen.
struct StayAccount {
    QString checkInNo;
    double paidIn = 0;                  // everything paid in for the stay
    QList<MethodAmount> paidInByMethod; // the same by method (HeldByMethod; from before the ledger: cash)
    QList<ExtraCharge> charges;         // not yet settled
    double chargesTotal() const { return ChargesTotal(charges); }
};

StayAccount ReadStayAccount(platform::Connection &conn, const QString &checkInNo);

// How the checkout settles the money: the account the operator saw, what goes back by which method,
// and the method that collects what is then still owed.
struct CheckoutPayment {
    StayAccount seen;
    // Unset: DefaultRefunds. Set, it says how the guest was paid back, whatever the methods paid in.
    std::optional<QList<MethodAmount>> refunds;
    QString collectMethod = QStringLiteral("现金");
};

// The amount due: the room charge plus the charges, to the cent ("实际应收").
double AmountDue(double roomCharge, const StayAccount &account);

// What goes back when `due` is taken from what was paid in, the first paid first: the rest of each
// method, by that method (cash paid last goes back first). Nothing when the guest still owes.
QList<MethodAmount> DefaultRefunds(const StayAccount &account, double due);

// What is still to collect after `refunds` went back: due − paid in + refunds, to the cent; negative
// when the refunds leave part of the guest's money with the house.
double AmountToCollect(double due, const StayAccount &account, const QList<MethodAmount> &refunds);

// Why `payment` cannot settle a stay whose amount due is `due`: a refund without a method or refused
// by kRefundRule, refunds that leave part of the guest's money with the house, nothing to collect
// with. Empty when it can.
QString CheckoutPaymentRefusal(double due, const CheckoutPayment &payment);

// Settles the stay as SettleCheckIn does and, in the same transaction, writes an income row per
// charge (item name as F105_04, its amount as F105_07), marks the charges settled, and records what
// goes back ("退款", negative, one row per method) and what is still owed ("结算", by the collecting
// method), each naming the settlement: the stay's payments then add up to its charges; the stay's
// registered people get their departure (registration::RecordDeparture). False,
// nothing written, when the stay was closed meanwhile or what it holds or owes is no longer what the
// operator saw (a supplement or a charge taken at another workstation; a payment put right by method
// changes neither). A payment CheckoutPaymentRefusal refuses raises lumvard::Error, nothing written.
bool SettleStay(TFDM &dm, const QString &checkInNo, Settlement &settlement, const CheckoutPayment &payment);

// A line of the bill: the room charge, each charge, each payment in and out.
struct BillLine {
    QString text; // "住宿费", "洗衣 1×30.34", "押金(微信)", "退款(现金)"
    double amount = 0;
};
// A settled stay's bill: its lines and its sums.
struct Bill {
    QList<BillLine> lines; // the room charge, the settled charges, every payment in the order taken
    double due = 0;        // "结帐金额": the room charge and the charges
    double paidIn = 0;     // everything paid in before the settlement
    double paidBack = 0;   // what the settlement paid back (0 or more)
    double collected = 0;  // what the settlement collected
    QDateTime settledAt;   // when it was settled (F105_09)
};
Bill ReadBill(platform::Connection &conn, const QString &checkInNo, const QString &settlementNo);

// Shown when the stay's money changed after the room was chosen.
inline const QString kStayChangedMessage =
    QStringLiteral("该房间的押金或消费已由其他收银台改变,请刷新后重新选择!");

} // namespace lumvard

#pragma once
// The checkout's money: what the guest paid in for the stay (deposits, supplements, a carried
// reservation deposit), what the stay owes (the room charge and its charges not yet settled), and
// the settlement that writes it all in one transaction: the room-income row, one income row per
// charge, the refund of what was paid in and the amount collected, each with its method. After it
// the stay's payments add up to its charges exactly.
#include "data/ledger/ExtraCharges.h"
#include "data/stays/FrontDesk.h"

#include <QList>
#include <QString>

namespace lumvard {

// The stay as the checkout shows it when its room is chosen.
struct StayAccount {
    QString checkInNo;
    double paidIn = 0;          // "应退押金": everything paid in for the stay
    QList<ExtraCharge> charges; // not yet settled
    double chargesTotal() const { return ChargesTotal(charges); }
};

StayAccount ReadStayAccount(platform::Connection &conn, const QString &checkInNo);

// How the checkout settles the money: the account the operator saw and the two methods.
struct CheckoutPayment {
    StayAccount seen;
    QString refundMethod = QStringLiteral("现金");  // paying back what was paid in
    QString collectMethod = QStringLiteral("现金"); // taking the room charge and the charges
};

// The amount due: the room charge plus the charges, to the cent ("实际应收").
double AmountDue(double roomCharge, const StayAccount &account);

// Settles the stay as SettleCheckIn does and, in the same transaction, writes an income row per
// charge (item name as F105_04, its amount as F105_07), marks the charges settled, and records the
// refund of what was paid in ("退款", negative) and the amount collected ("结算"), both naming the
// settlement. False, nothing written, when the stay was closed meanwhile or its payments or charges
// are no longer what the operator saw (a supplement or a charge taken at another workstation).
bool SettleStay(TFDM &dm, const QString &checkInNo, Settlement &settlement, const CheckoutPayment &payment);

// A line of the bill: the room charge, each charge, each payment in and out.
struct BillLine {
    QString text; // "住宿费", "洗衣 1×30.34", "押金(现金)", "退款(现金)"
    double amount = 0;
};
// The lines of a settled stay's bill: the settlement's room charge, the stay's settled charges, and
// every payment of the stay in the order taken.
QList<BillLine> BillLines(platform::Connection &conn, const QString &checkInNo, const QString &settlementNo);

// Shown when the stay's money changed after the room was chosen.
inline const QString kStayChangedMessage =
    QStringLiteral("该房间的押金或消费已由其他收银台改变,请刷新后重新选择!");

} // namespace lumvard

/*
 * Works out and records a stay's checkout money. ReadStayAccount gathers what the guest paid in,
 * by method, and the open extras. AmountDue, DefaultRefunds and AmountToCollect turn that into the
 * figures, and CheckoutPaymentRefusal vets the chosen refunds and collection. SettleStay re-reads
 * the account inside SettleCheckIn and answers false if it differs from what was seen. Otherwise
 * it writes one KRXFK row per extra, marks the extras settled and records refund and collection
 * ledger rows, which ReadBill later reads back to rebuild the bill. All sums are compared in whole
 * cents through ToCents.
 */
#include "data/stays/Checkout.h"

#include "data/DM.h"
#include "data/ledger/Amounts.h"
#include "data/ledger/Ledger.h"
#include "data/ledger/RoomCharges.h"
#include "foundation/Errors.h"
#include "foundation/TextFormats.h"
#include "platform/Command.h"
#include "platform/Connection.h"

#include <QSqlQuery>

namespace lumvard {

namespace {

// The stay's extras only: its room-charge rows (RoomCharges.h) are settled as the settlement's "住宿费".
QString extrasOnly(platform::Connection &conn) {
    // Without the room-charge columns every XFRZK row is an extra, so the %1 in the queries stays
    // empty.
    return RoomChargeColumns(conn) ? QStringLiteral(" and F112_14=:extra") : QString();
}

// Compares in order, by number and by amount in cents, so the same charges read in a different
// order count as changed.
bool sameCharges(const QList<ExtraCharge> &a, const QList<ExtraCharge> &b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].number != b[i].number || ToCents(a[i].amount) != ToCents(b[i].amount)) return false;
    return true;
}

qint64 refundCents(const QList<MethodAmount> &refunds) {
    qint64 cents = 0;
    for (const MethodAmount &r : refunds)
        cents += ToCents(r.amount);
    return cents;
}

QString money(double value) {
    return formatPattern(QStringLiteral("0.00"), value);
}

} // namespace

StayAccount ReadStayAccount(platform::Connection &conn, const QString &checkInNo) {
    StayAccount a;
    a.checkInNo = checkInNo;
    a.paidIn = StayPaidIn(conn, checkInNo);
    a.paidInByMethod = HeldByMethod(conn, LedgerDocument::Stay, checkInNo);
    // The part of the deposit of a stay from before the ledger that no row records came in cash,
    // at check-in: before everything else.
    const qint64 unrecorded = ToCents(a.paidIn) - ToCents(MethodsTotal(a.paidInByMethod));
    if (unrecorded != 0)
        a.paidInByMethod = MergeByMethod(
            QList<MethodAmount>{{QStringLiteral("现金"), double(unrecorded) / 100.0}} + a.paidInByMethod);
    a.charges = OpenCharges(conn, checkInNo);
    return a;
}

double AmountDue(double roomCharge, const StayAccount &account) {
    // Both parts are summed in cents before converting back, so no floating-point drift is added.
    return double(ToCents(roomCharge) + ToCents(account.chargesTotal())) / 100.0;
}

// The surplus, paid in minus due, is refunded from the latest method backwards, taking from each
// at most what it holds and skipping entries with nothing held. prepend keeps the paid-in order.
// Example: [现金 200, 银行卡 300] with due 350 gives back = 150, taken from 银行卡, so the result is [银行卡
// 150]. When due ≥ paidIn the list is empty.
QList<MethodAmount> DefaultRefunds(const StayAccount &account, double due) {
    qint64 back = ToCents(account.paidIn) - ToCents(due);
    QList<MethodAmount> refunds;
    for (qsizetype i = account.paidInByMethod.size() - 1; i >= 0 && back > 0; --i) {
        const qint64 held = ToCents(account.paidInByMethod[i].amount);
        if (held <= 0) continue;
        const qint64 part = std::min(held, back);
        refunds.prepend({account.paidInByMethod[i].method, double(part) / 100.0});
        back -= part;
    }
    return refunds;
}

double AmountToCollect(double due, const StayAccount &account, const QList<MethodAmount> &refunds) {
    // Example continuing: 350 − 500 + 150 = 0, so nothing is collected. A negative result means
    // the refunds fall short of the surplus.
    return double(ToCents(due) - ToCents(account.paidIn) + refundCents(refunds)) / 100.0;
}

QString CheckoutPaymentRefusal(double due, const CheckoutPayment &pay) {
    // When the operator chose no refunds, the default split is what gets judged.
    const QList<MethodAmount> refunds = pay.refunds.value_or(DefaultRefunds(pay.seen, due));
    for (const MethodAmount &r : refunds) {
        const TypedAmount amount = JudgeAmount(r.amount, kRefundRule);
        if (!amount.accepted()) return amount.refusal;
        if (ToCents(amount.value) != 0 && r.method.trimmed().isEmpty())
            return QStringLiteral("退还方式不能为空!");
    }
    const double collect = AmountToCollect(due, pay.seen, refunds);
    // Example: paidIn 500, due 350 and refunds of 100 give collect −50. The message names the
    // least total, 150.
    if (collect < 0)
        return QStringLiteral("退还金额合计不能少于%1元!")
            .arg(money(double(ToCents(pay.seen.paidIn) - ToCents(due)) / 100.0));
    const TypedAmount collected = JudgeAmount(collect, {QStringLiteral("补收金额"), AmountSign::NotNegative});
    if (!collected.accepted()) return collected.refusal;
    // A method is required only when a non-zero number of cents is to be collected.
    if (ToCents(collect) != 0 && pay.collectMethod.trimmed().isEmpty())
        return QStringLiteral("收款方式不能为空!");
    return {};
}

Bill ReadBill(platform::Connection &conn, const QString &checkInNo, const QString &settlementNo) {
    Bill bill;
    qint64 due = 0;
    {
        // The settlement's own KRXFK row gives the room-charge line, its amount (the start of due)
        // and the settlement time.
        QSqlQuery q =
            conn.run(QStringLiteral("Select F105_04, F105_07, F105_09 from KRXFK Where F105_01=:no"),
                     {{QStringLiteral("no"), settlementNo}});
        if (q.next()) {
            bill.lines.append({q.value(0).toString().trimmed(), q.value(1).toDouble()});
            due += ToCents(q.value(1).toDouble());
            bill.settledAt = platform::Connection::dateTimeFromStorage(q.value(2));
        }
    }
    {
        // Only extras already marked settled are listed, each shown as item, price and quantity.
        QSqlQuery q = conn.run(QStringLiteral("Select F112_04, F112_05, F112_06, F112_07 from XFRZK Where "
                                              "F112_02=:stay and F112_10=:settled%1 order by F112_01")
                                   .arg(extrasOnly(conn)),
                               {{QStringLiteral("stay"), checkInNo},
                                {QStringLiteral("settled"), ChargeState::Settled},
                                {QStringLiteral("extra"), ChargeKind::Extra}});
        while (q.next()) {
            bill.lines.append({QStringLiteral("%1 %2×%3")
                                   .arg(q.value(0).toString().trimmed(), formatGeneral(q.value(1).toDouble()),
                                        formatGeneral(q.value(2).toDouble())),
                               q.value(3).toDouble()});
            due += ToCents(q.value(3).toDouble());
        }
    }
    qint64 back = 0, collected = 0;
    QSqlQuery q =
        conn.run(QStringLiteral("Select F111_04, F111_05, F111_06, F111_11 from SKLSK Where "
                                "F111_09=:kind and F111_10=:no order by F111_01"),
                 {{QStringLiteral("kind"), LedgerDocument::Stay}, {QStringLiteral("no"), checkInNo}});
    // Every ledger row of the stay appears on the bill. Only the rows carrying this settlement
    // number count towards paid back and collected.
    while (q.next()) {
        const QString kind = q.value(0).toString().trimmed();
        const QString method = q.value(1).toString().trimmed();
        const double amount = q.value(2).toDouble();
        // When the method matches the kind the label is shown once; otherwise the label is
        // "kind(method)".
        bill.lines.append({method == kind ? kind : QStringLiteral("%1(%2)").arg(kind, method), amount});
        if (q.value(3).toString().trimmed() != settlementNo) continue;
        // Refund rows are stored negative (SettleStay records −amount), so subtracting yields a
        // positive total paid back.
        if (kind == PaymentKind::Refund) back -= ToCents(amount);
        if (kind == PaymentKind::Collected) collected += ToCents(amount);
    }
    bill.due = double(due) / 100.0;
    bill.paidBack = double(back) / 100.0;
    bill.collected = double(collected) / 100.0;
    // After the settlement the stay's money adds up: paid in − paid back + collected = due.
    bill.paidIn = double(due + back - collected) / 100.0;
    return bill;
}

bool SettleStay(TFDM &dm, const QString &checkInNo, Settlement &s, const CheckoutPayment &pay) {
    // The figures are validated against the account as the operator saw it, before anything is
    // written.
    if (const QString refusal = CheckoutPaymentRefusal(AmountDue(s.charge, pay.seen), pay);
        !refusal.isEmpty())
        throw Error(refusal);
    return SettleCheckIn(dm, checkInNo, s, [&] {
        platform::Connection &conn = dm.DBConn;
        // The stay's row is locked by its closing: a supplement or charge from another workstation
        // either came before (and is seen here) or finds the stay closed.
        const StayAccount now = ReadStayAccount(conn, checkInNo);
        // A payment put right by method meanwhile leaves the sums as seen: the refunds chosen are
        // what the guest was given back, whatever the methods paid in now read.
        if (ToCents(now.paidIn) != ToCents(pay.seen.paidIn) || !sameCharges(now.charges, pay.seen.charges))
            return false;
        QString guest;
        {
            QSqlQuery q = conn.run(QStringLiteral("Select F104_09 from RZK Where F104_01=:no"),
                                   {{QStringLiteral("no"), checkInNo}});
            if (q.next()) guest = q.value(0).toString().trimmed();
        }
        // Each open extra gets its own settlement number and a KRXFK row in category 消费. The day
        // column holds midnight of settledOn.
        for (const ExtraCharge &c : now.charges) {
            const QString number = NextSettlementNumber(dm);
            platform::Command::run(
                conn,
                QStringLiteral(
                    "Insert into KRXFK (F105_01, F105_02, F105_03, F105_04, F105_05, F105_06, F105_07, "
                    "F105_08, F105_09, F105_10, F105_11) values (:no, :room, :category, :item, :price, "
                    ":qty, :amount, :op, :at, :day, :month)"),
                {{QStringLiteral("no"), number},
                 {QStringLiteral("room"), s.room},
                 {QStringLiteral("category"), QStringLiteral("消费")},
                 {QStringLiteral("item"), c.item},
                 {QStringLiteral("price"), c.price},
                 {QStringLiteral("qty"), c.quantity},
                 {QStringLiteral("amount"), c.amount},
                 {QStringLiteral("op"), s.operatorCode},
                 {QStringLiteral("at"), s.cashierTime},
                 {QStringLiteral("day"), QDateTime(s.settledOn, QTime(0, 0))},
                 {QStringLiteral("month"), formatMonth(s.settledOn)}});
        }
        const int settled = platform::Command::run(
            conn,
            QStringLiteral("Update XFRZK set F112_10=:settled Where F112_02=:stay and F112_10=:open%1")
                .arg(extrasOnly(conn)),
            {{QStringLiteral("settled"), ChargeState::Settled},
             {QStringLiteral("stay"), checkInNo},
             {QStringLiteral("open"), ChargeState::Open},
             {QStringLiteral("extra"), ChargeKind::Extra}});
        // The number of rows marked settled must equal the number of charges read. A mismatch
        // means the stay's extras changed, and the lambda gives up.
        if (settled != now.charges.size()) return false;

        Payment base;
        base.operatorCode = s.operatorCode;
        base.room = s.room;
        base.guest = guest;
        base.documentKind = LedgerDocument::Stay;
        base.documentNo = checkInNo;
        base.settlementNo = s.number;
        const double due = AmountDue(s.charge, now);
        // MergeByMethod joins entries of the same method, so at most one refund row is written per
        // method. Since the sums matched, the defaults here equal the ones the operator saw.
        const QList<MethodAmount> refunds = MergeByMethod(pay.refunds.value_or(DefaultRefunds(now, due)));
        for (const MethodAmount &r : refunds) {
            Payment refund = base;
            refund.kind = PaymentKind::Refund;
            refund.method = r.method;
            // Stored negative, the form in which ReadBill reads refunds back.
            refund.amount = -r.amount;
            RecordPayment(conn, refund);
        }
        const double collect = AmountToCollect(due, now, refunds);
        // A collection row is written only when a non-zero number of cents is to be collected.
        if (ToCents(collect) != 0) {
            Payment collected = base;
            collected.kind = PaymentKind::Collected;
            collected.method = pay.collectMethod;
            collected.amount = collect;
            RecordPayment(conn, collected);
        }
        return true;
    });
}

} // namespace lumvard

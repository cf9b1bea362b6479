#include "data/stays/Checkout.h"

#include "data/DM.h"
#include "data/ledger/Ledger.h"
#include "foundation/TextFormats.h"
#include "platform/Command.h"
#include "platform/Connection.h"

#include <QSqlQuery>

namespace lumvard {

namespace {

bool sameCharges(const QList<ExtraCharge> &a, const QList<ExtraCharge> &b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].number != b[i].number || ToCents(a[i].amount) != ToCents(b[i].amount)) return false;
    return true;
}

} // namespace

StayAccount ReadStayAccount(platform::Connection &conn, const QString &checkInNo) {
    StayAccount a;
    a.checkInNo = checkInNo;
    a.paidIn = StayPaidIn(conn, checkInNo);
    a.charges = OpenCharges(conn, checkInNo);
    return a;
}

double AmountDue(double roomCharge, const StayAccount &account) {
    return double(ToCents(roomCharge) + ToCents(account.chargesTotal())) / 100.0;
}

QList<BillLine> BillLines(platform::Connection &conn, const QString &checkInNo, const QString &settlementNo) {
    QList<BillLine> lines;
    {
        QSqlQuery q = conn.run(QStringLiteral("Select F105_04, F105_07 from KRXFK Where F105_01=:no"),
                               {{QStringLiteral("no"), settlementNo}});
        if (q.next()) lines.append({q.value(0).toString().trimmed(), q.value(1).toDouble()});
    }
    {
        QSqlQuery q = conn.run(
            QStringLiteral("Select F112_04, F112_05, F112_06, F112_07 from XFRZK Where "
                           "F112_02=:stay and F112_10=:settled order by F112_01"),
            {{QStringLiteral("stay"), checkInNo}, {QStringLiteral("settled"), ChargeState::Settled}});
        while (q.next())
            lines.append({QStringLiteral("%1 %2×%3")
                              .arg(q.value(0).toString().trimmed(), formatGeneral(q.value(1).toDouble()),
                                   formatGeneral(q.value(2).toDouble())),
                          q.value(3).toDouble()});
    }
    QSqlQuery q =
        conn.run(QStringLiteral("Select F111_04, F111_05, F111_06 from SKLSK Where F111_09=:kind and "
                                "F111_10=:no order by F111_01"),
                 {{QStringLiteral("kind"), LedgerDocument::Stay}, {QStringLiteral("no"), checkInNo}});
    while (q.next()) {
        const QString kind = q.value(0).toString().trimmed();
        const QString method = q.value(1).toString().trimmed();
        lines.append(
            {method == kind ? kind : QStringLiteral("%1(%2)").arg(kind, method), q.value(2).toDouble()});
    }
    return lines;
}

bool SettleStay(TFDM &dm, const QString &checkInNo, Settlement &s, const CheckoutPayment &pay) {
    return SettleCheckIn(dm, checkInNo, s, [&] {
        platform::Connection &conn = dm.DBConn;
        // The stay's row is locked by its closing: a supplement or charge from another workstation
        // either came before (and is seen here) or finds the stay closed.
        const StayAccount now = ReadStayAccount(conn, checkInNo);
        if (ToCents(now.paidIn) != ToCents(pay.seen.paidIn) || !sameCharges(now.charges, pay.seen.charges))
            return false;
        QString guest;
        {
            QSqlQuery q = conn.run(QStringLiteral("Select F104_09 from RZK Where F104_01=:no"),
                                   {{QStringLiteral("no"), checkInNo}});
            if (q.next()) guest = q.value(0).toString().trimmed();
        }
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
            conn, QStringLiteral("Update XFRZK set F112_10=:settled Where F112_02=:stay and F112_10=:open"),
            {{QStringLiteral("settled"), ChargeState::Settled},
             {QStringLiteral("stay"), checkInNo},
             {QStringLiteral("open"), ChargeState::Open}});
        if (settled != now.charges.size()) return false;

        Payment base;
        base.operatorCode = s.operatorCode;
        base.room = s.room;
        base.guest = guest;
        base.documentKind = LedgerDocument::Stay;
        base.documentNo = checkInNo;
        base.settlementNo = s.number;
        if (ToCents(now.paidIn) != 0) {
            Payment refund = base;
            refund.kind = PaymentKind::Refund;
            refund.method = pay.refundMethod;
            refund.amount = -now.paidIn;
            RecordPayment(conn, refund);
        }
        const double due = AmountDue(s.charge, now);
        if (ToCents(due) != 0) {
            Payment collected = base;
            collected.kind = PaymentKind::Collected;
            collected.method = pay.collectMethod;
            collected.amount = due;
            RecordPayment(conn, collected);
        }
        return true;
    });
}

} // namespace lumvard

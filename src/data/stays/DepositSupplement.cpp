#include "data/stays/DepositSupplement.h"

#include "data/ledger/Ledger.h"
#include "foundation/TextFormats.h"
#include "platform/Command.h"

#include <QSqlQuery>
#include <cmath>

namespace lumvard {

SupplementAmount ReadSupplementAmount(const QString &text) {
    SupplementAmount a;
    const QString typed = text.trimmed();
    if (typed.isEmpty()) {
        a.refusal = kDepositZeroMessage;
        return a;
    }
    bool ok = false;
    a.value = parseNumber(typed, &ok);
    if (!ok)
        a.refusal = QStringLiteral("补交金额\"%1\"不是有效的数字!").arg(typed);
    else if (a.value < 0)
        a.refusal = QStringLiteral("补交金额不能为负数!");
    else if (a.value == 0)
        a.refusal = kDepositZeroMessage; // "0.0" adds nothing either
    return a;
}

bool SupplementDeposit(platform::Connection &connection, const QString &checkInNo, double seenDeposit,
                       double amount, const QString &method, const QString &operatorCode) {
    platform::Transaction t(connection);
    const double deposit = roundMoney(seenDeposit + amount);
    // Deposits are money: a difference below a hundredth of a cent is the same value read back.
    const int rows = platform::Command::run(
        connection,
        QStringLiteral("Update RZK set F104_07=:deposit, F104_08=coalesce(F104_06,0)+:total "
                       "Where F104_01=:no and F104_16=:open and abs(coalesce(F104_07,0)-:seen)<0.0001"),
        {{QStringLiteral("deposit"), deposit},
         {QStringLiteral("total"), deposit},
         {QStringLiteral("no"), checkInNo},
         {QStringLiteral("open"), QStringLiteral("否")},
         {QStringLiteral("seen"), seenDeposit}});
    if (rows != 1) return false;
    QSqlQuery q = connection.run(QStringLiteral("Select F104_02, F104_09 from RZK Where F104_01=:no"),
                                 {{QStringLiteral("no"), checkInNo}});
    Payment p;
    if (q.next()) {
        p.room = q.value(0).toString().trimmed();
        p.guest = q.value(1).toString().trimmed();
    }
    q.finish();
    p.operatorCode = operatorCode;
    p.kind = PaymentKind::Supplement;
    p.method = method;
    p.amount = amount;
    p.documentKind = LedgerDocument::Stay;
    p.documentNo = checkInNo;
    RecordPayment(connection, p);
    t.commit();
    return true;
}

} // namespace lumvard

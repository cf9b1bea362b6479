#include "data/stays/DepositSupplement.h"

#include "data/audit/BusinessDay.h"
#include "data/ledger/Amounts.h"
#include "data/ledger/Ledger.h"
#include "foundation/TextFormats.h"
#include "platform/Command.h"

#include <QSqlQuery>
#include <cmath>

namespace lumvard {

SupplementAmount ReadSupplementAmount(const QString &text) {
    SupplementAmount a;
    const TypedAmount typed = ReadAmount(text, kSupplementRule, true);
    a.value = typed.value;
    // Nothing, or "0.0", adds nothing: told as the deposit's zero.
    if (typed.problem == AmountProblem::Sign && typed.value == 0)
        a.refusal = kDepositZeroMessage;
    else
        a.refusal = typed.refusal;
    return a;
}

bool SupplementDeposit(platform::Connection &connection, const QString &checkInNo, double seenDeposit,
                       double amount, const QString &method, const QString &operatorCode) {
    amount = CheckAmount(amount, kSupplementRule);
    // The stay's deposit is one amount too: it stays within the house limit.
    const double deposit = CheckAmount(seenDeposit + amount, kDepositRule);
    platform::Transaction t(connection);
    LockBusinessDay(connection); // before the stay's row, as the night audit takes them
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

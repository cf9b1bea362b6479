#include "data/security/OperatorRights.h"

#include "data/AppContext.h"
#include "data/ledger/PaymentReports.h"
#include "platform/Connection.h"

#include <QSqlQuery>

namespace lumvard {

bool OperatorHasRight(platform::Connection &conn, const AppContextRecord &ctx, const QString &caption) {
    if (ctx.OperatorName == QLatin1String("SuperOper")) return true;
    if (caption.isEmpty()) return false;
    try {
        QSqlQuery q = conn.run(QStringLiteral("Select F107_04 from CZYK Where F107_01=:id"),
                               {{QStringLiteral("id"), ctx.OperatorId}});
        const QString rights = q.next() ? q.value(0).toString() : QString();
        q.finish();
        return rights.contains(caption);
    } catch (const std::exception &) {
        return false;
    }
}

const QList<ActionRight> &ActionRights() {
    static const QList<ActionRight> rights = {
        {QStringLiteral("报表"), kPastPaymentRight},
    };
    return rights;
}

} // namespace lumvard

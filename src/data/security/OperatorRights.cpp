#include "data/security/OperatorRights.h"

#include "data/AppContext.h"
#include "data/ledger/PaymentReports.h"
#include "data/registration/DocumentMask.h"
#include "data/security/LoginLog.h"
#include "platform/WriterTurns.h"

#include <QMap>
#include <QSet>
#include <QSqlQuery>

namespace lumvard {

bool RightAllowed(const QString &caption, const QString &rights) {
    if (caption.isEmpty()) return false;
    for (const QStringView item : QStringView(rights).split(u';'))
        if (item.trimmed() == caption) return true;
    return false;
}

const QList<NewRight> &NewRights() {
    static const QList<NewRight> rights = {
        {QStringLiteral("房态日历"), QStringLiteral("客房管理")},
        // The housekeepers' board: whoever keeps the rooms.
        {QStringLiteral("客房清洁"), QStringLiteral("客房管理")},
        {QStringLiteral("客房预订"), QStringLiteral("销售管理")},
        {QStringLiteral("预订查询"), QStringLiteral("销售管理")},
        {QStringLiteral("今日抵离"), QStringLiteral("销售管理")},
        {QStringLiteral("消费入帐"), QStringLiteral("前台收银")},
        {QStringLiteral("经营指标"), QStringLiteral("经理查询")},
        {QStringLiteral("收款日报表"), QStringLiteral("报表")},
        {QStringLiteral("交班报表"), QStringLiteral("报表")},
        // Who logged in, failed and when: for whoever keeps the operators, not every holder of 系统维护
        // (a clerk may hold it for 口令设置 alone).
        {QStringLiteral("登录日志"), QStringLiteral("操作员设置")},
        // The police upload is front-desk work; whoever registered guests saw their numbers whole
        // before numbers were masked, and keeps seeing them.
        {QStringLiteral("旅客信息上传"), QStringLiteral("前台收银")},
        {QStringLiteral("查看证件号码"), QStringLiteral("入住登记")},
        // Closing the day settles who has not come and who has not left, deposits kept or paid back
        // and overstays: the work of whoever checks guests out and settles their money, not of every
        // clerk of the front desk.
        {QStringLiteral("夜审"), QStringLiteral("退房登记")},
        // Open to everyone before they were rights of their own: item prices are kept by whoever
        // keeps the rooms' prices, the server connection by whoever keeps the operators.
        {QStringLiteral("消费项目设置"), QStringLiteral("编辑客房")},
        {QStringLiteral("设置数据库连接"), QStringLiteral("操作员设置")},
    };
    return rights;
}

QList<RightGrant> GrantNewRights(platform::Connection &conn, const QDateTime &now,
                                 const QList<NewRight> &rights) {
    if (!LoginLogHasDetail(conn)) return {};
    platform::Transaction tx(conn);
    // Two workstations starting at once: the second waits here and then finds the first one's rows
    // (SQLite's write lock is taken when the transaction begins).
    platform::TakeWriterTurn(conn, kLoginLogTable);
    QSet<QString> met;
    {
        QSqlQuery q = conn.run(QStringLiteral("SELECT DISTINCT F114_06 FROM DLRZK WHERE F114_05 = :granted"),
                               {{QStringLiteral("granted"), kLoginRightGranted}});
        while (q.next())
            met.insert(q.value(0).toString());
    }
    QList<NewRight> due;
    for (const NewRight &r : rights)
        if (!met.contains(r.caption)) due << r;
    if (due.isEmpty()) return {};

    QMap<int, QString> seen; // each operator's rights as read, by code
    {
        QSqlQuery q = conn.run(QStringLiteral("SELECT F107_01, F107_04 FROM CZYK ORDER BY F107_01"));
        while (q.next())
            seen.insert(q.value(0).toInt(), q.value(1).toString());
    }
    QMap<int, QString> given = seen;
    QList<RightGrant> grants;
    for (const NewRight &r : due) {
        RightGrant g{r.caption, {}};
        for (auto it = given.begin(); it != given.end(); ++it)
            if (RightAllowed(r.heldWith, it.value()) && !RightAllowed(r.caption, it.value())) {
                it.value() += r.caption + QLatin1Char(';');
                g.operators << QString::number(it.key());
            }
        grants << g;
    }
    for (auto it = given.cbegin(); it != given.cend(); ++it) {
        if (it.value() == seen.value(it.key())) continue;
        const int written = conn.execute(
            QStringLiteral(
                "UPDATE CZYK SET F107_04 = :rights WHERE F107_01 = :code AND COALESCE(F107_04, '') = :seen"),
            {{QStringLiteral("rights"), it.value()},
             {QStringLiteral("code"), it.key()},
             {QStringLiteral("seen"), seen.value(it.key())}});
        if (written == 1) continue;
        // Changed meanwhile (an administrator saving): that change stands.
        for (RightGrant &g : grants)
            g.operators.removeAll(QString::number(it.key()));
    }
    const QString workstation = WorkstationName();
    for (const RightGrant &g : grants) {
        if (g.operators.isEmpty())
            WriteLoginLog(conn, QString(), kLoginRightGranted, now, workstation, g.caption);
        for (const QString &code : g.operators)
            WriteLoginLog(conn, code, kLoginRightGranted, now, workstation, g.caption);
    }
    tx.commit();
    return grants;
}

bool OperatorHasRight(platform::Connection &conn, const AppContextRecord &ctx, const QString &caption) {
    if (ctx.OperatorName == QLatin1String("SuperOper")) return true;
    if (caption.isEmpty()) return false;
    try {
        QSqlQuery q = conn.run(QStringLiteral("Select F107_04 from CZYK Where F107_01=:id"),
                               {{QStringLiteral("id"), ctx.OperatorId}});
        const QString rights = q.next() ? q.value(0).toString() : QString();
        q.finish();
        return RightAllowed(caption, rights);
    } catch (const std::exception &) {
        return false;
    }
}

const QList<ActionRight> &ActionRights() {
    static const QList<ActionRight> rights = {
        {QStringLiteral("前台收银"), registration::kViewDocumentNumbersRight},
        {QStringLiteral("报表"), kPastPaymentRight},
    };
    return rights;
}

} // namespace lumvard

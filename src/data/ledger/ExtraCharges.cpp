#include "data/ledger/ExtraCharges.h"

#include "data/DM.h"
#include "data/SqlCreateTable.h"
#include "data/ledger/Amounts.h"
#include "data/ledger/Ledger.h"
#include "foundation/Clock.h"
#include "foundation/Errors.h"
#include "foundation/TextFormats.h"
#include "platform/Command.h"
#include "platform/Connection.h"

#include <QSqlQuery>

namespace lumvard {

namespace {
constexpr int kChargeNumberAttempts = 20;
}

bool AddCharge(TFDM &dm, ExtraCharge &c) {
    if (c.item.trimmed().isEmpty()) throw Error(QStringLiteral("消费项目不能为空!"));
    if (const QString refusal = QuantityRefusal(c.quantity); !refusal.isEmpty()) throw Error(refusal);
    c.price = CheckAmount(c.price, kChargePriceRule);
    c.amount = CheckAmount(c.quantity * c.price, kChargeAmountRule);
    if (!c.at.isValid()) c.at = Now();
    c.state = ChargeState::Open;
    for (int attempt = 1;; ++attempt) {
        c.number = NextSerialNo(dm, QStringLiteral("XFRZK"), QStringLiteral("F112_01"), 8, false);
        try {
            platform::Transaction t(dm.DBConn);
            // Only to a stay still open: its row is locked, so a checkout waits for this charge.
            const int open = platform::Command::run(
                dm.DBConn,
                QStringLiteral(
                    "Update RZK set F104_16=F104_16 Where F104_01=:no and F104_02=:room and F104_16=:open"),
                {{QStringLiteral("no"), c.checkInNo},
                 {QStringLiteral("room"), c.room},
                 {QStringLiteral("open"), QStringLiteral("否")}});
            if (open != 1) return false;
            platform::Command::run(
                dm.DBConn,
                QStringLiteral(
                    "Insert into XFRZK (F112_01, F112_02, F112_03, F112_04, F112_05, F112_06, F112_07, "
                    "F112_08, F112_09, F112_10, F112_11) values (:no, :stay, :room, :item, :qty, "
                    ":price, :amount, :at, :op, :state, '')"),
                {{QStringLiteral("no"), c.number},
                 {QStringLiteral("stay"), c.checkInNo},
                 {QStringLiteral("room"), c.room},
                 {QStringLiteral("item"), c.item.trimmed()},
                 {QStringLiteral("qty"), c.quantity},
                 {QStringLiteral("price"), c.price},
                 {QStringLiteral("amount"), c.amount},
                 {QStringLiteral("at"), c.at},
                 {QStringLiteral("op"), c.operatorCode},
                 {QStringLiteral("state"), c.state}});
            t.commit();
            return true;
        } catch (const platform::DbError &e) {
            // Another workstation took the number meanwhile: the next free one.
            if (!e.isUniqueViolation() || attempt >= kChargeNumberAttempts) throw;
        }
    }
}

bool ReverseCharge(platform::Connection &conn, const QString &number, const QString &reason) {
    if (reason.trimmed().isEmpty()) throw Error(QStringLiteral("冲销原因不能为空!"));
    return platform::Command::run(conn,
                                  QStringLiteral("Update XFRZK set F112_10=:reversed, F112_11=:reason "
                                                 "Where F112_01=:no and F112_10=:open"),
                                  {{QStringLiteral("reversed"), ChargeState::Reversed},
                                   {QStringLiteral("reason"), reason.trimmed()},
                                   {QStringLiteral("no"), number},
                                   {QStringLiteral("open"), ChargeState::Open}}) == 1;
}

QList<ExtraCharge> OpenCharges(platform::Connection &conn, const QString &checkInNo) {
    QSqlQuery q =
        conn.run(QStringLiteral("Select F112_01, F112_03, F112_04, F112_05, F112_06, F112_07, F112_08, "
                                "F112_09 from XFRZK Where F112_02=:stay and F112_10=:open "
                                "order by F112_01"),
                 {{QStringLiteral("stay"), checkInNo}, {QStringLiteral("open"), ChargeState::Open}});
    QList<ExtraCharge> out;
    while (q.next()) {
        ExtraCharge c;
        c.number = q.value(0).toString().trimmed();
        c.checkInNo = checkInNo;
        c.room = q.value(1).toString().trimmed();
        c.item = q.value(2).toString().trimmed();
        c.quantity = q.value(3).toDouble();
        c.price = q.value(4).toDouble();
        c.amount = q.value(5).toDouble();
        c.at = platform::Connection::dateTimeFromStorage(q.value(6));
        c.operatorCode = q.value(7).toString().trimmed();
        out << c;
    }
    q.finish();
    return out;
}

namespace {
void checkItem(const ChargeItem &item) {
    if (item.name.trimmed().isEmpty()) throw Error(QStringLiteral("项目名称不能为空!"));
    CheckAmount(item.price, kItemPriceRule);
}
} // namespace

void AddChargeItem(TFDM &dm, ChargeItem &item) {
    checkItem(item);
    for (int attempt = 1;; ++attempt) {
        item.code = NextSerialNo(dm, QStringLiteral("XFXMK"), QStringLiteral("F113_01"), 3, false);
        try {
            platform::Command::run(
                dm.DBConn,
                QStringLiteral("Insert into XFXMK (F113_01, F113_02, F113_03) values (:c, :n, :p)"),
                {{QStringLiteral("c"), item.code},
                 {QStringLiteral("n"), item.name.trimmed()},
                 {QStringLiteral("p"), roundMoney(item.price)}});
            return;
        } catch (const platform::DbError &e) {
            // A code taken meanwhile: the next. A name taken is the operator's to change.
            QSqlQuery q = dm.DBConn.run(QStringLiteral("Select count(*) from XFXMK Where F113_01=:c"),
                                        {{QStringLiteral("c"), item.code}});
            const bool codeTaken = q.next() && q.value(0).toInt() > 0;
            q.finish();
            if (!e.isUniqueViolation() || !codeTaken || attempt >= kChargeNumberAttempts) throw;
        }
    }
}

bool UpdateChargeItem(platform::Connection &conn, const ChargeItem &item) {
    checkItem(item);
    return platform::Command::run(conn,
                                  QStringLiteral("Update XFXMK set F113_02=:n, F113_03=:p Where F113_01=:c"),
                                  {{QStringLiteral("c"), item.code},
                                   {QStringLiteral("n"), item.name.trimmed()},
                                   {QStringLiteral("p"), roundMoney(item.price)}}) == 1;
}

bool DeleteChargeItem(platform::Connection &conn, const QString &code) {
    return platform::Command::run(conn, QStringLiteral("Delete from XFXMK Where F113_01=:c"),
                                  {{QStringLiteral("c"), code}}) == 1;
}

double ChargesTotal(const QList<ExtraCharge> &charges) {
    qint64 cents = 0;
    for (const ExtraCharge &c : charges)
        cents += ToCents(c.amount);
    return double(cents) / 100.0;
}

} // namespace lumvard

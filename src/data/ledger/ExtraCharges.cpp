/*
 * Charges extra items to open stays in XFRZK, reverses them, lists the open ones, and keeps the
 * item list XFXMK. AddCharge and AddChargeItem take the next serial number and retry when another
 * workstation has written the same number. AddCharge and ReverseCharge lock the business day first
 * inside a transaction. RoomChargeColumns decides whether the day and kind columns F112_12 and
 * F112_14 are written and read, and ReverseCharge writes its negative row only when they are.
 * ChargesTotal adds amounts in whole cents.
 */
#include "data/ledger/ExtraCharges.h"

#include "data/DM.h"
#include "data/SqlCreateTable.h"
#include "data/audit/BusinessDay.h"
#include "data/calendar/RoomNights.h"
#include "data/ledger/Amounts.h"
#include "data/ledger/Ledger.h"
#include "data/ledger/RoomCharges.h"
#include "foundation/Clock.h"
#include "foundation/Errors.h"
#include "foundation/TextFormats.h"
#include "platform/Command.h"
#include "platform/Connection.h"

#include <QSqlQuery>

namespace lumvard {

namespace {
// Bounds both retry loops: the twentieth unique violation is rethrown instead of trying another
// number.
constexpr int kChargeNumberAttempts = 20;
}

bool AddCharge(TFDM &dm, ExtraCharge &c) {
    if (c.item.trimmed().isEmpty()) throw Error(QStringLiteral("消费项目不能为空!"));
    if (const QString refusal = QuantityRefusal(c.quantity); !refusal.isEmpty()) throw Error(refusal);
    c.price = CheckAmount(c.price, kChargePriceRule);
    // The amount is computed from the price already rounded to the cent: quantity 3 at 12.5 gives
    // 37.5, and 9999 at a price near the limit exceeds the limit and is refused as AboveLimit.
    c.amount = CheckAmount(c.quantity * c.price, kChargeAmountRule);
    // A time the caller set is kept; only an invalid one becomes the current time.
    if (!c.at.isValid()) c.at = Now();
    c.state = ChargeState::Open;
    // Each attempt draws a fresh number and opens a fresh transaction; only a unique violation
    // leads to another pass, and any other DbError propagates.
    for (int attempt = 1;; ++attempt) {
        c.number = NextSerialNo(dm, QStringLiteral("XFRZK"), QStringLiteral("F112_01"), 8, false);
        try {
            platform::Transaction t(dm.DBConn);
            // The business day before the stay's row: the order the close takes them in.
            const QDate day = LockBusinessDay(dm.DBConn);
            // Only to a stay still open: its row is locked, so a checkout waits for this charge.
            const int open = platform::Command::run(
                dm.DBConn,
                QStringLiteral(
                    "Update RZK set F104_16=F104_16 Where F104_01=:no and F104_02=:room and F104_16=:open"),
                {{QStringLiteral("no"), c.checkInNo},
                 {QStringLiteral("room"), c.room},
                 {QStringLiteral("open"), QStringLiteral("否")}});
            // Returning here skips commit, so nothing of this attempt is kept when the stay is
            // closed or its number and room do not match.
            if (open != 1) return false;
            // Without the dated columns the row is written without a business day or kind, and
            // OpenCharges then has no kind to filter by.
            const bool dated = RoomChargeColumns(dm.DBConn);
            platform::Command::run(
                dm.DBConn,
                QStringLiteral(
                    "Insert into XFRZK (F112_01, F112_02, F112_03, F112_04, F112_05, F112_06, F112_07, "
                    "F112_08, F112_09, F112_10, F112_11%1) values (:no, :stay, :room, :item, :qty, "
                    ":price, :amount, :at, :op, :state, ''%2)")
                    .arg(dated ? QStringLiteral(", F112_12, F112_14") : QString(),
                         dated ? QStringLiteral(", :bday, :kind") : QString()),
                {{QStringLiteral("bday"), NightText(day)},
                 {QStringLiteral("kind"), ChargeKind::Extra},
                 {QStringLiteral("no"), c.number},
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

bool ReverseCharge(platform::Connection &conn, const QString &number, const QString &reason,
                   const QString &operatorCode) {
    // An empty reason is refused before any transaction opens or any lock is taken.
    if (reason.trimmed().isEmpty()) throw Error(QStringLiteral("冲销原因不能为空!"));
    platform::Transaction t(conn);
    const QDate day = LockBusinessDay(conn);
    const bool dated = RoomChargeColumns(conn);
    QVariantMap row;
    {
        // Only a charge still open is found, so an unknown, settled or already reversed number
        // returns false here.
        QSqlQuery q = conn.run(
            QStringLiteral("Select F112_02, F112_03, F112_04, F112_05, F112_06, F112_07%1 from XFRZK Where "
                           "F112_01=:no and F112_10=:open")
                .arg(dated ? QStringLiteral(", F112_14") : QString()),
            {{QStringLiteral("no"), number}, {QStringLiteral("open"), ChargeState::Open}});
        if (!q.next()) return false;
        // The reversal row repeats the charge with quantity and amount negated and the price
        // unchanged: 2 at 15 for 30 becomes -2 and -30.
        row = {{QStringLiteral("stay"), q.value(0)},
               {QStringLiteral("room"), q.value(1)},
               {QStringLiteral("item"), q.value(2)},
               {QStringLiteral("qty"), -q.value(3).toDouble()},
               {QStringLiteral("price"), q.value(4)},
               {QStringLiteral("amount"), -q.value(5).toDouble()},
               {QStringLiteral("kind"), dated ? q.value(6) : QVariant(ChargeKind::Extra)}};
        // The result set is released before the same connection runs the update and insert.
        q.finish();
    }
    // Only a room charge's own rules change it: the checkout settles what the nights were charged.
    if (row.value(QStringLiteral("kind")).toString().trimmed() == ChargeKind::Room)
        throw Error(QStringLiteral("房费由夜审入帐,结帐时按住宿天数结算,不能冲销!"));
    // The update is guarded by the open state again and must change exactly one row; otherwise
    // false is returned without commit.
    if (platform::Command::run(conn,
                               QStringLiteral("Update XFRZK set F112_10=:reversed, F112_11=:reason "
                                              "Where F112_01=:no and F112_10=:open"),
                               {{QStringLiteral("reversed"), ChargeState::Reversed},
                                {QStringLiteral("reason"), reason.trimmed()},
                                {QStringLiteral("no"), number},
                                {QStringLiteral("open"), ChargeState::Open}}) != 1)
        return false;
    // Without the dated columns, the state change and reason on the original row are the whole
    // reversal.
    if (dated) {
        // The charge stays with its day; the reversal is a row of the opposite amount on the open day, so
        // a closed day's charges stay what its close counted.
        row.insert(QStringLiteral("no"), NextChargeNumber(conn));
        row.insert(QStringLiteral("at"), Now());
        row.insert(QStringLiteral("op"), operatorCode);
        row.insert(QStringLiteral("state"), ChargeState::Reversed);
        // The reason text names the reversed number before the operator's reason and is cut to 25
        // characters.
        row.insert(QStringLiteral("reason"),
                   QStringLiteral("冲销%1:%2").arg(number, reason.trimmed()).left(25));
        row.insert(QStringLiteral("bday"), NightText(day));
        platform::Command::run(
            conn,
            QStringLiteral(
                "Insert into XFRZK (F112_01, F112_02, F112_03, F112_04, F112_05, F112_06, F112_07, "
                "F112_08, F112_09, F112_10, F112_11, F112_12, F112_14) values (:no, :stay, :room, "
                ":item, :qty, :price, :amount, :at, :op, :state, :reason, :bday, :kind)"),
            row);
    }
    t.commit();
    return true;
}

// When the kind column exists, only Extra rows are listed, so the stay's room charges stay out of
// this list.
QList<ExtraCharge> OpenCharges(platform::Connection &conn, const QString &checkInNo) {
    QSqlQuery q =
        conn.run(QStringLiteral("Select F112_01, F112_03, F112_04, F112_05, F112_06, F112_07, F112_08, "
                                "F112_09 from XFRZK Where F112_02=:stay and F112_10=:open%1 "
                                "order by F112_01")
                     .arg(RoomChargeColumns(conn) ? QStringLiteral(" and F112_14=:extra") : QString()),
                 {{QStringLiteral("stay"), checkInNo},
                  {QStringLiteral("open"), ChargeState::Open},
                  {QStringLiteral("extra"), ChargeKind::Extra}});
    QList<ExtraCharge> out;
    while (q.next()) {
        ExtraCharge c;
        // Text columns are trimmed because the stored values may carry padding.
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
// Price is checked as NotNegative within the house limit; the rounded value CheckAmount returns is
// dropped here, and the writers apply roundMoney themselves.
void checkItem(const ChargeItem &item) {
    if (item.name.trimmed().isEmpty()) throw Error(QStringLiteral("项目名称不能为空!"));
    CheckAmount(item.price, kItemPriceRule);
}
} // namespace

// Checked once before the loop; only the code changes between attempts.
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
            // A unique violation while the drawn code is absent must come from the name, which is
            // rethrown at once for the operator to change.
            const bool codeTaken = q.next() && q.value(0).toInt() > 0;
            q.finish();
            if (!e.isUniqueViolation() || !codeTaken || attempt >= kChargeNumberAttempts) throw;
        }
    }
}

bool UpdateChargeItem(platform::Connection &conn, const ChargeItem &item) {
    checkItem(item);
    // True only when exactly one row changed, so an unknown code yields false.
    return platform::Command::run(conn,
                                  QStringLiteral("Update XFXMK set F113_02=:n, F113_03=:p Where F113_01=:c"),
                                  {{QStringLiteral("c"), item.code},
                                   {QStringLiteral("n"), item.name.trimmed()},
                                   {QStringLiteral("p"), roundMoney(item.price)}}) == 1;
}

bool DeleteChargeItem(platform::Connection &conn, const QString &code) {
    // True only when exactly one row was deleted.
    return platform::Command::run(conn, QStringLiteral("Delete from XFXMK Where F113_01=:c"),
                                  {{QStringLiteral("c"), code}}) == 1;
}

double ChargesTotal(const QList<ExtraCharge> &charges) {
    // Adding whole cents avoids binary residue: 0.1 + 0.2 in doubles is 0.30000000000000004, but
    // 10 + 20 cents is exactly 30.
    qint64 cents = 0;
    for (const ExtraCharge &c : charges)
        cents += ToCents(c.amount);
    return double(cents) / 100.0;
}

} // namespace lumvard

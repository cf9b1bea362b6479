/*
 * Settles the deposit a reservation or booking holds when it ends without its stay. The amount
 * held is checked against what the operator was shown. Then the code either writes a refund row
 * per method, or writes a forfeit income row in KRXFK followed by a minus and plus ledger pair per
 * method. Amounts are compared and split in cents. The amounts by method come from the ledger, or,
 * for a document with no ledger rows, from its stored deposit.
 */
#include "data/ledger/AdvanceDeposits.h"

#include "foundation/Clock.h"
#include "foundation/Errors.h"
#include "foundation/TextFormats.h"
#include "platform/Command.h"
#include "platform/Connection.h"

#include <QSqlQuery>
#include <cmath>

namespace lumvard {

namespace {

QString nextIncomeNumber(platform::Connection &conn) {
    // Numbers written here are zero-padded to eight digits, so MAX over the text finds the highest
    // of them. For example, "00000041" leads to "00000042".
    QSqlQuery q = conn.run(QStringLiteral("Select MAX(F105_01) from KRXFK Where F105_01<>'-1'"));
    qint64 next = 1;
    if (q.next() && !q.value(0).isNull()) {
        bool ok = false;
        next = q.value(0).toString().trimmed().toLongLong(&ok) + 1;
        // A highest number that is not a whole number stops numbering rather than guessing the
        // next one.
        if (!ok)
            throw Error(
                QStringLiteral("KRXFK的编号\"%1\"不是数字,无法生成新编号!").arg(q.value(0).toString()));
    }
    q.finish();
    const QString digits = QString::number(next);
    // A ninth digit (the number after 99999999) is refused, because padding cannot shorten it.
    if (digits.size() > 8) throw Error(QStringLiteral("KRXFK的编号已用完(最多8位),无法生成新编号!"));
    return digits.rightJustified(8, QLatin1Char('0'));
}

// The forfeit's income row: a settlement of its own, counted by the income reports and charts.
void writeIncomeRow(platform::Connection &conn, const QString &number, const QString &room, qint64 cents,
                    const QString &operatorCode) {
    // The settlement time drops its milliseconds, and F105_10 holds midnight of the same day.
    const QDateTime now = Now();
    const double amount = double(cents) / 100.0;
    const QVariantMap row{
        {QStringLiteral("F105_01"), number},
        {QStringLiteral("F105_02"), room},
        {QStringLiteral("F105_03"), kForfeitItem},
        {QStringLiteral("F105_04"), kForfeitItem},
        {QStringLiteral("F105_05"), amount},
        {QStringLiteral("F105_06"), 1}, // one of it, at its price: amount = price × quantity, as a charge's
        {QStringLiteral("F105_07"), amount},
        {QStringLiteral("F105_08"), operatorCode},
        {QStringLiteral("F105_09"), now.addMSecs(-now.time().msec())},
        {QStringLiteral("F105_10"), QDateTime(now.date(), QTime(0, 0))},
        {QStringLiteral("F105_11"), formatMonth(now.date())},
    };
    CheckWidths(conn, QStringLiteral("KRXFK"), row);
    platform::Command::run(conn, InsertSql(QStringLiteral("KRXFK"), row), row);
}

} // namespace

QString DepositQuestion(const QString &documentWord) {
    return documentWord + QStringLiteral("单%1已收定金%2元,退还给客人吗?(否:定金不退,记为定金没收)");
}

double AdvanceDepositHeld(platform::Connection &conn, const QString &documentKind, const QString &number) {
    // Any kind other than Booking is read as a reservation.
    return documentKind == LedgerDocument::Booking ? BookingCarry(conn, number)
                                                   : ReservationCarry(conn, number);
}

QList<std::pair<QString, qint64>> AdvanceDepositByMethod(platform::Connection &conn,
                                                         const QString &documentKind, const QString &number) {
    QList<std::pair<QString, qint64>> byMethod = DocumentBalanceByMethod(conn, documentKind, number);
    // An empty list means the ledger holds no balance rows for the document, so the stored deposit
    // is used instead. A stored deposit of zero still gives an empty list.
    if (byMethod.isEmpty()) {
        // A document that predates the ledger holds its stored deposit in the first configured method.
        const qint64 held = ToCents(AdvanceDepositHeld(conn, documentKind, number));
        if (held != 0) byMethod.append({PaymentMethods().first(), held});
    }
    return byMethod;
}

bool SettleAdvanceDeposit(platform::Connection &conn, const QString &documentKind, const QString &number,
                          const DepositOutcome &outcome, const QString &room, const QString &guest,
                          QString &incomeNo) {
    // Cleared first, so the caller sees an empty number unless an income row was written here.
    incomeNo.clear();
    const qint64 held = ToCents(AdvanceDepositHeld(conn, documentKind, number));
    // The comparison is made in cents against the amount shown. If another writer changed the
    // deposit after the question, nothing is written; for example, shown 200.00 but held 250.00
    // returns false.
    if (held != ToCents(outcome.seen)) return false;
    // With nothing held, the document is settled without writing any row.
    if (held == 0) return true;
    const QList<std::pair<QString, qint64>> byMethod = AdvanceDepositByMethod(conn, documentKind, number);
    Payment base;
    base.at = Now();
    base.operatorCode = outcome.operatorCode;
    base.room = room;
    base.guest = guest;
    base.documentKind = documentKind;
    base.documentNo = number;
    if (!outcome.keep) {
        base.kind = PaymentKind::Refund;
        for (const auto &[method, cents] : byMethod) {
            Payment p = base;
            p.method = method;
            // Each method's balance is written back as a negative amount, which brings the
            // document's balance to zero.
            p.amount = -double(cents) / 100.0;
            RecordPayment(conn, p);
        }
        return true;
    }
    // The income row before the ledger's rows: a checkout writes its settlement row before it takes
    // the ledger, so two workstations never wait on each other in a circle.
    incomeNo = nextIncomeNumber(conn);
    writeIncomeRow(conn, incomeNo, room, held, outcome.operatorCode);
    base.kind = PaymentKind::Forfeit;
    base.settlementNo = incomeNo;
    // Each method gets a pair of rows, minus on the document and plus on the income row, so day
    // and shift sums by method do not change. For example, 150.00 cash and 50.00 card give four
    // rows that net to zero per method.
    for (const auto &[method, cents] : byMethod) {
        Payment out = base;
        out.method = method;
        out.amount = -double(cents) / 100.0;
        out.note = QStringLiteral("没收转入%1%2").arg(LedgerDocument::Income, incomeNo);
        RecordPayment(conn, out);
        // The income side is copied from the out row, so it keeps the method, the Forfeit kind and
        // the settlement number, and only its sign, document and note change.
        Payment in = out;
        in.amount = double(cents) / 100.0;
        in.documentKind = LedgerDocument::Income;
        in.documentNo = incomeNo;
        in.note = QStringLiteral("来自%1%2").arg(documentKind, number);
        RecordPayment(conn, in);
    }
    return true;
}

} // namespace lumvard

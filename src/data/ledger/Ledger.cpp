/*
 * Writes and reads the money ledger SKLSK. Every insert here goes through RecordPayment: advance
 * deposits, check-in deposits, carried deposits, reversals and method changes fill a Payment and
 * hand it over. RecordPayment checks that a transaction is open, locks the business day and then
 * takes the next number. Reversals read the original row, optionally lock its still-open document,
 * and write a negated copy whose F111_12 names the original. The reading side sums a document's
 * rows in whole cents through LedgerDocumentFilter, which also matches the old booking word. For
 * documents older than the ledger it falls back to the deposit columns of RZK, KRYDK or YDDK.
 */
#include "data/ledger/Ledger.h"

#include "data/AppContext.h"
#include "data/audit/BusinessDay.h"
#include "data/calendar/RoomNights.h"
#include "data/ledger/Amounts.h"
#include "data/stays/FrontDesk.h"
#include "foundation/Clock.h"
#include "foundation/Errors.h"
#include "foundation/TextFormats.h"
#include "platform/Command.h"
#include "platform/Connection.h"

#include <QSqlQuery>
#include <cmath>
#include <optional>

namespace lumvard {

namespace {

// Returns the first column of the first row, or a null QVariant when the query yields no row.
// Callers treat null as zero or as "no such document".
QVariant ledgerScalar(platform::Connection &conn, const QString &sql, const QVariantMap &params) {
    QSqlQuery q = conn.run(sql, params);
    QVariant v = q.next() ? q.value(0) : QVariant();
    q.finish();
    return v;
}

// Raised both by the local numbering when the next number needs a ninth digit and by the server
// path when the database reports truncation.
const QString kNumbersUsedUp = QStringLiteral("收款流水号已用完,无法生成新编号!");

// The next payment number, once the ledger's numbers are held (LockBusinessDay with the ledger), so
// two workstations never take the same number (the local file is locked by its unit of work already).
QString nextPaymentNumber(platform::Connection &conn) {
    // Stays empty when the ledger has no numbered row, because MAX over no rows gives a SQL null,
    // which arrives as a null pointer. The first number is then 00000001.
    std::optional<QString> max;
    conn.readRows(QStringLiteral("Select MAX(F111_01) from SKLSK Where F111_01<>'-1'"), {},
                  [&max](const char *const *values, int) {
                      if (values[0]) max = QString::fromUtf8(values[0]);
                  });
    qint64 next = 1;
    if (max) {
        bool ok = false;
        // MAX compares F111_01 as text, and equal-length zero-padded digit strings sort as their
        // numbers do. For example, "00000042" becomes 43 and then "00000043".
        next = max->trimmed().toLongLong(&ok) + 1;
        if (!ok) throw Error(QStringLiteral("收款流水号\"%1\"不是数字!").arg(*max));
    }
    const QString digits = QString::number(next);
    // 99999999 + 1 gives the nine digits "100000000", so the numbering stops rather than writing a
    // number wider than eight characters.
    if (digits.size() > 8) throw Error(kNumbersUsedUp);
    return digits.rightJustified(8, QLatin1Char('0'));
}

} // namespace

// Built once on first call and returned by reference, so every caller shares the same list.
const QStringList &DefaultPaymentMethods() {
    static const QStringList methods = {QStringLiteral("现金"), QStringLiteral("银行卡"),
                                        QStringLiteral("微信"), QStringLiteral("支付宝"),
                                        QStringLiteral("其他")};
    return methods;
}

// Trims each part and drops empty parts and repeats while keeping the first occurrence. For
// example, " a;;b; a " gives [a, b]. An empty or all-blank value gives the defaults.
QStringList ParsePaymentMethods(const QString &configured) {
    QStringList methods;
    for (const QString &part : configured.split(QLatin1Char(';'))) {
        const QString m = part.trimmed();
        if (!m.isEmpty() && !methods.contains(m)) methods << m;
    }
    return methods.isEmpty() ? DefaultPaymentMethods() : methods;
}

QStringList PaymentMethods() {
    return ParsePaymentMethods(AppContext().PaymentMethods);
}

QString LedgerShownText(const QString &stored) {
    QString shown = stored;
    // Replaces every occurrence, not only a whole-field match, so notes that name a document read
    // with the new word too.
    return shown.replace(LedgerDocument::OldBooking, LedgerDocument::Booking);
}

// For Booking the rows may carry either word. With the default param "doc", this yields "F111_09
// in (:doc_kind, :doc_old) and F111_10=:doc_no". The param prefix lets a caller combine two
// filters without clashing names.
SqlFilter LedgerDocumentFilter(const QString &documentKind, const QString &documentNo, const QString &param) {
    const QString no = param + QStringLiteral("_no");
    if (documentKind == LedgerDocument::Booking) {
        const QString kind = param + QStringLiteral("_kind");
        const QString old = param + QStringLiteral("_old");
        return {QStringLiteral("F111_09 in (:%1, :%2) and F111_10=:%3").arg(kind, old, no),
                {{kind, LedgerDocument::Booking}, {old, LedgerDocument::OldBooking}, {no, documentNo}}};
    }
    const QString kind = param + QStringLiteral("_kind");
    return {QStringLiteral("F111_09=:%1 and F111_10=:%2").arg(kind, no),
            {{kind, documentKind}, {no, documentNo}}};
}

qint64 ToCents(double amount) {
    // Beyond kLargestSum the cents are no longer exact, and far beyond it they overflow 64 bits.
    if (!(std::abs(amount) <= kLargestSum))
        throw Error(QStringLiteral("金额%1超出了可计算的范围!").arg(formatGeneral(amount)));
    // Rounded to the cent first and then scaled, so llround only removes binary residue. For
    // example, 1.1 becomes 110.
    return std::llround(roundMoney(amount) * 100.0);
}

void RecordPayment(platform::Connection &conn, Payment &p) {
    // A payment is only ever written alongside the operation it records. Outside a transaction it
    // could be committed on its own.
    if (conn.transactionDepth() == 0) throw Error(QStringLiteral("收款只能与其业务在同一事务中记录!"));
    if (p.kind.isEmpty() || p.method.trimmed().isEmpty())
        throw Error(QStringLiteral("收款类别和方式不能为空!"));
    // CheckAmount may return a changed amount, and the Payment passed in is updated, so the caller
    // sees what was stored.
    p.amount = CheckAmount(p.amount, {p.kind + QStringLiteral("金额"), AmountSign::Any});
    if (!p.at.isValid()) p.at = Now();
    // Drops the milliseconds so the stored time and the caller's copy agree to the second.
    // CarryDeposit reuses the truncated time for its second row.
    p.at = p.at.addMSecs(-p.at.time().msec());
    // The business day first, the ledger's lock after it: the order the close takes them in.
    p.businessDay = LockBusinessDay(conn, kLedgerTable);
    // On PostgreSQL the database generates F111_01 inside the insert and returns it. Elsewhere the
    // number is computed in advance by nextPaymentNumber.
    const bool server = conn.engine() == platform::Engine::PostgreSQL;
    if (!server) p.number = nextPaymentNumber(conn);
    // F111_14 is only written where the table's schema has the column, so the same code runs
    // against tables without it.
    const bool dated = conn.tableSchema(kLedgerTable).indexOf(kLedgerBusinessDayColumn) >= 0;
    // %1 and %3 add the business-day column and its value only for dated tables. %2 is either the
    // server's serial expression or the :no parameter.
    const QString sql =
        QStringLiteral("Insert into SKLSK (F111_01, F111_02, F111_03, F111_04, F111_05, F111_06, F111_07, "
                       "F111_08, F111_09, F111_10, F111_11, F111_12, F111_13%1) values (%2, :at, :op, :kind, "
                       ":method, :amount, :room, :guest, :dockind, :docno, :settlement, :reverses, :note%3)")
            .arg(dated ? QStringLiteral(", F111_14") : QString(),
                 server ? NextSerialNoInInsert(conn.engine(), kLedgerTable, QStringLiteral("F111_01"))
                        : QStringLiteral(":no"),
                 dated ? QStringLiteral(", :bday") : QString());
    QVariantMap values{{QStringLiteral("at"), p.at},
                       {QStringLiteral("op"), p.operatorCode},
                       {QStringLiteral("kind"), p.kind},
                       {QStringLiteral("method"), p.method.trimmed()},
                       {QStringLiteral("amount"), p.amount},
                       {QStringLiteral("room"), p.room},
                       {QStringLiteral("guest"), p.guest},
                       {QStringLiteral("dockind"), p.documentKind},
                       {QStringLiteral("docno"), p.documentNo},
                       {QStringLiteral("settlement"), p.settlementNo},
                       {QStringLiteral("reverses"), p.reverses},
                       {QStringLiteral("note"), p.note}};
    if (dated) values.insert(QStringLiteral("bday"), NightText(p.businessDay));
    if (!server) {
        values.insert(QStringLiteral("no"), p.number);
        platform::Command::run(conn, sql, values);
        return;
    }
    try {
        // Returning hands back the generated number, so p.number is filled on both paths when
        // RecordPayment returns.
        p.number =
            conn.executeScalar(sql + QStringLiteral(" Returning F111_01"), values).toString().trimmed();
    } catch (const platform::DbError &e) {
        // SQLSTATE 22001 is the standard "string data, right truncation" code. Here it means the
        // generated number no longer fits F111_01.
        if (e.sqlState() == QLatin1String("22001")) throw Error(kNumbersUsedUp); // nine digits
        throw;
    }
}

void RecordAdvanceDeposit(platform::Connection &conn, const QString &documentKind, const QString &documentNo,
                          double amount, const QString &method, const QString &room, const QString &guest,
                          const QString &operatorCode) {
    // Also rejects out-of-range amounts through ToCents. An amount that rounds to zero cents, such
    // as 0.004, writes no row.
    if (ToCents(amount) == 0) return;
    Payment p;
    p.operatorCode = operatorCode;
    p.kind = PaymentKind::Deposit;
    p.method = method;
    p.amount = amount;
    p.room = room;
    p.guest = guest;
    p.documentKind = documentKind;
    p.documentNo = documentNo;
    RecordPayment(conn, p);
}

qint64 DocumentBalanceCents(platform::Connection &conn, const QString &documentKind,
                            const QString &documentNo) {
    // Added up in whole cents, so no binary-fraction residue decides a comparison.
    const SqlFilter f = LedgerDocumentFilter(documentKind, documentNo);
    const QVariant sum = ledgerScalar(
        conn, QStringLiteral("Select sum(round(F111_06*100)) from SKLSK Where ") + f.sql, f.params);
    // SUM over no matching rows is null, so a document without rows holds 0.
    return sum.isNull() ? 0 : qint64(std::llround(sum.toDouble()));
}

QList<std::pair<QString, qint64>>
DocumentBalanceByMethod(platform::Connection &conn, const QString &documentKind, const QString &documentNo) {
    QList<std::pair<QString, qint64>> byMethod;
    const SqlFilter f = LedgerDocumentFilter(documentKind, documentNo);
    QSqlQuery q =
        conn.run(QStringLiteral(
                     "Select F111_05, sum(round(F111_06*100)) from SKLSK Where %1 group by F111_05 order by "
                     "F111_05")
                     .arg(f.sql),
                 f.params);
    // Ordered by method text. A method whose rows net to zero, such as +100 and -100 by the same
    // method, is dropped.
    while (q.next()) {
        const qint64 cents = std::llround(q.value(1).toDouble());
        if (cents != 0) byMethod.append({q.value(0).toString().trimmed(), cents});
    }
    q.finish();
    return byMethod;
}

double StayPaidIn(platform::Connection &conn, const QString &checkInNo) {
    const qint64 ledger = DocumentBalanceCents(conn, LedgerDocument::Stay, checkInNo);
    // The stay's deposit grows with every deposit and supplement the ledger records; what it holds
    // beyond them was taken before the ledger existed.
    const QVariant recorded = ledgerScalar(
        conn,
        QStringLiteral("Select sum(round(F111_06*100)) from SKLSK Where F111_09=:kind and F111_10=:no and "
                       "F111_04 in (:deposit, :supplement)"),
        {{QStringLiteral("kind"), LedgerDocument::Stay},
         {QStringLiteral("no"), checkInNo},
         {QStringLiteral("deposit"), PaymentKind::StayDeposit},
         {QStringLiteral("supplement"), PaymentKind::Supplement}});
    // Only a stay checked in before the ledger's first row can hold such a part: for a later one the
    // deposit column may have been changed by a journal correction, which moves no money.
    const QVariant deposit = ledgerScalar(
        conn,
        QStringLiteral("Select F104_07 from RZK Where F104_01=:no and not exists (Select 1 from SKLSK "
                       "Where F111_02<=RZK.F104_15)"),
        {{QStringLiteral("no"), checkInNo}});
    // Null when the stay row is missing or the ledger already has a row timed at or before the
    // stay's F104_15; then only ledger rows count.
    if (deposit.isNull()) return double(ledger) / 100.0;
    // Suppose F104_07 is 500.00 and the deposit and supplement rows add up to 300.00: 200.00 is
    // unrecorded, so a ledger balance of 300.00 gives 500.00. When the rows exceed the column, the
    // max below adds nothing.
    const qint64 unrecorded =
        ToCents(deposit.toDouble()) - (recorded.isNull() ? 0 : std::llround(recorded.toDouble()));
    return double(ledger + std::max<qint64>(0, unrecorded)) / 100.0;
}

namespace {
// What the ledger holds for a reservation or booking; its stored deposit when it has no rows there.
double advanceCarry(platform::Connection &conn, const QString &kind, const QString &number,
                    const QString &depositSql) {
    const SqlFilter f = LedgerDocumentFilter(kind, number);
    const QVariant rows =
        ledgerScalar(conn, QStringLiteral("Select count(*) from SKLSK Where ") + f.sql, f.params);
    // Any row at all, even a set that nets to zero, means the ledger is authoritative for this
    // document.
    if (rows.toInt() > 0) return double(DocumentBalanceCents(conn, kind, number)) / 100.0;
    return roundMoney(ledgerScalar(conn, depositSql, {{QStringLiteral("no"), number}}).toDouble());
}

} // namespace

double ReservationCarry(platform::Connection &conn, const QString &reservationNo) {
    return advanceCarry(conn, LedgerDocument::Reservation, reservationNo,
                        QStringLiteral("Select F106_08 from KRYDK Where F106_01=:no"));
}

double BookingCarry(platform::Connection &conn, const QString &bookingNo) {
    return advanceCarry(conn, LedgerDocument::Booking, bookingNo,
                        QStringLiteral("Select F109_09 from YDDK Where F109_01=:no"));
}

void CarryDeposit(platform::Connection &conn, const QString &fromKind, const QString &fromNo,
                  const QString &checkInNo, double amount, const QString &room, const QString &guest,
                  const QString &operatorCode) {
    // Zero-cent amounts write nothing, and out-of-range ones raise before either row.
    if (ToCents(amount) == 0) return;
    // Both rows share this time, so the pair reads as one move.
    const QDateTime at = Now();
    Payment out;
    out.at = at;
    out.operatorCode = operatorCode;
    out.kind = PaymentKind::CarriedOver;
    out.method = PaymentKind::CarriedOver; // no money changes hands: the pair nets to nothing
    out.amount = -amount;
    out.room = room;
    out.guest = guest;
    out.documentKind = fromKind;
    out.documentNo = fromNo;
    // This note is the text MethodBalances' carriedFrom searches for to trace a stay's carried
    // deposit back to its origin.
    out.note = QStringLiteral("转入%1%2").arg(LedgerDocument::Stay, checkInNo);
    RecordPayment(conn, out);
    // Copied after the first RecordPayment, so it inherits the truncated time and business day.
    // Its number is replaced when it is written.
    Payment in = out;
    in.amount = amount;
    in.documentKind = LedgerDocument::Stay;
    in.documentNo = checkInNo;
    in.note = QStringLiteral("来自%1%2").arg(fromKind, fromNo);
    RecordPayment(conn, in);
}

void RecordCheckInPayments(platform::Connection &conn, const CheckIn &c) {
    // The stay's own deposit is written before any carried deposit, so it gets the lower number.
    if (ToCents(c.deposit) != 0) {
        Payment p;
        p.operatorCode = c.operatorCode;
        p.kind = PaymentKind::StayDeposit;
        p.method = c.payMethod;
        p.amount = c.deposit;
        p.room = c.room;
        p.guest = c.guest;
        p.documentKind = LedgerDocument::Stay;
        p.documentNo = c.number;
        RecordPayment(conn, p);
    }
    if (!c.carriedNo.isEmpty())
        CarryDeposit(conn, c.carriedKind, c.carriedNo, c.number, c.carried, c.room, c.guest, c.operatorCode);
}

namespace {
// Locks the row of the open document a payment belongs to (a no-op update on the status it must
// still have), so that a checkout or cancellation at another workstation either comes first (and
// the document is found closed) or after (and sees the reversal). False when it is closed.
bool lockOpenDocument(platform::Connection &conn, const QString &kind, const QString &number) {
    struct Document {
        QString kind;
        const char *table, *key, *status;
        QString open;
    };
    // The status value that means "open" for each table. An unknown kind, such as Income, matches
    // none and returns false.
    const Document documents[] = {
        {LedgerDocument::Stay, "RZK", "F104_01", "F104_16", QStringLiteral("否")},
        {LedgerDocument::Reservation, "KRYDK", "F106_01", "F106_13", QStringLiteral("否")},
        {LedgerDocument::Booking, "YDDK", "F109_01", "F109_11", QStringLiteral("预订")},
    };
    // Setting the status to itself where it still has the open value changes nothing but locks the
    // row. Exactly one updated row means the document exists and is open.
    for (const Document &d : documents)
        if (d.kind == kind)
            return platform::Command::run(
                       conn,
                       QStringLiteral("Update %1 set %3=%3 Where %2=:no and %3=:open")
                           .arg(QLatin1String(d.table), QLatin1String(d.key), QLatin1String(d.status)),
                       {{QStringLiteral("no"), number}, {QStringLiteral("open"), d.open}}) == 1;
    return false;
}

// Writes the reversal of payment `number` inside the caller's transaction; `original` receives the
// row reversed. False when there is no such payment, it is a reversal or it was reversed already.
bool writeReversal(platform::Connection &conn, const QString &number, const QString &reason,
                   const QString &operatorCode, bool documentMustBeOpen, Payment &original,
                   Payment &reversal) {
    // Checked before anything is read or written.
    if (reason.trimmed().isEmpty()) throw Error(QStringLiteral("冲正原因不能为空!"));
    QSqlQuery q =
        conn.run(QStringLiteral("Select F111_04, F111_05, F111_06, F111_07, F111_08, F111_09, F111_10, "
                                "F111_11 from SKLSK Where F111_01=:no"),
                 {{QStringLiteral("no"), number}});
    if (!q.next()) return false;
    original.number = number;
    original.kind = q.value(0).toString().trimmed();
    original.method = q.value(1).toString().trimmed();
    original.amount = q.value(2).toDouble();
    original.room = q.value(3).toString().trimmed();
    original.guest = q.value(4).toString().trimmed();
    // Normalized so a row carrying the old booking word is matched as Booking by lockOpenDocument.
    original.documentKind = LedgerShownText(q.value(5).toString().trimmed());
    original.documentNo = q.value(6).toString().trimmed();
    original.settlementNo = q.value(7).toString().trimmed();
    q.finish();
    // A reversal is never reversed in turn: the caller gets false, as it does for a missing row.
    if (original.kind == PaymentKind::Reversal) return false;
    if (original.kind == PaymentKind::CarriedOver)
        throw Error(QStringLiteral("转入的定金是在两张单据之间移动的,不能冲正!"));
    if (original.kind == PaymentKind::Forfeit)
        throw Error(QStringLiteral("没收的定金是在单据与收入之间移动的,不能冲正!"));
    if (documentMustBeOpen && !lockOpenDocument(conn, original.documentKind, original.documentNo))
        throw Error(kClosedDocumentMessage.arg(number));
    // The reversal keeps the method, room, guest, document and settlement of the original. The
    // number and time are cleared so RecordPayment assigns fresh ones.
    reversal = original;
    reversal.number.clear();
    reversal.at = QDateTime();
    reversal.kind = PaymentKind::Reversal;
    reversal.amount = -original.amount;
    reversal.operatorCode = operatorCode;
    reversal.reverses = number;
    reversal.note = reason.trimmed();
    try {
        RecordPayment(conn, reversal);
    } catch (const platform::DbError &e) {
        // A second reversal of the same number is refused by a unique constraint in the database.
        // This turns that refusal into false instead of an error.
        if (e.isUniqueViolation()) return false; // reversed already, here or at another workstation
        throw;
    }
    return true;
}

} // namespace

bool ReversePayment(platform::Connection &conn, const QString &number, const QString &reason,
                    const QString &operatorCode, Payment *written) {
    platform::Transaction t(conn);
    Payment original, reversal;
    // Returns before commit when nothing was written.
    if (!writeReversal(conn, number, reason, operatorCode, true, original, reversal)) return false;
    t.commit();
    // Filled only after a successful commit, with the number and time the reversal was stored
    // with.
    if (written) *written = reversal;
    return true;
}

bool ChangePaymentMethod(platform::Connection &conn, const QString &number, const QString &method,
                         const QString &reason, const QString &operatorCode) {
    platform::Transaction t(conn);
    Payment original, reversal;
    // The document may be closed, because the reversal and the repeat below leave its sum
    // unchanged.
    if (!writeReversal(conn, number, reason, operatorCode, false, original, reversal)) return false;
    // Checked after the reversal is written. Raising here leaves commit unreached, so no row of
    // this call is committed.
    if (method.trimmed() == original.method)
        throw Error(QStringLiteral("收款%1已是\"%2\"付款,无需更正!").arg(number, original.method));
    // Same kind, amount, document and settlement under the new method. For example, 100.00 cash
    // becomes -100.00 cash and +100.00 card.
    Payment again = original;
    again.number.clear();
    again.at = QDateTime();
    again.method = method.trimmed();
    again.operatorCode = operatorCode;
    again.note = QStringLiteral("更正付款方式,原为") + original.method; // the reason is on the reversal
    RecordPayment(conn, again);
    t.commit();
    return true;
}

} // namespace lumvard

/*
 * Splits what a reservation, booking or stay holds in the ledger by payment method, in cents.
 * heldBy walks the document's rows in number order and adds each amount to its method through add.
 * A carried-over row leaving the document is taken off the methods already held, in their order,
 * through take. A carried-over row arriving at a stay is traced through carriedFrom to its origin
 * document and split by that origin's own payments. Whatever no method can cover is counted as
 * "现金". HeldByMethod, MethodsTotal and MergeByMethod work in whole cents and drop methods that net
 * to zero.
 */
#include "data/ledger/MethodBalances.h"

#include "data/ledger/Ledger.h"
#include "platform/Connection.h"

#include <QSqlQuery>
#include <cmath>

namespace lumvard {

namespace {

using Split = QList<std::pair<QString, qint64>>; // method, cents, in the order first paid

// Keeps the first-seen order of methods, which take later draws down in.
void add(Split &split, const QString &method, qint64 cents) {
    for (auto &[m, c] : split)
        if (m == method) {
            c += cents;
            return;
        }
    split.append({method, cents});
}

// `cents` taken from what `from` holds, method by method in its order, up to what each holds; what
// they do not hold is cash.
Split take(const Split &from, qint64 cents) {
    Split taken;
    for (const auto &[method, held] : from) {
        if (cents <= 0) break;
        if (held <= 0) continue;
        const qint64 part = std::min(held, cents);
        taken.append({method, part});
        cents -= part;
    }
    if (cents > 0) add(taken, QStringLiteral("现金"), cents);
    return taken;
}

struct Row {
    QString kind;
    QString method;
    qint64 cents;
};

QList<Row> rowsOf(platform::Connection &conn, const QString &kind, const QString &number) {
    QSqlQuery q = conn.run(QStringLiteral("Select F111_04, F111_05, round(F111_06*100) from SKLSK Where "
                                          "F111_09=:kind and F111_10=:no order by F111_01"),
                           {{QStringLiteral("kind"), kind}, {QStringLiteral("no"), number}});
    QList<Row> rows;
    while (q.next())
        rows.append({q.value(0).toString().trimmed(), q.value(1).toString().trimmed(),
                     qint64(std::llround(q.value(2).toDouble()))});
    q.finish();
    return rows;
}

// The reservations and bookings whose deposits were carried into stay `checkInNo`, in the order
// carried: the rows taking them off name the stay (CarryDeposit's note "转入入住<number>").
QList<std::pair<QString, QString>> carriedFrom(platform::Connection &conn, const QString &checkInNo) {
    QSqlQuery q =
        conn.run(QStringLiteral("Select F111_09, F111_10 from SKLSK Where F111_04=:carried and "
                                "F111_06<0 and F111_13=:note order by F111_01"),
                 {{QStringLiteral("carried"), PaymentKind::CarriedOver},
                  {QStringLiteral("note"), PaymentKind::CarriedOver + LedgerDocument::Stay + checkInNo}});
    QList<std::pair<QString, QString>> origins;
    while (q.next())
        origins.append({q.value(0).toString().trimmed(), q.value(1).toString().trimmed()});
    q.finish();
    return origins;
}

Split heldBy(platform::Connection &conn, const QString &kind, const QString &number) {
    Split held;
    QList<std::pair<QString, QString>> origins;
    bool originsRead = false;
    for (const Row &row : rowsOf(conn, kind, number)) {
        if (row.kind != PaymentKind::CarriedOver) {
            add(held, row.method, row.cents);
            continue;
        }
        // The amount leaving is removed from the methods already held, in order. A shortfall is
        // removed from "现金".
        if (row.cents < 0) {
            // Carried on to a stay: it leaves by the methods it was paid with.
            for (const auto &[method, cents] : take(held, -row.cents))
                add(held, method, -cents);
            continue;
        }
        // Read at most once, and only for a stay, so other kinds split incoming carried rows
        // entirely as "现金".
        if (!originsRead) {
            origins = kind == LedgerDocument::Stay ? carriedFrom(conn, number)
                                                   : QList<std::pair<QString, QString>>{};
            originsRead = true;
        }
        Split paid;
        // When origins run out, paid stays empty and take assigns the whole amount to "现金".
        if (!origins.isEmpty()) {
            const auto [originKind, originNo] = origins.takeFirst();
            for (const Row &r : rowsOf(conn, originKind, originNo))
                if (r.kind != PaymentKind::CarriedOver) add(paid, r.method, r.cents);
        }
        for (const auto &[method, cents] : take(paid, row.cents))
            add(held, method, cents);
    }
    return held;
}

} // namespace

QList<MethodAmount> HeldByMethod(platform::Connection &conn, const QString &documentKind,
                                 const QString &documentNo) {
    QList<MethodAmount> out;
    for (const auto &[method, cents] : heldBy(conn, documentKind, documentNo))
        if (cents != 0) out.append({method, double(cents) / 100.0});
    return out;
}

// Summed in whole cents, so binary residue does not add up across many amounts. An amount out of
// ToCents' range raises.
double MethodsTotal(const QList<MethodAmount> &amounts) {
    qint64 cents = 0;
    for (const MethodAmount &a : amounts)
        cents += ToCents(a.amount);
    return double(cents) / 100.0;
}

// Methods are trimmed before merging, so "card" and " card" count as one method.
QList<MethodAmount> MergeByMethod(const QList<MethodAmount> &amounts) {
    Split merged;
    for (const MethodAmount &a : amounts)
        add(merged, a.method.trimmed(), ToCents(a.amount));
    QList<MethodAmount> out;
    for (const auto &[method, cents] : merged)
        if (cents != 0) out.append({method, double(cents) / 100.0});
    return out;
}

} // namespace lumvard

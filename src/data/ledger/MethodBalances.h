#pragma once
// What a reservation, booking or stay holds in the ledger by the method it was paid with, so that
// what goes back goes back the way it came in and the ledger matches the card, WeChat and Alipay
// statements. A deposit carried into a stay ("转入", whose own method says only that it was carried)
// counts by the methods it was paid to its reservation or booking with.
#include <QList>
#include <QString>

namespace lumvard {

namespace platform {
class Connection;
}

struct MethodAmount {
    QString method;
    double amount = 0; // to the cent
    bool operator==(const MethodAmount &) const = default;
};

// The document's rows by method, in the order each method was first paid, methods netting to nothing
// left out. A carried deposit is split over its origin's methods in their order, up to what each
// holds; the part its origin has no row for (an origin from before the ledger) counts as "现金".
QList<MethodAmount> HeldByMethod(platform::Connection &conn, const QString &documentKind,
                                 const QString &documentNo);

// The sum of `amounts` to the cent.
double MethodsTotal(const QList<MethodAmount> &amounts);

// `amounts` with one entry per method (the first entry's place), those netting to nothing dropped.
QList<MethodAmount> MergeByMethod(const QList<MethodAmount> &amounts);

} // namespace lumvard

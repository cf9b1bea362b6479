#pragma once
// What becomes of the deposit a reservation or an advance booking holds when it ends without its stay
// (cancelled, or the guest did not come): paid back by the methods it came in ("退款", a row per
// method), or kept by the house as income ("定金没收"). A forfeit moves no money. Its income is a
// settlement row of its own in KRXFK (category and item "定金没收"), so the income reports and charts
// count it; in the ledger it is a pair per method ("没收"), minus on the reservation or booking and plus
// on that income row (document "收入", numbered as the KRXFK row), so the day's and the shift's sums by
// method and in all stay what was paid, while the reservation's or booking's balance goes to zero.
#include "data/RowWrites.h"
#include "data/ledger/Ledger.h"

namespace lumvard {

// The operator's word on a deposit, and the amount they were shown.
struct DepositOutcome {
    double seen = 0;      // what the document holds as shown (AdvanceDepositHeld)
    QString operatorCode; // who pays it back or keeps it
    bool keep = false;    // kept as forfeited income instead of paid back
};

// The category and item of a forfeit's income row.
inline const QString kForfeitItem = QStringLiteral("定金没收");

// The question about a deposit held, for the document's word ("预定", "预订"): %1 its number, %2 the
// amount to the cent. "是的" pays it back, the default keeps it.
QString DepositQuestion(const QString &documentWord);

// What the reservation or booking holds: its rows in the ledger, or its stored deposit when it
// predates the ledger (ReservationCarry, BookingCarry).
double AdvanceDepositHeld(platform::Connection &conn, const QString &documentKind, const QString &number);

// What the reservation or booking holds by method, as SettleAdvanceDeposit pays it back or keeps it: its
// rows in the ledger by method, or (a document that predates the ledger) its stored deposit in the
// first configured method; in cents, methods holding nothing left out.
QList<std::pair<QString, qint64>> AdvanceDepositByMethod(platform::Connection &conn,
                                                         const QString &documentKind, const QString &number);

// Pays back or keeps what the document holds, inside the caller's transaction and after the caller
// closed the document's row (which keeps every other writer of its money out until the commit).
// False, nothing written, when it holds another amount than `outcome.seen`. A forfeit writes its
// income row (for `room`, now, by the operator) before its ledger rows, numbered with the next free
// settlement number, left in `incomeNo` (empty when nothing was kept): run the transaction through
// WriteWithIncomeRow, so that a number another workstation took meanwhile is replaced.
bool SettleAdvanceDeposit(platform::Connection &conn, const QString &documentKind, const QString &number,
                          const DepositOutcome &outcome, const QString &room, const QString &guest,
                          QString &incomeNo);

// Runs `write` as one transaction (WriteNumbered), again when the forfeit's income row met a number
// another workstation took meanwhile.
template <class Write> bool WriteWithIncomeRow(platform::Connection &conn, QString &incomeNo, Write write) {
    return WriteNumbered(
        conn, write,
        [&] {
            return !incomeNo.isEmpty() &&
                   NumberTaken(conn, QStringLiteral("KRXFK"), QStringLiteral("F105_01"), incomeNo);
        },
        [&] { incomeNo.clear(); });
}

} // namespace lumvard

/*
 * Reads the stay's account and quotes what was paid in less its charges.
 */
#include "data/stays/StayBalance.h"

#include "data/ledger/Ledger.h"
#include "data/stays/Checkout.h"

namespace lumvard {

double StayBalance(platform::Connection &conn, const QString &checkInNo) {
    const StayAccount a = ReadStayAccount(conn, checkInNo);
    // Subtracted in cents, then turned back into an amount.
    return double(ToCents(a.paidIn) - ToCents(a.chargesTotal())) / 100.0;
}

} // namespace lumvard

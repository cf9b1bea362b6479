#pragma once
// A stay's balance as the front desk quotes it: what was paid in for it less the charges posted to it
// and not yet settled (the room charge is the checkout's to work out).
#include "platform/Connection.h"

#include <QString>

namespace lumvard {

// To the cent; negative when the guest owes.
double StayBalance(platform::Connection &conn, const QString &checkInNo);

} // namespace lumvard

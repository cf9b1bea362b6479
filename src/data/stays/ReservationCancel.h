#pragma once
// "取消预定": the open reservation of a reserved room is closed ("是"), the room goes from "预定房"
// back to "空房间", its night is let go and its deposit is paid back or kept as forfeited income
// (data/ledger/AdvanceDeposits), all in one transaction and only from the state the operator saw.
#include "data/ledger/AdvanceDeposits.h"

namespace lumvard {

// Cancels reservation `number` of `room` with its deposit as `deposit` says. False, nothing written,
// when the reservation is no longer open (taken up or cancelled at another workstation), the room no
// longer reads "预定房", or the reservation holds another deposit than the operator was shown. Takes
// the reservation's row before the room's, as the take-up does.
bool CancelReservation(platform::Connection &conn, const QString &number, const QString &room,
                       const DepositOutcome &deposit);

} // namespace lumvard

#pragma once
// The money ledger's side of a journal correction ("修改流水"). A change of a money column of a row the
// ledger holds money for, or the deletion of such a row, is written into the ledger in the
// correction's transaction, as rows of kind "更正" dated when the correction is made (the ledger's rows
// are never changed), so the payment reports and the income reports agree after any correction:
//  - a reservation's deposit (KRYDK F106_08) or a stay's deposit (RZK F104_07), while the reservation or
//    stay is open: the difference on it, by the method of its last payment taken;
//  - a settlement's amount (KRXFK F105_07): the difference on the stay it closed (or on a forfeit's
//    income), naming the settlement, by the method its balance was collected or paid back by;
//  - a row deleted: what it holds goes back (an open reservation's or stay's balance, by its methods; a
//    settlement's amount).
// The money of a closed reservation or stay was settled (carried, paid back, kept, or settled at the
// checkout): a change of its deposit is refused, as is a change of the number of any row the ledger
// holds (its rows name it). A row from before the ledger holds nothing there: nothing is written.
#include "data/journals/ChangeLog.h"

namespace lumvard {

// Writes the ledger's rows that follow `changes` of `table` (as SendJournalBatch records them), inside
// the caller's transaction, after the journal's rows were written. Raises lumvard::Error for a change
// the ledger refuses, with nothing of it written.
void FollowLedger(platform::Connection &conn, const QString &table, const QList<JournalChange> &changes,
                  const QString &operatorCode);

} // namespace lumvard

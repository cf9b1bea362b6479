#pragma once
// Writers that take the next number of a table (max + 1) take turns: on PostgreSQL by a lock held
// until the transaction ends, one per table, in a key space of the program's own. It is not a table
// lock: readers and the table's other writers are not held up, and it needs no right on the table
// (a workstation's login may only add rows to the ledger and the logs). SQLite writes one at a time
// anyway.
#include "platform/Connection.h"

#include <QString>
#include <QVariantMap>

namespace lumvard::platform {

// The lock's two keys for `table` as parameters ":lspace" and ":lkey", the same on every workstation.
QVariantMap WriterTurnKeys(const QString &table);

// Waits for the writers of `table`'s numbers ahead of this transaction, and holds the others off until
// it ends. Raises DbError; outside a transaction on the server it would hold nothing, so it refuses.
void TakeWriterTurn(Connection &conn, const QString &table);

} // namespace lumvard::platform

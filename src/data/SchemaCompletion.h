#pragma once
// Brings a database made by an earlier version of this program up to what its tables are created
// with today, at start-up.
#include "platform/Connection.h"

#include <QStringList>

namespace lumvard {

// The names of the schema parts (SchemaAdditions) the database already holds, in lower case.
QStringList PresentSchemaParts(platform::Connection &conn); // throws DbError

// Adds every schema part that a table of the database lacks (tables it does not hold are left
// alone), each in its own transaction, and returns the names of those added. What is present is
// skipped without a statement, so a database that is up to date sees no change and takes no lock.
// A part that cannot be added (a user who may not alter the tables, a lock another workstation
// holds past a short wait, rows that break a unique index) is left for a later start; the program
// works without it. Never raises.
QStringList CompleteSchema(platform::Connection &conn);

// What start-up (and a restore, which may bring back an older database) does to a database of this
// program: creates each table of the catalogue it lacks from the change log on (LaterTables: the
// change log, the advance bookings, the room calendar filled from the open reservations and
// check-ins, the login log, the guest registration with each check-in's main guest, the rooms' history with
// the nights of the stays settled before the calendar...), each with its first rows in one transaction, moves
// the operators' passwords to hashes (MovePasswordsToHashes), gives the rights to windows added since to the
// operators holding their menu group (GrantNewRights, once per right), then CompleteSchema. A database that
// holds none of the system's tables is left as it is. Never raises; what fails is left for later (the journal
// editors then show the database's error).
void CompleteDatabase(platform::Connection &conn);

} // namespace lumvard

#pragma once
// The local database file: created empty with every table of the catalogue and their indexes, in
// one transaction. Used by the database tools (lumvard-mkdb, lumvard-config init).
#include <QString>

namespace lumvard {

// Creates the file; an existing file is never touched. Returns the empty text on success, else the
// reason (and no half-made file is left behind).
QString CreateLocalDatabase(const QString &path);

// Stores the super operator's password in the local database file (data/security/SuperOperator.h),
// giving an older file the tables it lacks first. The empty text on success, else the reason (a
// password too short, a file that cannot be opened or written).
QString SetLocalSuperPassword(const QString &path, const QString &password);

} // namespace lumvard

#pragma once
// The super operator's password: an Argon2id hash in a row of its own (CJKLK, one row), never in the
// configuration file, which any account that can start the program may read, and which an account
// can point elsewhere with a private copy. It is set by lumvard-config (read from the terminal or
// standard input) or by the super operator in "口令设置"; every check reads the row afresh.
//
// A configuration of an older version holds the hash (or the password as typed) under
// "SuperOperPassword". Start-up takes it over once, when the database holds none yet and the
// configuration is root's and nobody else may write it (as the package installs it): a private
// configuration, or one a member of the group put in place through the shared folder, gains nothing.
#include "platform/Connection.h"

#include <QDateTime>
#include <QString>

namespace lumvard {

inline const QString kSuperPasswordTable = QStringLiteral("CJKLK");
constexpr int kSuperPasswordMinLength = 8;

// Why the text cannot be the super operator's password (too short), or empty.
QString SuperPasswordRefusal(const QString &password);

// Whether the database holds the super operator's password. False without the table. Throws DbError.
bool SuperPasswordSet(platform::Connection &conn);

// Whether the typed text is the super operator's password as stored now. False when none is stored
// (nobody logs in as the super operator then) or the table cannot be read.
bool VerifySuperPassword(platform::Connection &conn, const QString &typed);

// Stores the hash of the password (refused as SuperPasswordRefusal says: lumvard::Error), replacing
// the one stored, in one transaction. Throws DbError.
void SetSuperPassword(platform::Connection &conn, const QString &password, const QDateTime &now);

// Stores a hash made elsewhere (a configuration's), only while none is stored. True when stored.
bool AdoptSuperPasswordHash(platform::Connection &conn, const QString &hash, const QDateTime &now);

// Start-up: the configuration's "SuperOperPassword" (a hash, or a password as typed) is taken into
// the database when it holds none yet and `configPath` is root's alone to change. True when taken
// over. Never raises.
bool AdoptConfiguredSuperPassword(platform::Connection &conn, const QString &configured,
                                  const QString &configPath, const QDateTime &now);

// Whether only root can have written the file: root owns it and neither its group nor others may
// write it. False for a file that does not exist.
bool OnlyRootWrites(const QString &path);

} // namespace lumvard

#pragma once
// The operators' passwords in CZYK: F107_05 holds the Argon2id hash, F107_03 (the column older
// versions wrote the password to as typed) is kept empty (NULL). A row that an older workstation, a
// tool or an import wrote with a password as typed is checked against that text once and moved to a
// hash at that login. An empty password is no password: a row with neither a hash nor a non-empty
// text admits nobody, and its operator needs a password set first.
#include "platform/Connection.h"

#include <QString>
#include <QVariant>

namespace lumvard {

inline const QString kPasswordHashColumn = QStringLiteral("F107_05");

// An operator's stored password, as read from the database just now.
struct StoredPassword {
    bool found = false;
    QVariant asTyped; // F107_03: a password kept as typed (older writers); null when none
    QVariant hash;    // F107_05
};

enum class PasswordCheck { Match, Mismatch, NotSet, NotFound };

// Whether a row holds a password: a hash, or a non-empty text kept as typed (NULL and empty alike
// mean none).
bool HasPassword(const QVariant &asTyped, const QVariant &hash);

// Reads the operator's row afresh (never a dataset read earlier). Throws DbError.
StoredPassword ReadOperatorPassword(platform::Connection &conn, int code);

// The typed text against the stored password: exact, letter case counts, nothing trimmed.
PasswordCheck CheckPassword(const StoredPassword &stored, const QString &typed);

// The login's check: reads the row, compares, and when a password kept as typed matched, moves it
// to a hash (one transaction, only while the row still holds that text). Throws DbError.
PasswordCheck CheckOperatorLogin(platform::Connection &conn, int code, const QString &typed);

// Raises DbError when the password cannot be stored: wider than the password column allows (12 GBK
// bytes) or holding a character without a GBK form. The rule of what may be typed stays that of the
// column, though only its hash is stored.
void CheckPasswordWidth(platform::Connection &conn, const QString &password);

// Whether the typed text is the password of whoever is logged in (AppContext): the super operator's
// configured one, else the operator's row as it is now. For work that asks for it again (a restore).
bool VerifyLoggedInOperator(platform::Connection &conn, const QString &typed);

// The code the login log and the lockout know whoever is logged in by: "SuperOper" or the operator's.
QString LoggedInLogCode();

enum class PasswordChange { Changed, WrongOldPassword, NotFound, ChangedMeanwhile, EmptyNewPassword };

// "口令设置": reads the operator's row afresh, checks the old password against it and writes the
// hash of the new one, only while the row still holds the password just checked (a change made
// meanwhile by another workstation wins and is reported). An empty new password is refused: it
// would be no password, and the operator could not log in again. Throws DbError (a new password too
// wide).
PasswordChange ChangeOperatorPassword(platform::Connection &conn, int code, const QString &oldTyped,
                                      const QString &newPassword);

// Start-up (and a restore): a database of an older version gets the hash column, and every password
// kept as typed is hashed and cleared (an empty or missing one leaves no password: that operator
// cannot log in until one is set), all in one transaction. On a database that has the column,
// passwords written as typed since are moved the same way (an empty one clearing the hash). Returns
// how many rows were moved. Throws DbError; nothing is changed then.
int MovePasswordsToHashes(platform::Connection &conn);

} // namespace lumvard

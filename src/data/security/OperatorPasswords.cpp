#include "data/security/OperatorPasswords.h"

#include "data/AppContext.h"
#include "data/security/PasswordHash.h"
#include "data/security/SuperOperator.h"
#include "foundation/Errors.h"
#include "platform/TextWidths.h"

#include <QSqlQuery>

namespace lumvard {

namespace {

const QString AsTypedColumn = QStringLiteral("F107_03");

// "col = :p", or "col IS NULL" for a null value: the row must still hold what was read.
QString unchanged(const QString &column, const QString &param, const QVariant &value, QVariantMap &params) {
    if (value.isNull()) return column + QStringLiteral(" IS NULL");
    params.insert(param, value.toString());
    return QStringLiteral("%1 = :%2").arg(column, param);
}

// Writes the hash (null: no password) and clears the text kept as typed, while the row holds what was
// read.
int writeHash(platform::Connection &conn, int code, const StoredPassword &read, const QVariant &hash) {
    QVariantMap params{{QStringLiteral("code"), code}, {QStringLiteral("hash"), hash}};
    const QString sql =
        QStringLiteral("UPDATE CZYK SET F107_05 = :hash, F107_03 = NULL WHERE F107_01 = :code "
                       "AND %1 AND %2")
            .arg(unchanged(AsTypedColumn, QStringLiteral("typed"), read.asTyped, params),
                 unchanged(kPasswordHashColumn, QStringLiteral("old"), read.hash, params));
    return conn.run(sql, params).numRowsAffected();
}

bool hasHashColumn(platform::Connection &conn) {
    conn.forgetSchemas();
    return conn.tableSchema(QStringLiteral("CZYK")).indexOf(kPasswordHashColumn) >= 0;
}

struct Pending {
    int code;
    StoredPassword read;
    QVariant hash; // null for an empty or missing password
};

} // namespace

StoredPassword ReadOperatorPassword(platform::Connection &conn, int code) {
    QSqlQuery q = conn.run(QStringLiteral("SELECT F107_03, F107_05 FROM CZYK WHERE F107_01 = :code"),
                           {{QStringLiteral("code"), code}});
    StoredPassword p;
    if (q.next()) {
        p.found = true;
        p.asTyped = q.value(0);
        p.hash = q.value(1);
    }
    q.finish();
    return p;
}

bool HasPassword(const QVariant &asTyped, const QVariant &hash) {
    if (!asTyped.isNull()) return !asTyped.toString().isEmpty();
    return !hash.toString().isEmpty();
}

PasswordCheck CheckPassword(const StoredPassword &stored, const QString &typed) {
    if (!stored.found) return PasswordCheck::NotFound;
    if (!HasPassword(stored.asTyped, stored.hash)) return PasswordCheck::NotSet;
    // Written as typed after the hash (by an older workstation): that text is the newer password.
    if (!stored.asTyped.isNull())
        return typed == stored.asTyped.toString() ? PasswordCheck::Match : PasswordCheck::Mismatch;
    return VerifyPasswordHash(typed, stored.hash.toString()) ? PasswordCheck::Match : PasswordCheck::Mismatch;
}

PasswordCheck CheckOperatorLogin(platform::Connection &conn, int code, const QString &typed) {
    const StoredPassword stored = ReadOperatorPassword(conn, code);
    const PasswordCheck result = CheckPassword(stored, typed);
    if (result == PasswordCheck::Match && !stored.asTyped.isNull()) {
        const QString hash = HashPassword(typed);
        platform::Transaction tx(conn);
        writeHash(conn, code, stored, hash); // 0 rows: changed meanwhile, the newer one stays
        tx.commit();
    }
    return result;
}

bool VerifyLoggedInOperator(platform::Connection &conn, const QString &typed) {
    const AppContextRecord &ctx = AppContext();
    if (ctx.OperatorName == QLatin1String("SuperOper")) return VerifySuperPassword(conn, typed);
    bool ok = false;
    const int code = ctx.OperatorCode.toInt(&ok);
    return ok && CheckPassword(ReadOperatorPassword(conn, code), typed) == PasswordCheck::Match;
}

QString LoggedInLogCode() {
    const AppContextRecord &ctx = AppContext();
    return ctx.OperatorName == QLatin1String("SuperOper") ? ctx.OperatorName : ctx.OperatorCode;
}

void CheckPasswordWidth(platform::Connection &conn, const QString &password) {
    const platform::TableSchema &schema = conn.tableSchema(QStringLiteral("CZYK"));
    const int column = schema.indexOf(AsTypedColumn);
    if (column >= 0) platform::checkTextWidth(schema.columns.at(column), password);
}

PasswordChange ChangeOperatorPassword(platform::Connection &conn, int code, const QString &oldTyped,
                                      const QString &newPassword) {
    const StoredPassword stored = ReadOperatorPassword(conn, code);
    if (!stored.found) return PasswordChange::NotFound;
    if (CheckPassword(stored, oldTyped) != PasswordCheck::Match) return PasswordChange::WrongOldPassword;
    if (newPassword.isEmpty()) return PasswordChange::EmptyNewPassword;
    CheckPasswordWidth(conn, newPassword);
    const QString hash = HashPassword(newPassword); // before the transaction: it takes a while
    platform::Transaction tx(conn);
    if (writeHash(conn, code, stored, hash) == 0) return PasswordChange::ChangedMeanwhile;
    tx.commit();
    return PasswordChange::Changed;
}

int MovePasswordsToHashes(platform::Connection &conn) {
    const bool hadColumn = hasHashColumn(conn);
    // Without the column every row is of the older version; with it, only a text written as typed
    // since has to move. An empty or missing text is no password either way.
    const QString sql = hadColumn ? QStringLiteral("SELECT F107_01, F107_03, F107_05 FROM CZYK "
                                                   "WHERE F107_03 IS NOT NULL ORDER BY F107_01")
                                  : QStringLiteral("SELECT F107_01, F107_03 FROM CZYK ORDER BY F107_01");
    QList<Pending> rows;
    {
        QSqlQuery q = conn.run(sql);
        while (q.next()) {
            Pending p{q.value(0).toInt(), {true, q.value(1), hadColumn ? q.value(2) : QVariant()}, {}};
            rows.append(p);
        }
        q.finish();
    }
    if (hadColumn && rows.isEmpty()) return 0;
    // Hashing takes a while: done before the transaction, which then only writes.
    for (Pending &p : rows)
        if (!p.read.asTyped.toString().isEmpty()) p.hash = HashPassword(p.read.asTyped.toString());
    int moved = 0;
    platform::Transaction tx(conn);
    if (!hadColumn) conn.run(QStringLiteral("ALTER TABLE CZYK ADD COLUMN F107_05 varchar(128) NULL"));
    for (const Pending &p : rows)
        moved += writeHash(conn, p.code, p.read, p.hash);
    tx.commit();
    conn.forgetSchemas();
    return moved;
}

} // namespace lumvard

/*
 * Keeps the super operator's password as a hash in one CJKLK row keyed by kSuperOperatorCode, and
 * checks, replaces or adopts it. Every check reads the row afresh through storedHash, and hasTable
 * lets callers run against a database that lacks the table. Setting deletes and reinserts the row
 * in one transaction, while adopting inserts only while no valid hash is stored. A value from the
 * configuration file is adopted only when OnlyRootWrites accepts the file.
 */
#include "data/security/SuperOperator.h"

#include "data/security/LoginLog.h"
#include "data/security/PasswordHash.h"
#include "foundation/Errors.h"

#include <QFile>
#include <QSqlQuery>
#include <sys/stat.h>
#include <unistd.h>

namespace lumvard {

namespace {

bool hasTable(platform::Connection &conn) {
    return conn.userTables().contains(kSuperPasswordTable, Qt::CaseInsensitive);
}

QString storedHash(platform::Connection &conn) {
    QSqlQuery q = conn.run(QStringLiteral("SELECT F119_02 FROM CJKLK WHERE F119_01 = :who"),
                           {{QStringLiteral("who"), kSuperOperatorCode}});
    // When no row matches, the hash is an empty QString. finish() tells the driver that no more
    // rows will be fetched from this query.
    const QString hash = q.next() ? q.value(0).toString() : QString();
    q.finish();
    return hash;
}

} // namespace

QString SuperPasswordRefusal(const QString &password) {
    if (password.size() < kSuperPasswordMinLength)
        return QStringLiteral("超级操作员口令至少要%1个字符!").arg(kSuperPasswordMinLength);
    return {};
}

bool SuperPasswordSet(platform::Connection &conn) {
    // Short-circuits, so the query never runs without the table. A row whose text is not a hash
    // counts as unset.
    return hasTable(conn) && IsPasswordHash(storedHash(conn));
}

bool VerifySuperPassword(platform::Connection &conn, const QString &typed) {
    // Any exception, such as an unreadable table, ends as a failed check rather than propagating
    // to the login code.
    try {
        if (!hasTable(conn)) return false;
        return VerifyPasswordHash(typed, storedHash(conn));
    } catch (const std::exception &) {
        return false;
    }
}

void SetSuperPassword(platform::Connection &conn, const QString &password, const QDateTime &now) {
    // The length rule is checked before hashing or opening a transaction.
    if (const QString refusal = SuperPasswordRefusal(password); !refusal.isEmpty()) throw Error(refusal);
    const QString hash = HashPassword(password);
    platform::Transaction tx(conn);
    // Delete then insert, rather than update, so the same steps work whether or not a row exists.
    // Both happen before the single commit.
    conn.run(QStringLiteral("DELETE FROM CJKLK WHERE F119_01 = :who"),
             {{QStringLiteral("who"), kSuperOperatorCode}})
        .finish();
    conn.run(QStringLiteral("INSERT INTO CJKLK (F119_01, F119_02, F119_03) VALUES (:who, :hash, :at)"),
             {{QStringLiteral("who"), kSuperOperatorCode},
              {QStringLiteral("hash"), hash},
              {QStringLiteral("at"), now}})
        .finish();
    tx.commit();
}

bool AdoptSuperPasswordHash(platform::Connection &conn, const QString &hash, const QDateTime &now) {
    if (!IsPasswordHash(hash)) return false;
    platform::Transaction tx(conn);
    // Two workstations starting at once: the key keeps one row, the other's insert finds it.
    if (SuperPasswordSet(conn)) return false;
    conn.run(QStringLiteral("INSERT INTO CJKLK (F119_01, F119_02, F119_03) VALUES (:who, :hash, :at)"),
             {{QStringLiteral("who"), kSuperOperatorCode},
              {QStringLiteral("hash"), hash},
              {QStringLiteral("at"), now}})
        .finish();
    tx.commit();
    return true;
}

bool AdoptConfiguredSuperPassword(platform::Connection &conn, const QString &configured,
                                  const QString &configPath, const QDateTime &now) {
    // These cheap refusals come before any database access: an empty value, or a file that someone
    // other than root could have written, is never taken over.
    if (configured.isEmpty() || !OnlyRootWrites(configPath)) return false;
    try {
        if (!hasTable(conn) || SuperPasswordSet(conn)) return false;
        // A value an older configuration tool wrote as typed becomes its hash.
        const QString hash = IsPasswordHash(configured) ? configured : HashPassword(configured);
        return AdoptSuperPasswordHash(conn, hash, now);
    } catch (const std::exception &) {
        return false;
    }
}

bool OnlyRootWrites(const QString &path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return false;
    // Example: a file owned by uid 0 with mode 0644 passes. Mode 0664 fails on S_IWGRP, and any
    // file with a non-zero owner uid fails.
    return st.st_uid == 0 && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

} // namespace lumvard

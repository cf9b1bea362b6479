/*
 * Writes backups of the local SQLite database and the server database, and manages the identity
 * number that ties a backup to its database. Both backup paths follow the same order. First
 * prepareTarget makes a private ".partial" file beside the target. Then the copy is filled (SQLite
 * online copy, or pg_dump) and verified (integrity check, or pg_restore listing). Only then does
 * moveIntoPlace rename it over the target. On any failure the partial file is removed and the
 * previous backup is left untouched.
 */
#include "data/backup/Backup.h"

#include "data/SqlCreateTable.h"
#include "data/backup/ServerTools.h"
#include "data/backup/SqliteCopy.h"
#include "foundation/PrivateFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <cstdio>
#include <sqlite3.h>

namespace lumvard::backup {

using platform::Connection;
using platform::ConnectionSettings;
using platform::Engine;

namespace {

// The server database's identity is the rooms table's comment "lumvard-identity <number>".
const QString kIdentityComment = QStringLiteral("lumvard-identity ");

// Replaces `target` by `temp` in one step (POSIX rename replaces atomically).
Outcome moveIntoPlace(const QString &temp, const QString &target) {
    // rename replaces the target in one step, so readers see either the old backup or the complete
    // new one. If it fails, the checked copy is discarded.
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) != 0) {
        QFile::remove(temp);
        return Outcome::failure(QStringLiteral("无法写入备份文件: ") + target);
    }
    return Outcome::success();
}

// The checks before a backup is written: the target's folder exists and the target is writable; the
// temporary file is made, private, for the writer to fill.
Outcome prepareTarget(const QString &target, QString &temp) {
    const QFileInfo info(target);
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(info.absolutePath()))
        return Outcome::failure(QStringLiteral("无法建立备份目录: ") + info.absolutePath());
    // An existing target that is a folder, or has no write bit set, is refused rather than
    // replaced.
    if (info.exists() && (!info.isFile() || isWriteProtected(target)))
        return Outcome::failure(QStringLiteral("备份文件是只读的,不能覆盖: ") + target);
    // For example, "/srv/b/hotel.db" gets "/srv/b/hotel.db.partial". A leftover from an earlier
    // failed run is removed first, so that CreatePrivateFile can make it anew.
    temp = target + QStringLiteral(".partial");
    if (QFileInfo::exists(temp) && !QFile::remove(temp))
        return Outcome::failure(QStringLiteral("无法删除临时文件: ") + temp);
    QString why;
    if (!CreatePrivateFile(temp, &why))
        return Outcome::failure(QStringLiteral("无法写入 %1: %2").arg(temp, why));
    return Outcome::success();
}

} // namespace

// Table names are compared in lower case, so "FJK" in a backup matches "fjk" in the catalogue.
QStringList MissingTables(const QStringList &present) {
    QStringList lower;
    for (const QString &t : present)
        lower << t.toLower();
    QStringList missing;
    // A backup made before a later table lacks it: the restore adds it.
    for (const TableEntry &e : TableCatalogue())
        if (!LaterTables().contains(e.table) && !lower.contains(e.table.toLower())) missing << e.table;
    return missing;
}

bool isWriteProtected(const QString &path) {
    const QFileDevice::Permissions p = QFile::permissions(path);
    return !(p & (QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther));
}

Outcome backupLocal(Connection &conn, const QString &target, const Progress &progress) {
    // A null handle means there is no open SQLite connection to copy from.
    auto *src = static_cast<sqlite3 *>(conn.sqliteHandle());
    if (!src) return Outcome::failure(QStringLiteral("数据库没有连接"));
    QString temp;
    if (Outcome o = prepareTarget(target, temp); !o.ok) return o;
    {
        SqliteHandle dst(temp, SQLITE_OPEN_READWRITE);
        if (!dst.ok()) {
            QFile::remove(temp);
            return Outcome::failure(dst.error());
        }
        const Outcome copied = CopyDatabase(src, dst.get(), progress);
        // The copy is closed before IntegrityOf opens the file on its own.
        dst.close();
        if (!copied.ok) {
            QFile::remove(temp);
            return copied;
        }
    }
    if (Outcome checked = IntegrityOf(temp); !checked.ok) {
        QFile::remove(temp);
        return checked;
    }
    return moveIntoPlace(temp, target);
}

Outcome checkLocalBackup(const QString &file) {
    if (Outcome o = IntegrityOf(file); !o.ok) return o;
    SqliteHandle h(file, SQLITE_OPEN_READONLY);
    QStringList tables;
    QString error;
    if (!h.ok() || !TextRows(h.get(), "SELECT name FROM sqlite_master WHERE type = 'table'", tables, error))
        return Outcome::failure(h.ok() ? error : h.error());
    if (const QStringList missing = MissingTables(tables); !missing.isEmpty())
        return Outcome::failure(QStringLiteral("备份文件缺少数据表: ") + missing.join(QStringLiteral(", ")));
    return Outcome::success();
}

qint64 StoredIdentity(Connection &conn) {
    // SQLite keeps the number in its application_id header field. PostgreSQL keeps it as the
    // comment on table fjk; SetDatabaseIdentity's unquoted FJK is folded to that lower-case name.
    QSqlQuery q = conn.run(conn.engine() == Engine::SQLite
                               ? QStringLiteral("PRAGMA application_id")
                               : QStringLiteral("Select obj_description(to_regclass('fjk'), 'pg_class')"));
    QString text = q.next() ? q.value(0).toString() : QString();
    q.finish();
    if (conn.engine() == Engine::PostgreSQL) {
        // For example, "lumvard-identity 12345" gives 12345. A missing or foreign comment gives 0,
        // and so does any text that is not a number, through toLongLong.
        if (!text.startsWith(kIdentityComment)) return 0;
        text = text.mid(kIdentityComment.size());
    }
    return text.toLongLong();
}

qint64 DatabaseIdentity(Connection &conn) {
    qint64 id = StoredIdentity(conn);
    if (id != 0) return id;
    // Any number but 0, drawn once per database; a copy (a backup) carries it along.
    id = qint64(QRandomGenerator::system()->bounded(1, 0x7fffffff));
    SetDatabaseIdentity(conn, id);
    return id;
}

void SetDatabaseIdentity(Connection &conn, qint64 identity) {
    if (conn.engine() == Engine::SQLite)
        conn.run(QStringLiteral("PRAGMA application_id = %1").arg(identity)).finish();
    else
        conn.run(QStringLiteral("COMMENT ON TABLE FJK IS '%1%2'").arg(kIdentityComment).arg(identity))
            .finish();
}

Outcome backupServer(const ConnectionSettings &database, const QString &target, const Progress &progress) {
    // Without a database name pg_dump would have nothing to name in --dbname.
    if (database.database.isEmpty()) return Outcome::failure(QStringLiteral("没有数据库名"));
    // pg_dump takes a name holding "=" as a connection string: it would connect where that says.
    if (!IsPlainDatabaseName(database.database))
        return Outcome::failure(QStringLiteral("数据库名不能用于备份: ") + database.database);
    QString temp;
    if (Outcome o = prepareTarget(target, temp); !o.ok) return o;
    // The custom format is what ListArchive's pg_restore can read. The connection settings go to
    // RunClient, and the dump is written into the private temporary file.
    const Outcome dumped = RunClient(QStringLiteral("pg_dump"),
                                     {QStringLiteral("--format=custom"), QStringLiteral("--file=") + temp,
                                      QStringLiteral("--dbname=") + database.database},
                                     database, progress);
    if (!dumped.ok) {
        QFile::remove(temp);
        return dumped;
    }
    QString listing;
    // The archive must list cleanly before it may replace the previous backup.
    if (const Outcome listed = ListArchive(temp, listing, progress); !listed.ok) {
        QFile::remove(temp);
        return listed;
    }
    return moveIntoPlace(temp, target);
}

} // namespace lumvard::backup

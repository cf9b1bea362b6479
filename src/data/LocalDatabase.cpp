/*
 * Creates a local SQLite database file holding each catalogue table, and stores the super
 * operator's password in an existing file. Creation refuses a path that exists, makes the empty
 * file, and runs every table's create statements inside one transaction. It deletes the file on
 * any failure. Setting the password first completes an older file's schema.
 */
#include "data/LocalDatabase.h"

#include "data/SchemaCompletion.h"
#include "data/SqlCreateTable.h"
#include "data/security/SuperOperator.h"
#include "foundation/Clock.h"
#include "foundation/Errors.h"
#include "platform/Command.h"
#include "platform/Connection.h"

#include <QFile>
#include <QFileInfo>

namespace lumvard {

QString CreateLocalDatabase(const QString &path) {
    if (QFileInfo::exists(path)) return QStringLiteral("%1 already exists; it is left unchanged").arg(path);
    {
        QFile file(path);
        // NewOnly also fails if the path appeared after the check above, so an existing file is
        // never truncated; the block closes the file before SQLite opens it.
        if (!file.open(QIODevice::NewOnly | QIODevice::WriteOnly)) // an empty file is an empty database
            return QStringLiteral("cannot create %1: %2").arg(path, file.errorString());
    }
    QString error;
    {
        platform::ConnectionSettings settings;
        settings.engine = platform::Engine::SQLite;
        settings.filePath = path;
        platform::Connection db;
        if (!db.open(settings)) {
            error = db.lastError();
        } else {
            try {
                platform::Transaction tx(db);
                for (const TableEntry &entry : TableCatalogue()) {
                    QStringList statements;
                    BuildCreateStatements(entry.table, platform::Engine::SQLite, statements);
                    for (const QString &sql : statements)
                        platform::Command::run(db, sql);
                }
                tx.commit();
            } catch (const std::exception &e) {
                error = QString::fromStdString(e.what());
            }
            db.close();
        }
    }
    if (!error.isEmpty()) {
        // Deleting the half-made file lets a later attempt at the same path pass the existence
        // check.
        QFile::remove(path);
        return QStringLiteral("cannot create the tables in %1: %2").arg(path, error);
    }
    return {};
}

QString SetLocalSuperPassword(const QString &path, const QString &password) {
    // A refused password returns before the file is opened, so the file stays untouched.
    if (const QString refusal = SuperPasswordRefusal(password); !refusal.isEmpty()) return refusal;
    if (!QFileInfo(path).isFile()) return QStringLiteral("数据库文件不存在: %1").arg(path);
    platform::ConnectionSettings settings;
    settings.engine = platform::Engine::SQLite;
    settings.filePath = path;
    platform::Connection db;
    if (!db.open(settings)) return db.lastError();
    try {
        CompleteDatabase(db); // an older file gets the password's table
        SetSuperPassword(db, password, Now());
    } catch (const Error &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    db.close();
    return {};
}

} // namespace lumvard

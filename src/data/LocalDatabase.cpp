#include "data/LocalDatabase.h"

#include "data/SqlCreateTable.h"
#include "platform/Command.h"
#include "platform/Connection.h"

#include <QFile>
#include <QFileInfo>

namespace lumvard {

QString CreateLocalDatabase(const QString &path) {
    if (QFileInfo::exists(path)) return QStringLiteral("%1 already exists; it is left unchanged").arg(path);
    {
        QFile file(path);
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
        QFile::remove(path);
        return QStringLiteral("cannot create the tables in %1: %2").arg(path, error);
    }
    return {};
}

} // namespace lumvard

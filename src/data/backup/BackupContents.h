#pragma once
// What a backup may hold: the program's tables with their keys, indexes and checks (those it creates
// now and those an earlier version created), and the database's identity. Anything else (a trigger, a
// view, a function, a rule, another table) was put there by someone else, would keep running in the
// restored database, and makes the backup refused: the objects are named so that the administrator
// can look.
#include "platform/Connection.h"

#include <QString>
#include <QStringList>

namespace lumvard::backup {

// The objects of a local backup file that the program does not create, named for the operator
// ("触发器 t (DLRZK)"). False with the reason when the file cannot be read.
bool ForeignObjectsInLocalFile(const QString &file, QStringList &foreign, QString &error);

// The same for a server dump, from the table of contents pg_restore --list prints.
QStringList ForeignObjectsInArchiveList(const QString &listing);

// The same for a database on the server (a dump restored into a fresh database, checked again before
// it is taken). Throws DbError.
QStringList ForeignObjectsInServerDatabase(platform::Connection &conn);

// The refusal naming the objects.
QString ForeignObjectsMessage(const QStringList &foreign);

} // namespace lumvard::backup

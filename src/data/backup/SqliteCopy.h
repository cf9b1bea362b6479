#pragma once
// Copying SQLite databases page by page (the online backup), used by the backup of the local database
// and by the restore, and reading a database file without the connection layer.
#include "data/backup/Backup.h"

#include <QString>
#include <QStringList>

struct sqlite3;

namespace lumvard::backup {

// An sqlite3 handle of our own on a file, closed when it goes. Schemas of files opened this way are
// not trusted with functions (trusted_schema off).
class SqliteHandle {
public:
    SqliteHandle(const QString &path, int flags);
    ~SqliteHandle();
    SqliteHandle(const SqliteHandle &) = delete;
    SqliteHandle &operator=(const SqliteHandle &) = delete;
    bool ok() const { return m_rc == 0; }
    sqlite3 *get() const { return m_db; }
    QString error() const;
    void close();

private:
    sqlite3 *m_db = nullptr;
    int m_rc = 1;
};

// Copies the database `src` into `dst` with the online backup. The destination is written in one
// transaction: on failure it is left as it was.
Outcome CopyDatabase(sqlite3 *src, sqlite3 *dst, const Progress &progress);

// First column of every row of a statement; false with the error when it fails.
bool TextRows(sqlite3 *db, const char *sql, QStringList &rows, QString &error);

// The file opens and passes SQLite's integrity check.
Outcome IntegrityOf(const QString &file);

// The identity a local database file carries (SQLite's application id); 0 when none or unreadable.
qint64 FileIdentity(const QString &file);

} // namespace lumvard::backup

#include "data/backup/SqliteCopy.h"

#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace lumvard::backup {

namespace {

// Pages copied per step of the online backup: small enough for a progress notice, large enough
// that another writer cannot keep restarting the copy for long.
constexpr int PagesPerStep = 512;
// How long a copy waits for a writer that holds the database (in 50 ms naps).
constexpr int MaxBusyNaps = 400;

// A null handle means sqlite3_open_v2 could not allocate one, so there is no connection to ask for
// a message.
QString sqliteError(sqlite3 *db) {
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
}

} // namespace

SqliteHandle::SqliteHandle(const QString &path, int flags) {
    // m_db may be set even when opening fails; m_rc keeps the result and the destructor closes the
    // handle either way.
    m_rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, flags, nullptr);
    if (m_db) {
        sqlite3_busy_timeout(m_db, 10000);
        sqlite3_exec(m_db, "PRAGMA trusted_schema = OFF", nullptr, nullptr, nullptr);
    }
}

SqliteHandle::~SqliteHandle() {
    close();
}

QString SqliteHandle::error() const {
    return sqliteError(m_db);
}

void SqliteHandle::close() {
    // m_db is reset, so calling close again or destroying the handle afterwards does nothing.
    if (m_db) sqlite3_close_v2(m_db);
    m_db = nullptr;
}

Outcome CopyDatabase(sqlite3 *src, sqlite3 *dst, const Progress &progress) {
    sqlite3_backup *b = sqlite3_backup_init(dst, "main", src, "main");
    if (!b) return Outcome::failure(sqliteError(dst));
    int rc = SQLITE_OK;
    int naps = 0;
    do {
        rc = sqlite3_backup_step(b, PagesPerStep);
        if (progress) {
            const int total = sqlite3_backup_pagecount(b);
            // Pages done out of the total, e.g. 512 of 1300 after the first step.
            progress(total - sqlite3_backup_remaining(b), total);
        }
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            // Naps are counted over the whole copy, not reset after a successful step: about 20 s
            // of waiting in all.
            if (++naps > MaxBusyNaps) break;
            sqlite3_sleep(50);
        }
    } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
    // Called on every path to release the backup object; the last step's code decides the outcome.
    sqlite3_backup_finish(b);
    if (rc == SQLITE_DONE) return Outcome::success();
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
        return Outcome::failure(QStringLiteral("数据库正被其他程序占用"));
    return Outcome::failure(QString::fromUtf8(sqlite3_errstr(rc)) + QStringLiteral(": ") + sqliteError(dst));
}

bool TextRows(sqlite3 *db, const char *sql, QStringList &rows, QString &error) {
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
        error = sqliteError(db);
        return false;
    }
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        rows << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    // Rows read before a failing step stay appended to `rows`.
    if (rc != SQLITE_DONE) error = sqliteError(db);
    sqlite3_finalize(st);
    return rc == SQLITE_DONE;
}

Outcome IntegrityOf(const QString &file) {
    if (!QFileInfo(file).isFile()) return Outcome::failure(QStringLiteral("文件不存在: ") + file);
    SqliteHandle h(file, SQLITE_OPEN_READONLY);
    if (!h.ok()) return Outcome::failure(h.error());
    QStringList rows;
    QString error;
    if (!TextRows(h.get(), "PRAGMA integrity_check", rows, error)) return Outcome::failure(error);
    // A sound file yields exactly one row "ok"; otherwise the problem rows are joined and cut to
    // 200 characters.
    if (rows != QStringList{QStringLiteral("ok")})
        return Outcome::failure(QStringLiteral("数据文件已损坏: ") + rows.join(QLatin1Char(' ')).left(200));
    return Outcome::success();
}

qint64 FileIdentity(const QString &file) {
    SqliteHandle h(file, SQLITE_OPEN_READONLY);
    QStringList rows;
    QString error;
    // Any failure reads as 0, the same as a file carrying no id.
    if (!h.ok() || !TextRows(h.get(), "PRAGMA application_id", rows, error) || rows.isEmpty()) return 0;
    return rows.first().toLongLong();
}

} // namespace lumvard::backup

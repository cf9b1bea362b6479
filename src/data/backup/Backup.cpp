#include "data/backup/Backup.h"
#include "data/backup/DatabaseUsers.h"
#include <QRandomGenerator>
#include <QSqlQuery>

#include "data/DM.h"
#include "data/SchemaCompletion.h"
#include "data/SqlCreateTable.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>

namespace lumvard::backup {

using platform::Connection;
using platform::ConnectionSettings;
using platform::Engine;

namespace {

const QString kOtherDatabaseMessage = QStringLiteral("备份文件不是本数据库的备份(来自另一个数据库)");

// Pages copied per step of the online backup: small enough for a progress notice, large enough
// that another writer cannot keep restarting the copy for long.
constexpr int PagesPerStep = 512;
// How long a copy waits for a writer that holds the database (in 50 ms naps).
constexpr int MaxBusyNaps = 400;

QString sqliteError(sqlite3 *db) {
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
}

// An sqlite3 handle of our own on a file, closed when it goes.
class Handle {
public:
    Handle(const QString &path, int flags) {
        m_rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, flags, nullptr);
        if (m_db) sqlite3_busy_timeout(m_db, 10000);
    }
    ~Handle() { close(); }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    bool ok() const { return m_rc == SQLITE_OK; }
    sqlite3 *get() const { return m_db; }
    QString error() const { return sqliteError(m_db); }
    void close() {
        if (m_db) sqlite3_close_v2(m_db);
        m_db = nullptr;
    }

private:
    sqlite3 *m_db = nullptr;
    int m_rc = SQLITE_ERROR;
};

// Copies the database `src` into `dst` with the online backup. The destination is written in one
// transaction: on failure it is left as it was.
Outcome copyDatabase(sqlite3 *src, sqlite3 *dst, const Progress &progress) {
    sqlite3_backup *b = sqlite3_backup_init(dst, "main", src, "main");
    if (!b) return Outcome::failure(sqliteError(dst));
    int rc = SQLITE_OK;
    int naps = 0;
    do {
        rc = sqlite3_backup_step(b, PagesPerStep);
        if (progress) {
            const int total = sqlite3_backup_pagecount(b);
            progress(total - sqlite3_backup_remaining(b), total);
        }
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            if (++naps > MaxBusyNaps) break;
            sqlite3_sleep(50);
        }
    } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
    sqlite3_backup_finish(b);
    if (rc == SQLITE_DONE) return Outcome::success();
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
        return Outcome::failure(QStringLiteral("数据库正被其他程序占用"));
    return Outcome::failure(QString::fromUtf8(sqlite3_errstr(rc)) + QStringLiteral(": ") + sqliteError(dst));
}

// First column of every row of a statement on a handle; false with the error when it fails.
bool textRows(sqlite3 *db, const char *sql, QStringList &rows, QString &error) {
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
        error = sqliteError(db);
        return false;
    }
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        rows << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    if (rc != SQLITE_DONE) error = sqliteError(db);
    sqlite3_finalize(st);
    return rc == SQLITE_DONE;
}

Outcome integrityOf(const QString &file) {
    if (!QFileInfo(file).isFile()) return Outcome::failure(QStringLiteral("文件不存在: ") + file);
    Handle h(file, SQLITE_OPEN_READONLY);
    if (!h.ok()) return Outcome::failure(h.error());
    QStringList rows;
    QString error;
    if (!textRows(h.get(), "PRAGMA integrity_check", rows, error)) return Outcome::failure(error);
    if (rows != QStringList{QStringLiteral("ok")})
        return Outcome::failure(QStringLiteral("数据文件已损坏: ") + rows.join(QLatin1Char(' ')).left(200));
    return Outcome::success();
}

QStringList missingTables(const QStringList &present) {
    QStringList lower;
    for (const QString &t : present)
        lower << t.toLower();
    QStringList missing;
    // A backup made before a later table lacks it: the restore adds it (see reconnect).
    for (const TableEntry &e : TableCatalogue())
        if (!LaterTables().contains(e.table) && !lower.contains(e.table.toLower())) missing << e.table;
    return missing;
}

// Replaces `target` by `temp` in one step (POSIX rename replaces atomically).
Outcome moveIntoPlace(const QString &temp, const QString &target) {
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) != 0) {
        QFile::remove(temp);
        return Outcome::failure(QStringLiteral("无法写入备份文件: ") + target);
    }
    return Outcome::success();
}

// The checks before a backup is written: the target's folder exists and the target is writable.
Outcome prepareTarget(const QString &target, QString &temp) {
    const QFileInfo info(target);
    if (!QDir().mkpath(info.absolutePath()))
        return Outcome::failure(QStringLiteral("无法建立备份目录: ") + info.absolutePath());
    if (info.exists() && (!info.isFile() || isWriteProtected(target)))
        return Outcome::failure(QStringLiteral("备份文件是只读的,不能覆盖: ") + target);
    temp = target + QStringLiteral(".partial");
    if (QFileInfo::exists(temp) && !QFile::remove(temp))
        return Outcome::failure(QStringLiteral("无法删除临时文件: ") + temp);
    return Outcome::success();
}

// A PostgreSQL database name that can go into a statement between double quotes.
bool isPlainName(const QString &name) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,58}$"));
    return re.match(name).hasMatch();
}

QString quoted(const QString &name) {
    return QLatin1Char('"') + name + QLatin1Char('"');
}

struct ProcessResult {
    bool ok = false;
    QString error;
};

// Waits for a client program to end, letting `progress` keep the screen painted meanwhile.
void waitFor(QProcess &p, const Progress &progress) {
    if (!progress) {
        p.waitForFinished(-1);
        return;
    }
    while (p.state() != QProcess::NotRunning && !p.waitForFinished(100))
        progress(0, 0);
}

ProcessResult runClient(const QString &name, const QStringList &args, const ConnectionSettings &s,
                        const Progress &progress) {
    const QString program = clientProgram(name);
    if (program.isEmpty())
        return {false,
                QStringLiteral("找不到 %1 程序,请安装 PostgreSQL 客户端程序 (postgresql-client)").arg(name)};
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGPASSWORD"), s.password);
    env.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QString::number(qMax(1, s.connectTimeoutSeconds)));
    env.insert(QStringLiteral("PGSSLMODE"), s.sslMode);
    p.setProcessEnvironment(env);
    QStringList all{QStringLiteral("--no-password")};
    if (!s.host.isEmpty()) all << QStringLiteral("--host=") + s.host;
    all << QStringLiteral("--port=") + QString::number(s.port);
    if (!s.user.isEmpty()) all << QStringLiteral("--username=") + s.user;
    all << args;
    p.start(program, all);
    if (!p.waitForStarted(30000)) return {false, QStringLiteral("无法启动 ") + program};
    waitFor(p, progress);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        const QString err = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
        return {false,
                name + QStringLiteral(": ") + (err.isEmpty() ? QStringLiteral("失败") : err.left(400))};
    }
    return {true, {}};
}

// Reads the archive's table of contents: a truncated or foreign file fails here.
ProcessResult listArchive(const QString &file, const Progress &progress) {
    const QString program = clientProgram(QStringLiteral("pg_restore"));
    if (program.isEmpty())
        return {false,
                QStringLiteral("找不到 pg_restore 程序,请安装 PostgreSQL 客户端程序 (postgresql-client)")};
    QProcess p;
    p.start(program, {QStringLiteral("--list"), file});
    if (!p.waitForStarted(30000)) return {false, QStringLiteral("无法启动 ") + program};
    waitFor(p, progress);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {false, QStringLiteral("备份文件无法读取: ") +
                           QString::fromLocal8Bit(p.readAllStandardError()).trimmed().left(400)};
    return {true, {}};
}

// Runs one statement on the server outside any database ("postgres").
bool serverStatement(Connection &admin, const QString &sql, QString &error) {
    try {
        QSqlQuery q = admin.run(sql);
        q.finish();
        return true;
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
        return false;
    }
}

// Drops the database when it is there (asking first keeps the server's notices out of the log).
bool dropDatabase(Connection &admin, const QString &name, QString &error) {
    try {
        QSqlQuery q = admin.run(QStringLiteral("select 1 from pg_database where datname = :n"),
                                {{QStringLiteral("n"), name}});
        const bool present = q.next();
        q.finish();
        return !present || serverStatement(admin, QStringLiteral("DROP DATABASE ") + quoted(name), error);
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
        return false;
    }
}

void closeDataModule(TFDM &dm) {
    for (platform::Query *q : {&dm.F107, &dm.QADO, &dm.QADOT, &dm.QADOQ})
        q->close();
    dm.DBConn.close();
}

// Reconnects the data module with the settings it had and reopens its operator table.
Outcome reconnect(TFDM &dm, const ConnectionSettings &settings) {
    if (!dm.OpenConnection(dm.DBConn, settings))
        return Outcome::failure(QStringLiteral("无法重新连接数据库: ") + dm.lastError());
    CompleteDatabase(dm.DBConn); // the backup may come from an earlier version
    if (!dm.OpenOperatorTable())
        return Outcome::failure(QStringLiteral("无法重新连接数据库: ") + dm.lastError());
    dm.DBConn.forgetSchemas();
    return Outcome::success();
}

} // namespace

bool isWriteProtected(const QString &path) {
    const QFileDevice::Permissions p = QFile::permissions(path);
    return !(p & (QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther));
}

QString clientProgram(const QString &name) {
    const QString own = qEnvironmentVariable("LUMVARD_PG_BINDIR");
    if (!own.isEmpty()) return QStandardPaths::findExecutable(name, {own});
    QString found = QStandardPaths::findExecutable(name);
    if (!found.isEmpty()) return found;
    QStringList versions =
        QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCollator numeric;
    numeric.setNumericMode(true);
    std::sort(versions.begin(), versions.end(), numeric);
    for (auto it = versions.crbegin(); it != versions.crend(); ++it) {
        found = QStandardPaths::findExecutable(name, {QStringLiteral("/usr/lib/postgresql/%1/bin").arg(*it)});
        if (!found.isEmpty()) return found;
    }
    return {};
}

Outcome backupLocal(Connection &conn, const QString &target, const Progress &progress) {
    auto *src = static_cast<sqlite3 *>(conn.sqliteHandle());
    if (!src) return Outcome::failure(QStringLiteral("数据库没有连接"));
    QString temp;
    if (Outcome o = prepareTarget(target, temp); !o.ok) return o;
    {
        Handle dst(temp, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        if (!dst.ok()) {
            QFile::remove(temp);
            return Outcome::failure(dst.error());
        }
        const Outcome copied = copyDatabase(src, dst.get(), progress);
        dst.close();
        if (!copied.ok) {
            QFile::remove(temp);
            return copied;
        }
    }
    if (Outcome checked = integrityOf(temp); !checked.ok) {
        QFile::remove(temp);
        return checked;
    }
    return moveIntoPlace(temp, target);
}

Outcome checkLocalBackup(const QString &file) {
    if (Outcome o = integrityOf(file); !o.ok) return o;
    Handle h(file, SQLITE_OPEN_READONLY);
    QStringList tables;
    QString error;
    if (!h.ok() || !textRows(h.get(), "SELECT name FROM sqlite_master WHERE type = 'table'", tables, error))
        return Outcome::failure(h.ok() ? error : h.error());
    if (const QStringList missing = missingTables(tables); !missing.isEmpty())
        return Outcome::failure(QStringLiteral("备份文件缺少数据表: ") + missing.join(QStringLiteral(", ")));
    return Outcome::success();
}

namespace {

// The server database's identity is the rooms table's comment "lumvard-identity <number>".
const QString kIdentityComment = QStringLiteral("lumvard-identity ");

// The identity the open database holds; 0 when it has none yet.
qint64 storedIdentity(platform::Connection &conn) {
    QSqlQuery q = conn.run(conn.engine() == Engine::SQLite
                               ? QStringLiteral("PRAGMA application_id")
                               : QStringLiteral("Select obj_description(to_regclass('fjk'), 'pg_class')"));
    QString text = q.next() ? q.value(0).toString() : QString();
    q.finish();
    if (conn.engine() == Engine::PostgreSQL) {
        if (!text.startsWith(kIdentityComment)) return 0;
        text = text.mid(kIdentityComment.size());
    }
    return text.toLongLong();
}

// The identity of a local database file (see DatabaseIdentity); 0 when unknown.
qint64 identityOf(const QString &file) {
    Handle h(file, SQLITE_OPEN_READONLY);
    QStringList rows;
    QString error;
    if (!h.ok() || !textRows(h.get(), "PRAGMA application_id", rows, error) || rows.isEmpty()) return 0;
    return rows.first().toLongLong();
}

} // namespace

qint64 DatabaseIdentity(platform::Connection &conn) {
    qint64 id = storedIdentity(conn);
    if (id != 0) return id;
    // Any number but 0, drawn once per database; a copy (a backup) carries it along.
    id = qint64(QRandomGenerator::system()->bounded(1, 0x7fffffff));
    if (conn.engine() == Engine::SQLite)
        conn.run(QStringLiteral("PRAGMA application_id = %1").arg(id)).finish();
    else
        conn.run(QStringLiteral("COMMENT ON TABLE FJK IS '%1%2'").arg(kIdentityComment).arg(id)).finish();
    return id;
}

QString safetyCopyPath(const QString &databaseFile) {
    const QFileInfo info(databaseFile);
    return info.absolutePath() + QLatin1Char('/') + info.completeBaseName() +
           QStringLiteral(".before-restore.mdb");
}

Outcome restoreLocal(TFDM &dm, const QString &backupFile, const Progress &progress) {
    if (dm.DBConn.engine() != Engine::SQLite || !dm.DBConn.isConnected())
        return Outcome::failure(QStringLiteral("数据库没有连接"));
    if (Outcome o = checkLocalBackup(backupFile); !o.ok) return o;
    const ConnectionSettings settings = dm.DBConn.settings();
    const QString database = QFileInfo(settings.filePath).absoluteFilePath();
    if (QFileInfo(backupFile).absoluteFilePath() == database)
        return Outcome::failure(QStringLiteral("备份文件就是当前数据库"));
    // Another house's database (or another of this PC's) is no backup of this one; a backup made
    // before databases had an identity cannot be told apart and is taken.
    const qint64 theirs = identityOf(backupFile);
    if (theirs != 0 && theirs != DatabaseIdentity(dm.DBConn)) return Outcome::failure(kOtherDatabaseMessage);
    // Another workstation would go on writing into the file the copy replaces.
    if (dm.UseLock ? dm.UseLock->othersUsing() : DatabaseUseLock::othersUsing(database))
        return Outcome::failure(QStringLiteral("另一个工作站正在使用数据库,请先让所有工作站点退出Lumvard"));
    if (Outcome o = backupLocal(dm.DBConn, safetyCopyPath(database)); !o.ok)
        return Outcome::failure(QStringLiteral("无法保存当前数据库: ") + o.error);

    // Our own connection must hold no lock while the copy goes in.
    closeDataModule(dm);
    Outcome copied;
    {
        Handle src(backupFile, SQLITE_OPEN_READONLY);
        Handle dst(database, SQLITE_OPEN_READWRITE);
        if (!src.ok())
            copied = Outcome::failure(src.error());
        else if (!dst.ok())
            copied = Outcome::failure(dst.error());
        else
            copied = copyDatabase(src.get(), dst.get(), progress);
    }
    const Outcome again = reconnect(dm, settings);
    if (!copied.ok) return copied;
    return again;
}

Outcome backupServer(const ConnectionSettings &database, const QString &target, const Progress &progress) {
    if (database.database.isEmpty()) return Outcome::failure(QStringLiteral("没有数据库名"));
    QString temp;
    if (Outcome o = prepareTarget(target, temp); !o.ok) return o;
    const ProcessResult dumped =
        runClient(QStringLiteral("pg_dump"),
                  {QStringLiteral("--format=custom"), QStringLiteral("--file=") + temp,
                   QStringLiteral("--dbname=") + database.database},
                  database, progress);
    if (!dumped.ok) {
        QFile::remove(temp);
        return Outcome::failure(dumped.error);
    }
    if (const ProcessResult listed = listArchive(temp, progress); !listed.ok) {
        QFile::remove(temp);
        return Outcome::failure(listed.error);
    }
    return moveIntoPlace(temp, target);
}

QString restoringDatabaseName(const QString &database) {
    return database + QStringLiteral("_rst");
}

QString safetyDatabaseName(const QString &database) {
    return database + QStringLiteral("_old");
}

Outcome restoreServer(TFDM &dm, const QString &dumpFile, const Progress &progress) {
    if (dm.DBConn.engine() != Engine::PostgreSQL || !dm.DBConn.isConnected())
        return Outcome::failure(QStringLiteral("数据库没有连接"));
    const ConnectionSettings settings = dm.DBConn.settings();
    const QString name = settings.database;
    if (!isPlainName(name)) return Outcome::failure(QStringLiteral("数据库名不能用于恢复: ") + name);
    if (!QFileInfo(dumpFile).isFile()) return Outcome::failure(QStringLiteral("文件不存在: ") + dumpFile);
    if (const ProcessResult listed = listArchive(dumpFile, progress); !listed.ok)
        return Outcome::failure(listed.error);

    const QString fresh = restoringDatabaseName(name);
    const QString safety = safetyDatabaseName(name);
    ConnectionSettings server = settings;
    server.database.clear();
    Connection admin;
    if (!admin.open(server)) return Outcome::failure(admin.lastError());
    QString error;
    if (!dropDatabase(admin, fresh, error) ||
        !serverStatement(admin, QStringLiteral("CREATE DATABASE ") + quoted(fresh), error))
        return Outcome::failure(error);
    auto dropFresh = [&] {
        QString ignored;
        dropDatabase(admin, fresh, ignored);
    };

    ConnectionSettings target = settings;
    target.database = fresh;
    const ProcessResult restored = runClient(
        QStringLiteral("pg_restore"),
        {QStringLiteral("--no-owner"), QStringLiteral("--no-privileges"), QStringLiteral("--exit-on-error"),
         QStringLiteral("--single-transaction"), QStringLiteral("--dbname=") + fresh, dumpFile},
        target, progress);
    if (!restored.ok) {
        dropFresh();
        return Outcome::failure(restored.error);
    }
    {
        Connection check;
        QStringList tables;
        qint64 theirs = 0, ours = 0;
        try {
            if (!check.open(target)) throw platform::DbError(check.lastError());
            tables = check.userTables();
            if (missingTables(tables).isEmpty()) {
                theirs = storedIdentity(check);
                ours = DatabaseIdentity(dm.DBConn);
            }
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
        check.close();
        const QStringList missing = missingTables(tables);
        if (!error.isEmpty() || !missing.isEmpty()) {
            dropFresh();
            return Outcome::failure(error.isEmpty() ? QStringLiteral("备份文件缺少数据表: ") +
                                                          missing.join(QStringLiteral(", "))
                                                    : error);
        }
        // Another house's database is no backup of this one; a dump made before databases had an
        // identity cannot be told apart and is taken.
        if (theirs != 0 && theirs != ours) {
            dropFresh();
            return Outcome::failure(kOtherDatabaseMessage);
        }
    }

    // The swap: nobody may be connected to the current database, ourselves included.
    closeDataModule(dm);
    Outcome swapped = Outcome::success();
    if (!dropDatabase(admin, safety, error) ||
        !serverStatement(admin,
                         QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(quoted(name), quoted(safety)),
                         error)) {
        swapped = Outcome::failure(
            QStringLiteral("其他工作站点仍在使用数据库,请先让所有工作站点退出Lumvard: ") + error);
        dropFresh();
    } else if (!serverStatement(
                   admin, QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(quoted(fresh), quoted(name)),
                   error)) {
        swapped = Outcome::failure(error);
        QString ignored;
        serverStatement(admin,
                        QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(quoted(safety), quoted(name)),
                        ignored);
        dropFresh();
    }
    admin.close();
    const Outcome again = reconnect(dm, settings);
    if (!swapped.ok) return swapped;
    return again;
}

} // namespace lumvard::backup

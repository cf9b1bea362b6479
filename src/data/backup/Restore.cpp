/*
 * Restores a backup in two calls: StageRestore reads the backup into a private copy and checks it
 * without touching the live data, and CommitRestore then swaps that copy in. The copy is a
 * temporary SQLite file beside the database, or a fresh server database filled by pg_restore. The
 * StagedRestore value carries everything between the two calls: the temporary file, the fresh
 * database's name, the login without a database, and the identity the restored copy must take on.
 * Both engines carry the login log into the copy, close the data module before the swap and
 * reconnect it afterwards.
 */
#include "data/backup/Restore.h"

#include "data/DM.h"
#include "data/SchemaCompletion.h"
#include "data/SqlCreateTable.h"
#include "data/backup/BackupContents.h"
#include "data/backup/BackupCrypto.h"
#include "data/backup/DatabaseUsers.h"
#include "data/backup/ServerTools.h"
#include "data/backup/SqliteCopy.h"
#include "data/security/LoginLog.h"
#include "data/security/ServerRoles.h"
#include "foundation/Clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <sqlite3.h>

namespace lumvard::backup {

using platform::Connection;
using platform::ConnectionSettings;
using platform::Engine;

namespace {

// Returned when the backup and the database both carry an identity and the two differ; see
// compareIdentity.
const QString kOtherDatabaseMessage = QStringLiteral("备份文件不是本数据库的备份(来自另一个数据库)");
// Used by CommitRestore when staging marked the backup unverifiable and the caller did not pass
// acceptUnverifiable.
const QString kUnverifiedMessage =
    QStringLiteral("这份备份没有数据库标识,无法确认它是本数据库的备份;没有确认,不能恢复");
// Local commit only: returned when the use lock reports other workstations in the file.
const QString kInUseMessage = QStringLiteral("另一个工作站正在使用数据库,请先让所有工作站点退出Lumvard");

// Closes the four queries before the connection they run on, so nothing of ours stays open on the
// database during the page copy or the rename.
void closeDataModule(TFDM &dm) {
    for (platform::Query *q : {&dm.F107, &dm.QADO, &dm.QADOT, &dm.QADOQ})
        q->close();
    dm.DBConn.close();
}

// Reconnects the data module with the settings it had and reopens its operator table.
Outcome reconnect(TFDM &dm, const ConnectionSettings &settings) {
    // Uses the settings captured before closeDataModule. In the commit paths a failure here is
    // wrapped by restoredButNotReconnected, or appended to the reason by the server path's fail
    // lambda.
    if (!dm.OpenConnection(dm.DBConn, settings))
        return Outcome::failure(QStringLiteral("无法重新连接数据库: ") + dm.lastError());
    CompleteDatabase(dm.DBConn); // the backup may come from an earlier version
    if (!dm.OpenOperatorTable())
        return Outcome::failure(QStringLiteral("无法重新连接数据库: ") + dm.lastError());
    dm.DBConn.forgetSchemas();
    return Outcome::success();
}

// After the swap the backup is in: a connection that cannot be made again does not undo that.
Outcome restoredButNotReconnected(Outcome reconnected) {
    // Only a failed outcome is rewritten: the reconnect reason is kept but prefixed to say the
    // restore itself went through and the program must be restarted.
    if (!reconnected.ok)
        reconnected.error =
            QStringLiteral("数据库已经恢复,但程序无法重新连接它,请退出程序后重新启动: ") + reconnected.error;
    return reconnected;
}

QString what(const std::exception &e) {
    return QString::fromUtf8(e.what());
}

// The login log's table in a staged database that predates it.
void ensureLoginLog(Connection &conn) {
    // Returns without change when the table exists under any letter case, so calling it on a
    // current database changes nothing.
    if (conn.userTables().contains(kLoginLogTable, Qt::CaseInsensitive)) return;
    QStringList statements;
    // The CREATE statements are built for the staged connection's own engine and run one by one,
    // before carryAndRecord opens its transaction.
    BuildCreateStatements(kLoginLogTable, conn.engine(), statements);
    for (const QString &sql : statements)
        conn.run(sql).finish();
}

// The login log's rows since the backup, and the restore's own row, into the staged database in one
// transaction; the staged database takes on the identity of the one it replaces.
Outcome carryAndRecord(Connection &from, Connection &to, const QString &operatorCode, qint64 identity) {
    try {
        // Table creation and the identity change happen before the transaction opens, so they are
        // not rolled back if the carry below throws.
        ensureLoginLog(to);
        // Identity 0 means the current database has none or it could not be read (see
        // compareIdentity); the staged copy then keeps what it has. Otherwise the identity is
        // written only when it differs, so a backup staged with identity 0 takes on the
        // database's.
        if (identity != 0 && StoredIdentity(to) != identity) SetDatabaseIdentity(to, identity);
        platform::Transaction tx(to);
        // A current database without a login log table contributes no rows; the restore's own row
        // is still written.
        if (from.userTables().contains(kLoginLogTable, Qt::CaseInsensitive)) CarryLoginLog(from, to);
        WriteLoginLog(to, operatorCode, kLoginRestored, Now());
        tx.commit();
        return Outcome::success();
    } catch (const std::exception &e) {
        return Outcome::failure(QStringLiteral("无法把登录日志转入恢复的数据库,没有恢复: ") + what(e));
    }
}

// Builds the key that matches a login log row across two databases: the time, read through
// dateTimeFromStorage and written as ISO text, then the next three columns, joined by the 0x1F
// separator. `first` is the time's column: 1 for the destination query (after F114_01), 0 for the
// source query.
QString rowKey(const QSqlQuery &q, int first) {
    return platform::Connection::dateTimeFromStorage(q.value(first)).toString(Qt::ISODate) +
           QLatin1Char('\x1f') + q.value(first + 1).toString() + QLatin1Char('\x1f') +
           q.value(first + 2).toString() + QLatin1Char('\x1f') + q.value(first + 3).toString();
}

// Copies the plain backup into the staged file, which stays private.
Outcome copyInto(const QString &file, QFile &staged) {
    QFile in(file);
    // When the backup cannot be opened, the staged file is left as it was; StageRestore's refuse
    // lambda then deletes it.
    if (!in.open(QIODevice::ReadOnly)) return Outcome::failure(QStringLiteral("无法读取备份文件: ") + file);
    while (!in.atEnd()) {
        // Copies in pieces of 1 << 20 bytes (1 MiB), so a large backup is never held in memory
        // whole.
        const QByteArray chunk = in.read(1 << 20);
        // A read error or a short write stops the copy at once and fails the staging.
        if (in.error() != QFileDevice::NoError || staged.write(chunk) != chunk.size())
            return Outcome::failure(QStringLiteral("无法复制备份文件: ") + file);
    }
    // The flush result is checked so that a failed write of the buffered tail is reported here,
    // before the caller closes the file and reopens it by name.
    return staged.flush() ? Outcome::success()
                          : Outcome::failure(QStringLiteral("无法复制备份文件: ") + file);
}

// The backup's identity against the database's: another house's is refused, none is unverifiable. A
// database that has none and cannot be given one (a server login that does not own its tables) cannot
// tell either: every backup is unverifiable then.
Outcome compareIdentity(qint64 theirs, Connection &ours, bool &unverifiable, qint64 &identity) {
    try {
        // A failed lookup counts as no identity rather than as an error, so such a database still
        // stages, as unverifiable.
        identity = DatabaseIdentity(ours);
    } catch (const std::exception &) {
        identity = 0;
    }
    // Only two known, different identities refuse. For example, theirs 42 with ours 42 passes as
    // verified, theirs 42 with ours 7 fails, and theirs 0 or ours 0 passes as unverifiable.
    if (theirs != 0 && identity != 0 && theirs != identity) return Outcome::failure(kOtherDatabaseMessage);
    unverifiable = theirs == 0 || identity == 0;
    return Outcome::success();
}

// A private temporary file in `dir`.
std::unique_ptr<QTemporaryFile> privateTemp(const QString &dir, const QString &stem) {
    // The name starts with a dot and ends in QTemporaryFile's XXXXXX pattern, which is replaced by
    // unique characters when the file is opened.
    auto f =
        std::make_unique<QTemporaryFile>(QDir(dir).filePath(QStringLiteral(".%1-restore-XXXXXX").arg(stem)));
    // Returns nullptr when the file cannot be created; callers turn that into a refusal.
    if (!f->open()) return nullptr;
    return f;
}

// Reads an encrypted backup into the staged file, or copies a plain one.
Outcome fillStaged(StagedRestore &s, const QString &passphrase, QTemporaryFile &staged) {
    // Records on the StagedRestore whether the backup is encrypted; CommitRestore uses this when a
    // copy fails.
    s.encrypted = IsEncryptedBackup(s.file);
    if (!s.encrypted) return copyInto(s.file, staged);
    // An empty passphrase is refused before any decryption is tried, and the outcome is flagged
    // wrongPassphrase.
    if (passphrase.isEmpty()) {
        Outcome o = Outcome::failure(QStringLiteral("这份备份已加密,请输入备份口令"));
        o.wrongPassphrase = true;
        return o;
    }
    // Decrypts into the path of the already open temporary file; `staged` itself is written to
    // only on the plain path.
    return DecryptBackupFile(s.file, passphrase, staged.fileName());
}

} // namespace

// For database "shop" this gives "shop_rst". IsPlainDatabaseName's 59-character limit leaves room
// for the four-character suffix within PostgreSQL's 63-character identifiers.
QString restoringDatabaseName(const QString &database) {
    return database + QStringLiteral("_rst");
}

// "shop" becomes "shop_old"; CommitRestore renames the live database to this name during the swap.
QString safetyDatabaseName(const QString &database) {
    return database + QStringLiteral("_old");
}

// Matches rows as a multiset: the destination's keys are counted, and each source row with the
// same key uses up one count. So two identical rows in the source against one in the destination
// carry exactly one.
int CarryLoginLog(Connection &from, Connection &to) {
    // A grant's detail names the right it gave: carried too, or the next start-up would grant it again
    // (an older backup's log gets the column first, as its start-up would add it).
    const bool detail = LoginLogHasDetail(from);
    // Adds the detail column to the destination only when the source has one; otherwise only the
    // four columns are inserted.
    if (detail) AddLoginLogDetail(to);
    const QString columns = QStringLiteral("F114_02, F114_03, F114_04, F114_05") +
                            (detail ? QStringLiteral(", F114_06") : QString());
    QHash<QString, int> present;
    int highest = 0;
    {
        // Reads the destination once, both to count its keys and to find the highest F114_01,
        // which the new rows are numbered after.
        QSqlQuery q = to.run(QStringLiteral("SELECT F114_01, F114_02, F114_03, F114_04, F114_05 FROM DLRZK"));
        while (q.next()) {
            highest = qMax(highest, q.value(0).toInt());
            ++present[rowKey(q, 1)];
        }
        q.finish();
    }
    struct Row {
        QVariant at, code, host, result, detail;
    };
    QList<Row> missing;
    {
        // Source rows come in time order, with ties broken by their number, so the carried rows
        // are appended and numbered in that order.
        QSqlQuery q = from.run(QStringLiteral("SELECT %1 FROM DLRZK ORDER BY F114_02, F114_01").arg(columns));
        while (q.next()) {
            // A row the backup holds (as often as it holds it) is there already.
            int &left = present[rowKey(q, 0)];
            if (left > 0) {
                --left;
                continue;
            }
            // The time is kept as already converted by dateTimeFromStorage; detail stays null when
            // the source has no such column.
            missing.append({platform::Connection::dateTimeFromStorage(q.value(0)), q.value(1), q.value(2),
                            q.value(3), detail ? q.value(4) : QVariant()});
        }
        q.finish();
    }
    // Inserts start only after both reads are finished. Each row takes the next number: with
    // highest 17 and three missing rows, they get 18, 19 and 20.
    for (const Row &r : missing) {
        QVariantMap params{{QStringLiteral("n"), ++highest},
                           {QStringLiteral("at"), r.at},
                           {QStringLiteral("code"), r.code},
                           {QStringLiteral("host"), r.host},
                           {QStringLiteral("result"), r.result}};
        if (detail) params.insert(QStringLiteral("detail"), r.detail.toString());
        to.run(QStringLiteral("INSERT INTO DLRZK (F114_01, %1) VALUES (:n, :at, :code, :host, :result%2)")
                   .arg(columns, detail ? QStringLiteral(", :detail") : QString()),
               params)
            .finish();
    }
    // Returns the number of rows inserted, which is 0 when the destination already had all of
    // them.
    return int(missing.size());
}

// Moves are defaulted, so StageRestore can return the value while the temporary file, held by
// unique_ptr, goes with it.
StagedRestore::StagedRestore() = default;
StagedRestore::StagedRestore(StagedRestore &&) noexcept = default;
StagedRestore &StagedRestore::operator=(StagedRestore &&) noexcept = default;

// Drops a staged server database that CommitRestore did not rename into place; a local temporary
// file is removed by QTemporaryFile when m_copy is destroyed.
StagedRestore::~StagedRestore() {
    dropFresh();
}

// Opens its own admin connection with the stored login. Connect and drop errors are not reported,
// and the name is cleared either way, so a second call does nothing.
void StagedRestore::dropFresh() {
    if (m_freshDatabase.isEmpty()) return;
    Connection admin;
    QString ignored;
    if (admin.open(m_server)) DropDatabase(admin, m_freshDatabase, ignored);
    m_freshDatabase.clear();
}

StagedRestore StageRestore(TFDM &dm, const QString &file, const QString &passphrase,
                           const Progress &progress) {
    StagedRestore s;
    s.file = file;
    // Every refusal goes through this lambda: it drops any fresh database made so far, deletes the
    // temporary file, stores the reason and moves the value out.
    const auto refuse = [&](const Outcome &o) {
        s.dropFresh();
        s.m_copy.reset();
        s.outcome = o;
        return std::move(s);
    };
    if (!dm.DBConn.isConnected()) return refuse(Outcome::failure(QStringLiteral("数据库没有连接")));
    if (!QFileInfo(file).isFile()) return refuse(Outcome::failure(QStringLiteral("文件不存在: ") + file));
    const ConnectionSettings settings = dm.DBConn.settings();

    // Local path: the backup becomes a temporary SQLite file beside the database and is checked
    // there; the live file is not touched.
    if (dm.DBConn.engine() == Engine::SQLite) {
        const QFileInfo database(settings.filePath);
        // Restoring the database file onto itself is refused by comparing absolute paths.
        if (QFileInfo(file).absoluteFilePath() == database.absoluteFilePath())
            return refuse(Outcome::failure(QStringLiteral("备份文件就是当前数据库")));
        s.m_copy = privateTemp(database.absolutePath(), database.completeBaseName());
        if (!s.m_copy)
            return refuse(
                Outcome::failure(QStringLiteral("无法在 %1 中建立临时文件").arg(database.absolutePath())));
        if (Outcome o = fillStaged(s, passphrase, *s.m_copy); !o.ok) return refuse(o);
        // Closed before the checks open it by name; the QTemporaryFile object keeps the file until
        // m_copy is reset.
        s.m_copy->close();
        const QString staged = s.m_copy->fileName();
        if (Outcome o = checkLocalBackup(staged); !o.ok) return refuse(o);
        QStringList foreign;
        QString error;
        // A failed scan and found objects are refused separately: the first with the scan's error,
        // the second with a message naming the objects.
        if (!ForeignObjectsInLocalFile(staged, foreign, error)) return refuse(Outcome::failure(error));
        if (!foreign.isEmpty()) return refuse(Outcome::failure(ForeignObjectsMessage(foreign)));
        // Sets s.unverifiable and s.m_identity for CommitRestore.
        if (Outcome o = compareIdentity(FileIdentity(staged), dm.DBConn, s.unverifiable, s.m_identity); !o.ok)
            return refuse(o);
        s.outcome = Outcome::success();
        return s;
    }

    const QString name = settings.database;
    // The name is checked before it goes into a suffix, a client argument or a quoted statement.
    if (!IsPlainDatabaseName(name))
        return refuse(Outcome::failure(QStringLiteral("数据库名不能用于恢复: ") + name));
    QString dump = file;
    // A plain server backup is read where it lies; only an encrypted one is decrypted into a
    // private file in the system temp folder.
    if (IsEncryptedBackup(file)) {
        s.m_copy = privateTemp(QDir::tempPath(), name);
        if (!s.m_copy) return refuse(Outcome::failure(QStringLiteral("无法建立临时文件")));
        if (Outcome o = fillStaged(s, passphrase, *s.m_copy); !o.ok) return refuse(o);
        s.m_copy->close();
        dump = s.m_copy->fileName();
    }
    QString listing;
    // pg_restore --list reads the archive's table of contents, so a damaged file fails, and
    // objects are checked before anything is created on the server.
    if (Outcome o = ListArchive(dump, listing, progress); !o.ok) return refuse(o);
    if (const QStringList foreign = ForeignObjectsInArchiveList(listing); !foreign.isEmpty())
        return refuse(Outcome::failure(ForeignObjectsMessage(foreign)));

    // The login without a database; dropFresh and CommitRestore's admin connection use it.
    s.m_server = settings;
    s.m_server.database.clear();
    Connection admin;
    if (!admin.open(s.m_server)) return refuse(Outcome::failure(admin.lastError()));
    // The backup goes into a new database: a workstations' login may make none.
    try {
        // Asks whether the current login may create databases or is superuser; no row counts as
        // no.
        QSqlQuery may = admin.run(QStringLiteral(
            "SELECT rolcreatedb OR rolsuper, current_user FROM pg_roles WHERE rolname=current_user"));
        const bool found = may.next();
        const bool creates = found && may.value(0).toBool();
        // Uses the login as the server names it, falling back to the configured user when no row
        // came back.
        const QString login = found ? may.value(1).toString() : s.m_server.user;
        may.finish();
        if (!creates)
            return refuse(Outcome::failure(
                QStringLiteral(
                    "数据库登录 %1 不能建立数据库,不能用它恢复服务器数据库。请管理员用可以建立数据库的登录"
                    "恢复,恢复后在服务器上运行: %2 %3")
                    .arg(login, kServerRolesCommand, name)));
    } catch (const std::exception &e) {
        return refuse(Outcome::failure(what(e)));
    }
    const QString fresh = restoringDatabaseName(name);
    QString error;
    // Any existing database named <name>_rst is dropped before the new one is created, so that
    // name is always free.
    if (!DropDatabase(admin, fresh, error) ||
        !ServerStatement(admin, QStringLiteral("CREATE DATABASE ") + QuotedName(fresh), error))
        return refuse(Outcome::failure(error));
    // Recorded only once the database is created, so every refusal from here on drops it.
    s.m_freshDatabase = fresh;
    admin.close();
    ConnectionSettings target = settings;
    target.database = fresh;
    // With --single-transaction and --exit-on-error, pg_restore commits nothing when any step
    // fails. --no-owner and --no-privileges leave out the backup's owners and grants.
    const Outcome restored = RunClient(
        QStringLiteral("pg_restore"),
        {QStringLiteral("--no-owner"), QStringLiteral("--no-privileges"), QStringLiteral("--exit-on-error"),
         QStringLiteral("--single-transaction"), QStringLiteral("--dbname=") + fresh, dump},
        target, progress);
    if (!restored.ok) return refuse(restored);
    Connection check;
    qint64 theirs = 0;
    QStringList missing, foreign;
    try {
        // Checks the restored data for the required tables, for objects the program does not
        // create, and for the identity the backup carried.
        if (!check.open(target)) throw platform::DbError(check.lastError());
        missing = MissingTables(check.userTables());
        foreign = ForeignObjectsInServerDatabase(check);
        theirs = StoredIdentity(check);
    } catch (const std::exception &e) {
        check.close(); // the staged database can be dropped only once nobody is connected to it
        return refuse(Outcome::failure(what(e)));
    }
    // Closed on success too, before any refusal below tries to drop the database.
    check.close();
    if (!missing.isEmpty())
        return refuse(
            Outcome::failure(QStringLiteral("备份文件缺少数据表: ") + missing.join(QStringLiteral(", "))));
    if (!foreign.isEmpty()) return refuse(Outcome::failure(ForeignObjectsMessage(foreign)));
    if (Outcome o = compareIdentity(theirs, dm.DBConn, s.unverifiable, s.m_identity); !o.ok) return refuse(o);
    s.outcome = Outcome::success();
    return s;
}

Outcome CommitRestore(TFDM &dm, StagedRestore &staged, const BackupPlace &place, const QString &operatorCode,
                      bool acceptUnverifiable, const Progress &progress, QString *keptBackup) {
    // A refused staging is returned unchanged, so a caller may commit without checking it first.
    if (!staged.outcome.ok) return staged.outcome;
    // Checked before anything is closed or backed up.
    if (staged.unverifiable && !acceptUnverifiable) return Outcome::failure(kUnverifiedMessage);
    if (!dm.DBConn.isConnected()) return Outcome::failure(QStringLiteral("数据库没有连接"));
    const ConnectionSettings settings = dm.DBConn.settings();

    if (dm.DBConn.engine() == Engine::SQLite) {
        if (!staged.m_copy) return Outcome::failure(QStringLiteral("备份没有准备好"));
        const QString database = QFileInfo(settings.filePath).absoluteFilePath();
        // Another workstation would go on writing into the file the copy replaces.
        if (dm.UseLock ? dm.UseLock->othersUsing() : DatabaseUseLock::othersUsing(database))
            return Outcome::failure(kInUseMessage);
        // The current file is backed up into the kept set before anything changes; when that
        // fails, nothing has changed.
        const BackupRun kept = BackUpCurrent(dm, place, progress);
        if (!kept.outcome.ok)
            return Outcome::failure(QStringLiteral("无法先备份当前数据库,没有恢复: ") + kept.outcome.error);
        // keptBackup is set as soon as the backup exists, even if a later step fails.
        if (keptBackup) *keptBackup = kept.file;
        {
            // The login log is carried into the staged file through its own SQLite connection,
            // which closes at the end of this block before the file is reopened read-only for the
            // copy.
            ConnectionSettings s;
            s.engine = Engine::SQLite;
            s.filePath = staged.m_copy->fileName();
            Connection copy;
            if (!copy.open(s)) return Outcome::failure(copy.lastError());
            if (Outcome o = carryAndRecord(dm.DBConn, copy, operatorCode, staged.m_identity); !o.ok) return o;
        }
        // Our own connection must hold no lock while the copy goes in.
        closeDataModule(dm);
        Outcome copied;
        {
            // Both raw handles close at the end of this block, before reconnecting, whatever
            // CopyDatabase returned.
            SqliteHandle src(staged.m_copy->fileName(), SQLITE_OPEN_READONLY);
            SqliteHandle dst(database, SQLITE_OPEN_READWRITE);
            if (!src.ok())
                copied = Outcome::failure(src.error());
            else if (!dst.ok())
                copied = Outcome::failure(dst.error());
            else
                copied = CopyDatabase(src.get(), dst.get(), progress);
        }
        // Reconnects whether or not the copy worked, so the program goes on with the file as it
        // now is.
        const Outcome again = reconnect(dm, settings);
        if (!copied.ok) {
            // The backup checked out: brought in by hand it will do (a plain one, that is).
            copied.manualCopyHelps = !staged.encrypted;
            return copied;
        }
        // The temporary file is deleted only after a successful copy; on failure it stays with the
        // StagedRestore.
        staged.m_copy.reset();
        return restoredButNotReconnected(again);
    }

    // Server path, in order: back up and drop a left-over <name>_old, rename the live database to
    // <name>_old, back it up, carry its login log into <name>_rst, rename <name>_rst to <name>,
    // then drop <name>_old.
    if (staged.m_freshDatabase.isEmpty()) return Outcome::failure(QStringLiteral("备份没有准备好"));
    const QString name = settings.database;
    const QString safety = safetyDatabaseName(name);
    const QString fresh = staged.m_freshDatabase;
    // Builds settings for another database on the same server with the same login.
    const auto named = [&](const QString &database) {
        ConnectionSettings s = settings;
        s.database = database;
        return s;
    };
    // Our own connection must be closed, because the server refuses to rename a database while
    // connections to it remain.
    closeDataModule(dm);
    Connection admin;
    QString error;
    // Each failure closes the admin connection and reconnects the data module to the live name; a
    // reconnect error is appended to the reason.
    const auto fail = [&](const QString &why) {
        admin.close();
        const Outcome again = reconnect(dm, settings);
        return Outcome::failure(again.ok ? why : why + QStringLiteral("\n") + again.error);
    };
    if (!admin.open(staged.m_server)) return fail(admin.lastError());
    // A database set aside by an earlier restore goes into the kept set before it makes room.
    bool leftover = false;
    // DatabaseExists reports a query failure through its return value and the database's presence
    // through leftover.
    if (!DatabaseExists(admin, safety, leftover, error)) return fail(error);
    if (leftover) {
        const BackupRun r = BackUpSafetyCopy(named(safety), place, progress);
        if (!r.outcome.ok)
            return fail(
                QStringLiteral("上次恢复留下的数据库 %1 无法备份,没有恢复: %2").arg(safety, r.outcome.error));
        // Dropped only after its backup has succeeded.
        if (!DropDatabase(admin, safety, error)) return fail(error);
    }
    // From here on nobody can write to the current database: no connection may remain for the rename.
    if (!RenameDatabase(admin, name, safety, error))
        return fail(QStringLiteral("其他工作站点仍在使用数据库,请先让所有工作站点退出Lumvard: ") + error);
    // Every connection to the set-aside database must be closed before it can take its name back.
    const auto putBack = [&](const QString &why) {
        QString again;
        if (!RenameDatabase(admin, safety, name, again))
            return fail(
                why +
                QStringLiteral("\n数据库仍在 %1 中,请管理员执行: ALTER DATABASE \"%1\" RENAME TO \"%2\" (%3)")
                    .arg(safety, name, again));
        return fail(why);
    };
    // Backed up under <name>_old; if that fails, the database is renamed back.
    const BackupRun kept = BackUpSafetyCopy(named(safety), place, progress);
    if (!kept.outcome.ok)
        return putBack(QStringLiteral("无法先备份当前数据库,没有恢复: ") + kept.outcome.error);
    if (keptBackup) *keptBackup = kept.file;
    Outcome carried;
    {
        // Both connections close at the end of this block, so neither database is open during the
        // renames that follow.
        Connection old, restored;
        if (!old.open(named(safety)))
            carried = Outcome::failure(old.lastError());
        else if (!restored.open(named(fresh)))
            carried = Outcome::failure(restored.lastError());
        else
            carried = carryAndRecord(old, restored, operatorCode, staged.m_identity);
    }
    if (!carried.ok) return putBack(carried.error);
    // Failing here leaves <name>_rst standing: putBack restores the old name, and the
    // StagedRestore still owns the fresh database.
    if (!RenameDatabase(admin, fresh, name, error)) return putBack(error);
    // From here on the fresh database is the live one, so the destructor must not drop it.
    staged.m_freshDatabase.clear();
    // What it held is in the kept set now.
    DropDatabase(admin, safety, error);
    admin.close();
    return restoredButNotReconnected(reconnect(dm, settings));
}

} // namespace lumvard::backup

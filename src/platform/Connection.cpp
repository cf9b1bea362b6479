/*
 * Implements a database connection over Qt SQL for two engines, SQLite on a local file and
 * PostgreSQL, with nested transactions, named-parameter statements, schema reading and date-time
 * text conversion. Each statement passes beforeStatement (connection check, injected failure,
 * write check, time-out), then runs through QSqlQuery, or straight through libpq when a PostgreSQL
 * handle is present and parameters are given. Transaction objects nest through m_depth with BEGIN
 * and savepoints; on PostgreSQL the outermost BEGIN is held back in m_beginPending until a
 * statement runs and may be pipelined with it. Work queued by afterCommit runs only when the
 * outermost unit commits, and m_failed makes any later commit roll back instead. Schemas,
 * statement shapes and prepared statement names are cached per connection and dropped by close.
 */
#include "platform/Connection.h"

#include "platform/ConnectionErrors.h"
#include "platform/EngineStatements.h"
#include "platform/TextWidths.h"

#include <QAtomicInt>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDriver>
#include <QSqlRecord>
#include <algorithm>
#include <sqlite3.h>

namespace lumvard::platform {

namespace {

// Whether the statement names ":name" (not a "::" cast, not the start of a longer name). A pattern
// compiled per parameter cost more than a week's booking writes on the engine itself.
bool usesParameter(const QString &sql, const QString &name) {
    // For name "date", the "::date" of a cast is skipped because a colon precedes the match; for
    // name "id", ":idx" is skipped because a letter follows it.
    const QString placeholder = QLatin1Char(':') + name;
    // The search restarts one character past each match, so every occurrence is tried until one
    // stands alone.
    for (qsizetype i = sql.indexOf(placeholder); i >= 0; i = sql.indexOf(placeholder, i + 1)) {
        const qsizetype end = i + placeholder.size();
        const bool cast = i > 0 && sql[i - 1] == QLatin1Char(':');
        const bool longer = end < sql.size() && (sql[end].isLetterOrNumber() || sql[end] == QLatin1Char('_'));
        if (!cast && !longer) return true;
    }
    return false;
}

// Counter behind each connection's Qt registry name ("lumvard-1", "lumvard-2", ...); atomic so
// connections made on different threads get distinct names.
QAtomicInt g_connectionSerial;

// "(…)" around a default as SQL Server and some tools write it.
QString stripParens(QString text) {
    // Removes paired outer parentheses repeatedly: "((0))" gives "0".
    text = text.trimmed();
    while (text.size() >= 2 && text.startsWith(QLatin1Char('(')) && text.endsWith(QLatin1Char(')')))
        text = text.mid(1, text.size() - 2).trimmed();
    return text;
}

// A default clause as the catalogue gives it: 'text' (with '' for a quote), a number, NULL, or an
// expression (such as a function call) which the cache cannot evaluate and treats as no default.
QVariant parseDefault(const QString &raw, ColumnType type) {
    QString text = stripParens(raw);
    if (text.isEmpty() || text.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0) return {};
    QString literal;
    bool quoted = false;
    // Reads up to the closing quote, turning '' into one quote and ignoring what follows the
    // quote: "'it''s'::text" gives "it's".
    if (text.startsWith(QLatin1Char('\''))) {
        int i = 1;
        for (; i < text.size(); ++i) {
            if (text[i] == QLatin1Char('\'')) {
                if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\'')) {
                    literal += QLatin1Char('\'');
                    ++i;
                    continue;
                }
                break;
            }
            literal += text[i];
        }
        quoted = true;
    } else {
        // PostgreSQL: 0, (-1), 1.5, '-1'::character varying, (0)::double precision
        const int cast = text.indexOf(QLatin1String("::"));
        // Text before a "::" cast, with its parentheses removed: "(0)::double precision" gives
        // "0".
        literal = stripParens(cast >= 0 ? text.left(cast) : text);
    }
    switch (type) {
    case ColumnType::Text:
    case ColumnType::Memo:
        // An unquoted default for a text column is kept only if it reads as a number, so an
        // expression such as a function call gives no default.
        if (!quoted) {
            bool ok = false;
            literal.toDouble(&ok);
            if (!ok) return {};
        }
        return literal;
    case ColumnType::Float: {
        bool ok = false;
        const double v = literal.toDouble(&ok);
        return ok ? QVariant(v) : QVariant();
    }
    case ColumnType::Integer: {
        bool ok = false;
        const qlonglong v = literal.toLongLong(&ok);
        // Read as a 64-bit number, then stored as int.
        return ok ? QVariant(int(v)) : QVariant();
    }
    case ColumnType::DateTime: {
        // Only literals matching the date-time pattern count; an expression such as
        // CURRENT_TIMESTAMP gives no default.
        const QDateTime dt = Connection::dateTimeFromStorage(literal);
        return dt.isValid() ? QVariant(dt) : QVariant();
    }
    }
    return {};
}

// The checks run in order and the first substring found wins: "varchar(20)" is Text with width 20,
// "datetime" and "timestamp" are DateTime, "bigint" is Integer, "double precision" is Float, and
// anything unrecognised is Text with width 0.
ColumnType typeFromName(const QString &declared, int *width) {
    const QString t = declared.trimmed().toLower();
    *width = 0;
    static const QRegularExpression widthRe(QStringLiteral("\\(\\s*(\\d+)"));
    if (t.contains(QLatin1String("char"))) {
        const auto m = widthRe.match(t);
        if (m.hasMatch()) *width = m.captured(1).toInt();
        return ColumnType::Text;
    }
    if (t.contains(QLatin1String("text")) || t.contains(QLatin1String("memo")) ||
        t.contains(QLatin1String("clob")))
        return ColumnType::Memo;
    if (t.contains(QLatin1String("date")) || t.contains(QLatin1String("time"))) return ColumnType::DateTime;
    if (t.contains(QLatin1String("int"))) return ColumnType::Integer;
    if (t.contains(QLatin1String("float")) || t.contains(QLatin1String("double")) ||
        t.contains(QLatin1String("real")) || t.contains(QLatin1String("numeric")) ||
        t.contains(QLatin1String("decimal")) || t.contains(QLatin1String("money")))
        return ColumnType::Float;
    return ColumnType::Text;
}

} // namespace

// Accepts "host" or "host,port": "db1, 5433" sets host db1 and port 5433. A port that is not a
// positive number leaves port unchanged, and an empty host, "(local)" or "." becomes 127.0.0.1.
void ConnectionSettings::setDataSource(const QString &dataSource) {
    const QString text = dataSource.trimmed();
    const int comma = text.indexOf(QLatin1Char(','));
    QString h = comma >= 0 ? text.left(comma).trimmed() : text;
    if (comma >= 0) {
        bool ok = false;
        const int p = text.mid(comma + 1).trimmed().toInt(&ok);
        if (ok && p > 0) port = p;
    }
    if (h.isEmpty() || h.compare(QLatin1String("(local)"), Qt::CaseInsensitive) == 0 ||
        h == QLatin1String("."))
        h = QStringLiteral("127.0.0.1");
    host = h;
}

// True for PostgreSQL state "23505", for two native codes matched as text, or for SQLite's "UNIQUE
// constraint failed" message.
bool DbError::isUniqueViolation() const {
    return sqlState() == QLatin1String("23505") || sqlState() == QLatin1String("2067") ||
           sqlState() == QLatin1String("1555") ||
           message().contains(QLatin1String("UNIQUE constraint failed"));
}

bool DbError::isTimeout() const {
    // PostgreSQL: query_canceled (statement_timeout) and lock_not_available; SQLite: SQLITE_BUSY and
    // SQLITE_LOCKED with their extended codes.
    if (sqlState() == QLatin1String("57014") || sqlState() == QLatin1String("55P03")) return true;
    bool ok = false;
    const int code = sqlState().toInt(&ok);
    // SQLite extended codes keep the primary code in the low byte: 517 & 0xff is 5. The
    // four-character limit keeps five-character PostgreSQL states out of this test.
    return ok && sqlState().size() <= 4 && ((code & 0xff) == 5 || (code & 0xff) == 6);
}

// Case-insensitive match on the column name; -1 when no column has it.
int TableSchema::indexOf(const QString &column) const {
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].name.compare(column, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// The primary key columns in the schema's column order; empty when none is marked.
QStringList TableSchema::primaryKey() const {
    QStringList key;
    for (const ColumnInfo &c : columns)
        if (c.primaryKey) key << c.name;
    return key;
}

// ---------------------------------------------------------------------------------------------------

Transaction::Transaction(Connection &connection)
    : m_connection(connection) {
    if (!m_connection.isConnected()) throw DbError(QStringLiteral("数据库未连接"));
    // A unit's level is one deeper than the current depth; the outermost unit is level 1.
    const int level = m_connection.m_depth + 1;
    // A new outermost unit starts with no failure recorded from an earlier one.
    if (level == 1) {
        m_connection.m_failed = false;
        // On the local file a unit that has read cannot later take the write lock while another
        // workstation holds it: SQLite refuses at once rather than wait into a deadlock. Taking the
        // write lock at the start makes the unit wait its turn (up to the busy time-out) instead.
        if (m_connection.engine() == Engine::SQLite)
            m_connection.execControl(QStringLiteral("BEGIN IMMEDIATE"));
        else
            m_connection.m_beginPending = true;
    } else {
        // A savepoint exists only inside a transaction, so a held-back BEGIN is sent first; the
        // first nested unit uses savepoint lv_sp2.
        m_connection.sendPendingBegin();
        m_connection.execControl(QStringLiteral("SAVEPOINT lv_sp%1").arg(level));
    }
    // Depth changes only after the commands succeeded; if they throw, the object is not
    // constructed and no destructor rolls anything back.
    m_connection.m_depth = level;
    m_level = level;
}

Transaction::~Transaction() {
    // Leaving scope without commit, including by an exception, undoes the unit.
    if (!m_done) rollback();
}

void Transaction::commit() {
    if (m_done) throw DbError(QStringLiteral("事务已经结束"));
    // An inner unit still open means the outer work cannot be written whole: everything from this
    // level down is undone.
    if (m_connection.m_depth != m_level) {
        rollback();
        throw DbError(QStringLiteral("内层事务尚未结束,不能提交"));
    }
    if (m_connection.m_failed) {
        // A statement or an inner unit of this transaction failed: committing would write half an
        // operation (and PostgreSQL would silently roll back anyway).
        rollback();
        throw DbError(QStringLiteral("事务中有操作失败,所有更改均未保存"));
    }
    try {
        if (m_level == 1) {
            // Each count in m_failCommits makes one outermost commit fail as if the server had
            // refused it, which ends in a rollback.
            if (m_connection.m_failCommits > 0) {
                --m_connection.m_failCommits;
                throw DbError(QStringLiteral("提交事务失败,所有更改均未保存"));
            }
            // A held-back BEGIN means no statement ran, so there is nothing to send.
            if (m_connection.m_beginPending)
                m_connection.m_beginPending = false; // nothing ran: nothing to commit
            else
                m_connection.execControl(QStringLiteral("COMMIT"));
        } else {
            m_connection.execControl(QStringLiteral("RELEASE SAVEPOINT lv_sp%1").arg(m_level));
        }
    } catch (...) {
        // A failed COMMIT or RELEASE still leaves the unit rolled back and the depth restored
        // before the error reaches the caller.
        rollback();
        throw;
    }
    m_done = true;
    m_connection.m_depth = m_level - 1;
    auto &pending = m_connection.m_afterCommit;
    // Work queued at depth 2, when lv_sp2 is released, is relabelled 1: the outermost commit runs
    // it, and an outer rollback drops it.
    if (m_level > 1) {
        // Released into the outer unit: the work now waits for that one.
        for (auto &p : pending)
            if (p.first >= m_level) p.first = m_level - 1;
        return;
    }
    // The list is taken out before the work runs; the depth is 0 now, so afterCommit called from
    // the work runs at once instead of adding to the list being walked.
    auto work = std::move(pending);
    pending.clear();
    // The count rises before the queued work runs; the committed signal comes after it.
    ++m_connection.m_commits.m_count;
    for (auto &p : work)
        p.second();
    emit m_connection.m_commits.committed();
}

void Transaction::rollback() {
    if (m_done) return;
    m_done = true;
    // Inner units still open are undone with this one, and so is the work they left for the commit.
    m_connection.m_depth = m_level - 1;
    auto &pending = m_connection.m_afterCommit;
    // Queued work at this level or deeper is dropped, since what it follows was never written.
    pending.erase(
        std::remove_if(pending.begin(), pending.end(), [this](const auto &p) { return p.first >= m_level; }),
        pending.end());
    // Without a connection there is nothing to send; the bookkeeping above is still done.
    if (!m_connection.isConnected()) return;
    // -1 makes the next useTimeout send its SET again.
    m_connection.m_timeoutInForce = -1; // a SET made inside is undone with it on PostgreSQL
    try {
        if (m_level == 1) {
            if (m_connection.m_beginPending)
                m_connection.m_beginPending = false; // nothing ran: nothing to undo
            else
                m_connection.execControl(QStringLiteral("ROLLBACK"));
            // Only the outermost rollback clears the failure: the whole operation is now undone.
            m_connection.m_failed = false;
        } else {
            m_connection.execControl(QStringLiteral("ROLLBACK TO SAVEPOINT lv_sp%1").arg(m_level));
            m_connection.execControl(QStringLiteral("RELEASE SAVEPOINT lv_sp%1").arg(m_level));
            // An undone inner unit leaves the outer operation incomplete, so the outer commit must
            // refuse.
            m_connection.m_failed = true;
        }
    } catch (const DbError &) {
        // A rollback that itself fails also leaves the operation marked failed, and the error is
        // not passed on.
        m_connection.m_failed = true;
    }
}

// ---------------------------------------------------------------------------------------------------

Connection::Connection()
    : m_name(QStringLiteral("lumvard-%1").arg(g_connectionSerial.fetchAndAddRelaxed(1) + 1)) {}

Connection::~Connection() {
    // Closing first lets removeDatabase drop a registration that is no longer open.
    close();
    if (QSqlDatabase::contains(m_name)) QSqlDatabase::removeDatabase(m_name);
}

bool Connection::open(const ConnectionSettings &settings) {
    // Reopening starts from a closed state with every cache and transaction flag reset.
    close();
    m_settings = settings;
    m_lastError.clear();
    // An earlier registration under this name is removed so addDatabase makes a fresh one.
    if (QSqlDatabase::contains(m_name)) QSqlDatabase::removeDatabase(m_name);

    if (settings.engine == Engine::SQLite) {
        const QFileInfo file(settings.filePath);
        // The file must already exist, so a mistyped path cannot silently create a new empty
        // database.
        if (settings.filePath.isEmpty() || !file.exists() || !file.isFile()) {
            m_lastError = QStringLiteral("数据库文件不存在: %1").arg(settings.filePath);
            return false;
        }
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(file.absoluteFilePath());
        // Busy time-out in milliseconds: 30 seconds gives 30000.
        db.setConnectOptions(
            QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(qint64(settings.commandTimeoutSeconds) * 1000));
        if (!db.open()) {
            m_lastError = db.lastError().text();
            return false;
        }
        // An empty or foreign file opens fine; reading the catalogue proves it is a database.
        QSqlQuery probe(db);
        if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
            m_lastError = probe.lastError().text();
            probe.finish();
            db.close();
            return false;
        }
        probe.finish();
        // The busy time-out set at open is already the configured one, so useTimeout need not set
        // it again.
        m_timeoutInForce = settings.commandTimeoutSeconds;
        return true;
    }

    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
    db.setHostName(settings.host);
    db.setPort(settings.port);
    db.setUserName(settings.user);
    db.setPassword(settings.password);
    // With no database named, the server's "postgres" database is used.
    db.setDatabaseName(settings.database.isEmpty() ? QStringLiteral("postgres") : settings.database);
    // Options libpq reads (the user's ~/.pgpass and pg_service.conf work as libpq has them).
    QStringList options;
    if (settings.connectTimeoutSeconds > 0)
        options << QStringLiteral("connect_timeout=%1").arg(settings.connectTimeoutSeconds);
    static const QStringList sslModes{QStringLiteral("disable"), QStringLiteral("prefer"),
                                      QStringLiteral("require"), QStringLiteral("verify-ca"),
                                      QStringLiteral("verify-full")};
    // Only the five listed modes are passed on; any other value is left out, leaving libpq its own
    // default.
    if (sslModes.contains(settings.sslMode)) options << QStringLiteral("sslmode=") + settings.sslMode;
    db.setConnectOptions(options.join(QLatin1Char(';')));
    if (!db.open()) {
        m_lastError = ConnectionFailureText(db.lastError().text());
        return false;
    }
    QSqlQuery q(db);
    // Date-times are bound and read as local wall-clock text; keep the server from shifting them.
    if (!q.exec(QStringLiteral("SET client_encoding TO 'UTF8'")) ||
        !q.exec(QStringLiteral("SET TimeZone TO 'UTC'"))) {
        m_lastError = q.lastError().text();
        q.finish();
        db.close();
        return false;
    }
    q.finish();
    // -1 forces useTimeout to send its first SET.
    m_timeoutInForce = -1;
    try {
        // A failed time-out SET is thrown by useTimeout only through calls it makes; whatever is
        // thrown here fails the open and closes the session.
        useTimeout();
    } catch (const DbError &e) {
        m_lastError = e.message();
        db.close();
        return false;
    }
    return true;
}

void Connection::useTimeout(int seconds) {
    // Zero or less means the configured command time-out. With 30 seconds, PostgreSQL gets "SET
    // statement_timeout = 30000" and SQLite a 30000 ms busy time-out.
    const int wanted = seconds > 0 ? seconds : m_settings.commandTimeoutSeconds;
    // Nothing is sent when the wanted value is already in force.
    if (wanted == m_timeoutInForce || !isConnected()) return;
    if (m_settings.engine == Engine::SQLite) {
        if (auto *h = static_cast<sqlite3 *>(sqliteHandle())) sqlite3_busy_timeout(h, wanted * 1000);
    } else {
        // Inside a failed transaction the SET fails too; the statement that follows reports that.
        QSqlQuery q(database());
        const bool ok = q.exec(QStringLiteral("SET statement_timeout = %1").arg(qint64(wanted) * 1000));
        q.finish();
        // m_timeoutInForce stays unchanged, so the next call tries the SET again.
        if (!ok) return;
    }
    m_timeoutInForce = wanted;
}

void Connection::afterCommit(std::function<void()> work) {
    // Outside a transaction there is nothing to wait for; inside, the work is tagged with the
    // current depth.
    if (m_depth == 0) {
        work();
        return;
    }
    m_afterCommit.emplace_back(m_depth, std::move(work));
}

void Connection::close() {
    // Every cache belongs to the session being closed, and the transaction state is reset with it.
    m_schemas.clear();
    m_prepared.clear(); // they end with the session
    m_shapes.clear();
    m_depth = 0;
    m_beginPending = false;
    m_failed = false;
    m_afterCommit.clear(); // an open transaction ends unwritten with the connection
    m_timeoutInForce = -1;
    if (QSqlDatabase::contains(m_name)) {
        // Fetched without opening, only to close it if it is open.
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        if (db.isOpen()) db.close();
    }
}

bool Connection::isConnected() const {
    return QSqlDatabase::contains(m_name) && QSqlDatabase::database(m_name, false).isOpen();
}

QSqlDatabase Connection::database() const {
    if (!QSqlDatabase::contains(m_name)) return {};
    return QSqlDatabase::database(m_name, false);
}

DbError Connection::failure(const QSqlError &error, const QString &context) {
    // Any failed statement inside a transaction makes that transaction unable to commit.
    if (m_depth > 0) m_failed = true;
    QString text = error.databaseText().trimmed();
    if (text.isEmpty()) text = error.text().trimmed();
    // The message falls back from the server's text to Qt's text, then to the statement given as
    // context, then to a generic message.
    if (text.isEmpty()) text = context.isEmpty() ? QStringLiteral("数据库操作失败") : context;
    DbError e(text, error.nativeErrorCode());
    // A time-out error keeps the server's text and code but leads with a message for the user that
    // the changes were not saved.
    if (e.isTimeout())
        return DbError(QStringLiteral("数据正被其他工作站使用,等待超时,操作没有完成,所有更改均未保存!\n") +
                           text,
                       error.nativeErrorCode());
    return e;
}

void Connection::execControl(const QString &sql) {
    if (auto *pg = static_cast<PGconn *>(postgresHandle())) {
        // Straight to libpq: BEGIN and COMMIT run with every operation, and a query object costs more
        // than the statement. Rows of a forward-only read nobody took any more are taken first.
        while (PGresult *left = PQgetResult(pg))
            PQclear(left);
        PGresult *res = PQexec(pg, sql.toUtf8().constData());
        // A missing result or anything but COMMAND_OK is thrown as the server reported it.
        if (!res || PQresultStatus(res) != PGRES_COMMAND_OK) {
            const DbError e = engine::pgError(pg, res); // as the server said it, like Qt's driver
            PQclear(res);
            throw e;
        }
        PQclear(res);
        return;
    }
    // SQLite, or no libpq handle: the command runs through a Qt query object.
    QSqlQuery q(database());
    if (!q.exec(sql)) {
        const QSqlError e = q.lastError();
        q.finish();
        QString text = e.databaseText().trimmed();
        throw DbError(text.isEmpty() ? e.text() : text, e.nativeErrorCode());
    }
    q.finish();
}

QVariant Connection::bindable(const QVariant &value) {
    switch (value.metaType().id()) {
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        // Date-times are sent as "yyyy-MM-dd hh:mm:ss" text; an invalid one is sent as a typed
        // null text.
        return dt.isValid() ? QVariant(dateTimeToText(dt)) : QVariant(QMetaType::fromType<QString>());
    }
    case QMetaType::QDate: {
        const QDate d = value.toDate();
        return d.isValid() ? QVariant(d.toString(QStringLiteral("yyyy-MM-dd")))
                           : QVariant(QMetaType::fromType<QString>());
    }
    case QMetaType::QString:
        // Qt's drivers send a null QString as NULL; a text value is never NULL here (an invalid
        // QVariant is the way to write NULL), so an unset text is stored as the empty text.
        return value.toString().isNull() ? QVariant(QStringLiteral("")) : value;
    default:
        return value;
    }
}

void Connection::beforeStatement(const QString &sql, const QVariantMap &params, int timeoutSeconds) {
    if (!isConnected()) throw DbError(QStringLiteral("数据库未连接"));
    // A count of n fails the (n+1)th statement and then turns off at -1: with 2, the third
    // statement fails.
    if (m_failStatementIn >= 0 && m_failStatementIn-- == 0) {
        if (m_depth > 0) m_failed = true;
        throw DbError(QStringLiteral("injected statement failure: ") + sql);
    }
    try {
        // The write plan for this SQL text is cached by shapeOf; checkWrite compares the
        // parameters with it.
        if (const std::shared_ptr<const WritePlan> writes = shapeOf(sql).writes)
            checkWrite(*this, *writes, params);
    } catch (const DbError &) {
        if (m_depth > 0) m_failed = true; // like a failed statement: the operation cannot commit
        throw;
    }
    // The time-out is applied last, only once the statement has passed the checks.
    useTimeout(timeoutSeconds);
}

int Connection::execute(const QString &sql, const QVariantMap &params, int timeoutSeconds) {
    auto *pg = static_cast<PGconn *>(postgresHandle());
    // libpq is used directly only on PostgreSQL with parameters; everything else goes through
    // QSqlQuery.
    if (!pg || params.isEmpty()) {
        QSqlQuery q = run(sql, params, true, timeoutSeconds);
        const int affected = q.numRowsAffected();
        q.finish();
        return affected;
    }
    auto *res = static_cast<PGresult *>(runOnServer(pg, sql, params, timeoutSeconds));
    // PQcmdTuples gives the count as text, an empty string for commands without one, which toInt
    // reads as 0.
    const int affected = QByteArray(PQcmdTuples(res)).toInt();
    PQclear(res);
    return affected;
}

QVariant Connection::executeScalar(const QString &sql, const QVariantMap &params, int timeoutSeconds) {
    auto *pg = static_cast<PGconn *>(postgresHandle());
    if (!pg || params.isEmpty()) {
        QSqlQuery q = run(sql, params, true, timeoutSeconds);
        const QVariant value = q.next() ? q.value(0) : QVariant();
        q.finish();
        return value;
    }
    auto *res = static_cast<PGresult *>(runOnServer(pg, sql, params, timeoutSeconds));
    // Through libpq the value is read as UTF-8 text whatever the column type; no rows, no columns
    // or SQL NULL give an invalid QVariant.
    const QVariant value = PQntuples(res) > 0 && PQnfields(res) > 0 && !PQgetisnull(res, 0, 0)
                               ? QVariant(QString::fromUtf8(PQgetvalue(res, 0, 0)))
                               : QVariant();
    PQclear(res);
    return value;
}

void *Connection::runOnServer(void *handle, const QString &sql, const QVariantMap &params,
                              int timeoutSeconds) {
    auto *pg = static_cast<PGconn *>(handle);
    beforeStatement(sql, params, timeoutSeconds);
    // Only writes are prepared here; the caller must PQclear the result returned.
    auto *res = static_cast<PGresult *>(execOnServer(pg, sql, params, Prepare::Writes));
    const ExecStatusType status = res ? PQresultStatus(res) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        const DbError e = engine::pgFailure(*this, pg, res);
        PQclear(res);
        throw e;
    }
    return res;
}

void Connection::readRows(const QString &sql, const QVariantMap &params,
                          const std::function<void(const char *const *values, int count)> &row,
                          bool planOnce) {
    if (auto *pg = static_cast<PGconn *>(postgresHandle())) {
        beforeStatement(sql, params, 0);
        auto *res = static_cast<PGresult *>(
            execOnServer(pg, sql, params, planOnce ? Prepare::ThisRead : Prepare::Never));
        if (!res || PQresultStatus(res) != PGRES_TUPLES_OK) {
            const DbError e = engine::pgFailure(*this, pg, res);
            PQclear(res);
            throw e;
        }
        // Clears the result even if the callback throws.
        struct Clear {
            PGresult *res;
            ~Clear() { PQclear(res); }
        } clear{res};
        const int rows = PQntuples(res), columns = PQnfields(res);
        std::vector<const char *> cells(static_cast<size_t>(columns));
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c)
                cells[size_t(c)] = PQgetisnull(res, r, c) ? nullptr : PQgetvalue(res, r, c);
            row(cells.data(), columns);
        }
        return;
    }
    auto *db = static_cast<sqlite3 *>(sqliteHandle());
    if (!db) throw DbError(QStringLiteral("数据库未连接"));
    // The SQLite path prepares the statement anew on each call.
    beforeStatement(sql, params, 0);
    sqlite3_stmt *st = nullptr;
    const QByteArray u = sql.toUtf8();
    if (sqlite3_prepare_v2(db, u.constData(), int(u.size()), &st, nullptr) != SQLITE_OK)
        throw engine::sqliteFailure(*this, db);
    struct Finalize {
        sqlite3_stmt *st;
        ~Finalize() { sqlite3_finalize(st); }
    } finalize{st};
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        // A name the statement does not use gets index 0 and is skipped.
        const int index =
            sqlite3_bind_parameter_index(st, (QLatin1Char(':') + it.key()).toUtf8().constData());
        if (index > 0) engine::bindSqlite(st, index, bindable(it.value()));
    }
    const int columns = sqlite3_column_count(st);
    std::vector<const char *> cells(static_cast<size_t>(columns));
    for (;;) {
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_DONE) break;
        // Anything but another row or the end is a failure; Finalize still frees the statement.
        if (rc != SQLITE_ROW) throw engine::sqliteFailure(*this, db);
        for (int c = 0; c < columns; ++c)
            cells[size_t(c)] = reinterpret_cast<const char *>(sqlite3_column_text(st, c));
        row(cells.data(), columns);
    }
}

Connection::StatementShape &Connection::shapeOf(const QString &sql) {
    // Cached by exact SQL text, so statements built from varying text fill the cache, which is
    // then emptied whole.
    constexpr int kMostShapes = 1000; // beyond it (statements built from varying text) start again
    auto it = m_shapes.find(sql);
    if (it != m_shapes.end()) return *it;
    if (m_shapes.size() >= kMostShapes) m_shapes.clear();
    StatementShape shape;
    shape.writes = planWrite(sql);
    return *m_shapes.insert(sql, shape);
}

const Connection::StatementShape &Connection::positionalOf(const QString &sql, const QVariantMap &params) {
    StatementShape &shape = shapeOf(sql);
    // Made for other parameter names (a name given now was left unbound then, or one is missing now):
    // made again for these.
    const auto fits = [&] {
        for (const QString &name : std::as_const(shape.order))
            if (!params.contains(name)) return false;
        for (const QString &name : std::as_const(shape.unbound))
            if (params.contains(name)) return false;
        return true;
    };
    // Rebuilt when a name in order is missing now or a name in unbound is given now, so the
    // positional text always matches the parameters passed.
    if (!shape.positionalMade || !fits()) {
        shape.order.clear();
        shape.unbound.clear();
        shape.positional = engine::pgPositional(sql, params, &shape.order, &shape.unbound);
        shape.positionalMade = true;
    }
    return shape;
}

void *Connection::execOnServer(void *handle, const QString &sql, const QVariantMap &params, Prepare prepare) {
    auto *pg = static_cast<PGconn *>(handle);
    const StatementShape &shape = positionalOf(sql, params);
    const QStringList &order = shape.order;
    const QByteArray &text = shape.positional;
    // Values are made in the positional order; a null pointer sends SQL NULL.
    std::vector<QByteArray> values(size_t(order.size()));
    std::vector<const char *> ptrs(size_t(order.size()));
    for (int i = 0; i < order.size(); ++i) {
        bool isNull = false;
        values[size_t(i)] = engine::pgText(params.value(order[i]), &isNull);
        ptrs[size_t(i)] = isNull ? nullptr : values[size_t(i)].constData();
    }
    // Rows of a forward-only read nobody took any more are taken first, as PQexec would.
    while (PGresult *left = PQgetResult(pg))
        PQclear(left);
    // An empty name means the statement runs unprepared.
    const QByteArray name = prepare == Prepare::Never
                                ? QByteArray()
                                : preparedName(pg, text, int(order.size()), prepare == Prepare::ThisRead);
    // A held-back BEGIN goes to the server together with this statement.
    if (m_beginPending) return execAfterBegin(pg, name, text, int(order.size()), ptrs.data());
    return name.isEmpty()
               ? PQexecParams(pg, text.constData(), int(order.size()), nullptr, ptrs.data(), nullptr, nullptr,
                              0)
               : PQexecPrepared(pg, name.constData(), int(order.size()), ptrs.data(), nullptr, nullptr, 0);
}

void Connection::sendPendingBegin() {
    if (!m_beginPending) return;
    // The flag is cleared before sending, so a failed BEGIN is not tried again by a later
    // statement.
    m_beginPending = false;
    try {
        execControl(QStringLiteral("BEGIN"));
    } catch (const DbError &) {
        m_failed = true; // the operation cannot commit what ran outside a transaction
        throw;
    }
}

// Gives the libpq handle only after any held-back BEGIN is sent, so direct libpq calls run inside
// the open transaction.
void *Connection::postgresSession() {
    auto *pg = postgresHandle();
    if (pg) sendPendingBegin();
    return pg;
}

void *Connection::execAfterBegin(void *handle, const QByteArray &name, const QByteArray &text, int count,
                                 const char *const *values) {
    auto *pg = static_cast<PGconn *>(handle);
    m_beginPending = false;
    // Without pipeline mode, BEGIN and the statement go as two round trips.
    if (PQenterPipelineMode(pg) != 1) {
        m_beginPending = true;
        sendPendingBegin();
        return name.isEmpty()
                   ? PQexecParams(pg, text.constData(), count, nullptr, values, nullptr, nullptr, 0)
                   : PQexecPrepared(pg, name.constData(), count, values, nullptr, nullptr, 0);
    }
    // BEGIN and the statement are sent in one round trip and closed by a sync point.
    PQsendQueryParams(pg, "BEGIN", 0, nullptr, nullptr, nullptr, nullptr, 0);
    if (name.isEmpty())
        PQsendQueryParams(pg, text.constData(), count, nullptr, values, nullptr, nullptr, 0);
    else
        PQsendQueryPrepared(pg, name.constData(), count, values, nullptr, nullptr, 0);
    PQpipelineSync(pg);
    // Each query's result and the null after it, BEGIN's first; then the sync's. A failed BEGIN
    // leaves the statement aborted unrun.
    PGresult *results[2] = {nullptr, nullptr};
    // Each query yields its first result followed by more results up to a null; only the first of
    // each is kept.
    for (PGresult *&first : results) {
        first = PQgetResult(pg);
        while (PGresult *more = PQgetResult(pg))
            PQclear(more);
    }
    // Results are read through the sync point, so the connection leaves pipeline mode with nothing
    // pending.
    while (PGresult *r = PQgetResult(pg)) {
        const bool sync = PQresultStatus(r) == PGRES_PIPELINE_SYNC;
        PQclear(r);
        if (sync) break;
    }
    PQexitPipelineMode(pg);
    // If BEGIN failed, its result is returned as the failure and the statement's result is
    // discarded.
    if (!results[0] || PQresultStatus(results[0]) != PGRES_COMMAND_OK) {
        PQclear(results[1]);
        return results[0];
    }
    PQclear(results[0]);
    return results[1];
}

QByteArray Connection::preparedName(void *handle, const QByteArray &text, int params, bool read) {
    // Rows written (a WITH here leads to a write), and reads only where the caller names the columns
    // (`read`): a change of a table's columns cannot change what they return (the server plans a prepared
    // statement again when a table it names changed).
    static const QRegularExpression writes(QStringLiteral("^\\s*(insert|update|delete|with)\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
    // Once 200 names exist, no more statements are prepared in this session.
    constexpr int kMostPrepared = 200; // beyond it (statements built from varying text) each runs unprepared
    if (const auto it = m_prepared.constFind(text); it != m_prepared.cend()) return *it;
    // Without the read flag, only text starting with insert, update, delete or with is prepared; "
    // WITH x AS (...)" matches, a plain SELECT does not.
    if (m_prepared.size() >= kMostPrepared || (!read && !writes.match(QString::fromUtf8(text)).hasMatch()))
        return {};
    auto *pg = static_cast<PGconn *>(handle);
    // Names run lv_1, lv_2, ... and stay unique because entries are only removed by close, when
    // the session's prepared statements end too.
    const QByteArray name = "lv_" + QByteArray::number(m_prepared.size() + 1);
    PGresult *res = PQprepare(pg, name.constData(), text.constData(), params, nullptr);
    if (!res || PQresultStatus(res) != PGRES_COMMAND_OK) {
        // The statement's own failure (or its transaction's), as running it would have reported it.
        const DbError e = engine::pgFailure(*this, pg, res);
        PQclear(res);
        throw e;
    }
    PQclear(res);
    m_prepared.insert(text, name);
    return name;
}

QSqlQuery Connection::run(const QString &sql, const QVariantMap &params, bool forwardOnly,
                          int timeoutSeconds) {
    beforeStatement(sql, params, timeoutSeconds);
    // The Qt driver knows nothing of a held-back BEGIN, so it is sent before the query runs.
    sendPendingBegin();
    QSqlQuery q(database());
    q.setForwardOnly(forwardOnly);
    bool ok;
    if (params.isEmpty()) {
        ok = q.exec(sql);
    } else {
        ok = q.prepare(sql);
        if (ok) {
            for (auto it = params.cbegin(); it != params.cend(); ++it) {
                // Parameters the text does not name are not bound, so a caller may pass a wider
                // map than the statement uses.
                if (usesParameter(sql, it.key()))
                    q.bindValue(QLatin1Char(':') + it.key(), bindable(it.value()));
            }
            ok = q.exec();
        }
    }
    if (!ok) {
        const QSqlError e = q.lastError();
        q.finish();
        // Through failure, an error here also marks the open transaction failed.
        throw failure(e, sql);
    }
    return q;
}

// Gives a prepared query for repeated execPrepared calls; beforeStatement's checks and time-out
// are not applied to it.
QSqlQuery Connection::prepare(const QString &sql) {
    if (!isConnected()) throw DbError(QStringLiteral("数据库未连接"));
    sendPendingBegin(); // it runs in the open transaction
    QSqlQuery q(database());
    q.setForwardOnly(true);
    if (!q.prepare(sql)) {
        const QSqlError e = q.lastError();
        throw failure(e, sql);
    }
    return q;
}

void Connection::execPrepared(QSqlQuery &query) {
    if (!query.exec()) {
        const QSqlError e = query.lastError();
        throw failure(e, query.lastQuery());
    }
}

// libpq computes the encrypted form on the client; a null algorithm makes it use the server's
// password_encryption setting.
QString Connection::encryptedPassword(const QString &password, const QString &role) const {
    auto *pg = static_cast<PGconn *>(postgresHandle());
    if (!pg) throw DbError(QStringLiteral("没有连接PostgreSQL服务器"));
    char *made = PQencryptPasswordConn(pg, password.toUtf8().constData(), role.toUtf8().constData(), nullptr);
    if (!made) throw DbError(QString::fromUtf8(PQerrorMessage(pg)).trimmed());
    const QString out = QString::fromUtf8(made);
    PQfreemem(made);
    return out;
}

QStringList Connection::userTables() const {
    if (!isConnected()) throw DbError(QStringLiteral("数据库未连接"));
    QSqlQuery q(database());
    q.setForwardOnly(true);
    // The ESCAPE lets the underscore match only itself, so only names beginning with "sqlite_" are
    // left out.
    const QString sql =
        m_settings.engine == Engine::SQLite
            ? QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE "
                             "'sqlite\\_%' ESCAPE '\\' ORDER BY name")
            : QStringLiteral("SELECT table_name FROM information_schema.tables WHERE "
                             "table_schema=current_schema() AND table_type='BASE TABLE' ORDER BY "
                             "table_name");
    if (!q.exec(sql)) {
        const QSqlError e = q.lastError();
        throw DbError(e.databaseText().isEmpty() ? e.text() : e.databaseText(), e.nativeErrorCode());
    }
    QStringList names;
    const bool fold = m_settings.engine == Engine::PostgreSQL; // names folded by the server, as in the schema
    while (q.next())
        names << (fold ? q.value(0).toString().toUpper() : q.value(0).toString());
    return names;
}

const TableSchema &Connection::tableSchema(const QString &table) {
    // Cached by the trimmed, lower-cased name, so "Orders" and " ORDERS " share one entry.
    const QString key = table.trimmed().toLower();
    auto it = m_schemas.constFind(key);
    if (it != m_schemas.cend()) return *it;
    if (!isConnected()) throw DbError(QStringLiteral("数据库未连接"));

    TableSchema schema;
    QSqlQuery q(database());
    q.setForwardOnly(true);
    auto fail = [&](const QSqlError &e) {
        throw DbError(e.databaseText().isEmpty() ? e.text() : e.databaseText(), e.nativeErrorCode());
    };
    if (m_settings.engine == Engine::SQLite) {
        // The name goes into a pragma, which takes no parameters: accept plain identifiers only.
        static const QRegularExpression ident(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
        if (!ident.match(table.trimmed()).hasMatch())
            throw DbError(QStringLiteral("数据表 %1 不存在").arg(table));
        if (!q.exec(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table.trimmed()))) fail(q.lastError());
        while (q.next()) {
            ColumnInfo c;
            c.name = q.value(1).toString();
            c.type = typeFromName(q.value(2).toString(), &c.width);
            // The notnull flag 0 means nullable; a primary key column is then forced not nullable.
            c.nullable = q.value(3).toInt() == 0;
            c.defaultValue = q.value(4).isNull() ? QVariant() : parseDefault(q.value(4).toString(), c.type);
            c.primaryKey = q.value(5).toInt() > 0;
            if (c.primaryKey) c.nullable = false;
            schema.columns << c;
        }
        q.finish();
        if (!schema.columns.isEmpty()) {
            // Takes the table's name as stored, whatever case the caller used.
            QSqlQuery n(database());
            if (n.exec(QStringLiteral(
                           "SELECT name FROM sqlite_master WHERE type='table' AND lower(name)=lower('%1')")
                           .arg(table.trimmed())) &&
                n.next())
                schema.name = n.value(0).toString();
        }
    } else {
        // From the system catalogue itself: the information schema's views give the same rows but take
        // several times as long, and a workstation reads each table it uses once per connection. The
        // columns are those the information schema would show this user (owner, or a right on them).
        q.prepare(QStringLiteral(
            "SELECT c.relname, a.attname, format_type(a.atttypid, NULL), "
            "CASE WHEN a.atttypid IN ('varchar'::regtype, 'bpchar'::regtype) AND a.atttypmod >= 0 "
            "THEN a.atttypmod - 4 END, "
            "NOT a.attnotnull, CASE WHEN a.attgenerated = '' THEN pg_get_expr(d.adbin, d.adrelid) END, "
            "EXISTS (SELECT 1 FROM pg_constraint k WHERE k.conrelid=c.oid AND k.contype='p' AND "
            "a.attnum = ANY (k.conkey)) "
            "FROM pg_class c JOIN pg_attribute a ON a.attrelid=c.oid AND a.attnum > 0 AND NOT a.attisdropped "
            "LEFT JOIN pg_attrdef d ON d.adrelid=c.oid AND d.adnum=a.attnum "
            "WHERE c.relnamespace=(SELECT n.oid FROM pg_namespace n WHERE n.nspname=current_schema()) AND "
            "c.relkind IN ('r', 'v', 'f', 'p') AND lower(c.relname)=lower(?) AND "
            "(pg_has_role(c.relowner, 'USAGE') OR "
            "has_column_privilege(c.oid, a.attnum, 'SELECT, INSERT, UPDATE, REFERENCES')) "
            "ORDER BY a.attnum"));
        q.addBindValue(table.trimmed());
        if (!q.exec()) fail(q.lastError());
        while (q.next()) {
            // Unquoted names are folded to lower case by the server; the system's names are upper case.
            schema.name = q.value(0).toString().toUpper();
            ColumnInfo c;
            c.name = q.value(1).toString().toUpper();
            c.type = typeFromName(q.value(2).toString(), &c.width);
            // For varchar and bpchar the type modifier is the length plus 4: varchar(20) stores
            // 24, giving width 20.
            if (c.type == ColumnType::Text && !q.value(3).isNull()) c.width = q.value(3).toInt();
            c.nullable = q.value(4).toBool();
            // Generated columns get no default expression from the query, so they have no default
            // here.
            c.defaultValue = q.value(5).isNull() ? QVariant() : parseDefault(q.value(5).toString(), c.type);
            c.primaryKey = q.value(6).toBool();
            schema.columns << c;
        }
        q.finish();
    }
    // No columns means no such table, or none this user may see.
    if (schema.columns.isEmpty()) throw DbError(QStringLiteral("数据表 %1 不存在").arg(table));
    if (schema.name.isEmpty()) schema.name = table.trimmed();
    return *m_schemas.insert(key, schema);
}

void Connection::forgetSchemas() {
    // Later tableSchema calls read the catalogue again.
    m_schemas.clear();
}

QVariant Connection::toStorage(const QVariant &value, ColumnType type) const {
    auto typedNull = [type]() -> QVariant {
        switch (type) {
        case ColumnType::Float:
            return QVariant(QMetaType::fromType<double>());
        case ColumnType::Integer:
            return QVariant(QMetaType::fromType<int>());
        default:
            return QVariant(QMetaType::fromType<QString>());
        }
    };
    // A missing value becomes a null of the column's storage type: double, int or text.
    if (!value.isValid() || value.isNull()) return typedNull();
    switch (type) {
    case ColumnType::DateTime: {
        const QDateTime dt =
            value.metaType().id() == QMetaType::QDateTime ? value.toDateTime() : dateTimeFromStorage(value);
        return dt.isValid() ? QVariant(dateTimeToText(dt)) : typedNull();
    }
    case ColumnType::Float:
        // Qt's conversions give 0 for values that do not convert.
        return value.toDouble();
    case ColumnType::Integer:
        return value.toInt();
    default:
        return value.toString();
    }
}

QString Connection::dateTimeText(const QString &column) const {
    // SQLite keeps date-times as text; PostgreSQL values are formatted to the same text.
    if (m_settings.engine == Engine::SQLite) return column;
    return QStringLiteral("to_char(%1, 'YYYY-MM-DD HH24:MI:SS')").arg(column);
}

QDateTime Connection::dateTimeFromStorage(const QVariant &value) {
    if (!value.isValid() || value.isNull()) return {};
    switch (value.metaType().id()) {
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        if (!dt.isValid()) return {};
        const QTime t = dt.time();
        // Milliseconds are dropped, so stored and compared values hold whole seconds.
        return QDateTime(dt.date(), QTime(t.hour(), t.minute(), t.second()));
    }
    case QMetaType::QDate:
        return QDateTime(value.toDate(), QTime(0, 0));
    default:
        break;
    }
    const QString text = value.toString().trimmed();
    // Shorter text cannot hold a four-digit year plus month and day.
    if (text.size() < 8) return {};
    static const QRegularExpression re(QStringLiteral(
        "^(\\d{4})[-/.](\\d{1,2})[-/.](\\d{1,2})(?:[ T](\\d{1,2}):(\\d{2})(?::(\\d{2})(?:\\.\\d+)?)?)?$"));
    const auto m = re.match(text);
    if (!m.hasMatch()) return {};
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // A month or day out of range, such as month 13, gives an invalid date-time.
    if (!d.isValid()) return {};
    QTime t(0, 0);
    if (m.capturedLength(4) > 0) {
        t = QTime(m.captured(4).toInt(), m.captured(5).toInt(),
                  m.capturedLength(6) > 0 ? m.captured(6).toInt() : 0);
        if (!t.isValid()) return {};
    }
    return QDateTime(d, t);
}

ColumnType Connection::columnTypeFromName(const QString &declared, int *width) {
    return typeFromName(declared, width);
}

void *Connection::sqliteHandle() const {
    if (m_settings.engine != Engine::SQLite || !isConnected()) return nullptr;
    // The driver gives its native handle inside a QVariant; its type name shows what it holds.
    const QVariant h = database().driver()->handle();
    // Any other driver or handle type gives null, and callers then take their QSqlQuery path.
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0) return nullptr;
    return *static_cast<void *const *>(h.constData());
}

void *Connection::postgresHandle() const {
    if (m_settings.engine != Engine::PostgreSQL || !isConnected()) return nullptr;
    const QVariant h = database().driver()->handle();
    // QPSQL hands out PGconn*, whose type is named after libpq's struct pg_conn.
    if (!h.isValid() || (qstrcmp(h.typeName(), "PGconn*") != 0 && qstrcmp(h.typeName(), "pg_conn*") != 0))
        return nullptr;
    return *static_cast<void *const *>(h.constData());
}

QString Connection::dateTimeToText(const QDateTime &value) {
    // "yyyy-MM-dd hh:mm:ss", without the locale machinery: every written time comes through here.
    if (!value.isValid()) return {};
    int y = 0, mo = 0, d = 0;
    value.date().getDate(&y, &mo, &d);
    const QTime t = value.time();
    // Zero-padded fields: hour 7, minute 5 becomes "07:05:00".
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", y, mo, d, t.hour(), t.minute(), t.second());
}

} // namespace lumvard::platform

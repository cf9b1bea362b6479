/*
 * Connects the dataset to SQLite and libpq directly. Each engine's errors are turned into DbError
 * through Connection::failure, QVariants are converted to the forms each engine binds, and ":name"
 * placeholders are rewritten to libpq's "$n". The BatchRunner subclasses run a batch: each
 * distinct SQL text is prepared once and reused until finish releases it, and the destructor calls
 * finish. makeBatchRunner chooses SQLite when the connection has a SQLite handle and libpq
 * otherwise.
 */
#include "platform/EngineStatements.h"

#include "platform/RowCells.h"

#include <QHash>
#include <QSqlError>
#include <cstring>
#include <vector>

namespace lumvard::platform::engine {

// The extended result code goes into the native-code slot as decimal text, and sqlite3_errmsg
// supplies the message.
DbError sqliteFailure(Connection &conn, sqlite3 *db) {
    return conn.failure(QSqlError(QString(), QString::fromUtf8(sqlite3_errmsg(db)), QSqlError::StatementError,
                                  QString::number(sqlite3_extended_errcode(db))));
}

DbError pgError(PGconn *pg, const PGresult *res) {
    // The result's own message comes first. When it is empty, or there is no result, the
    // connection's message is used. Trimming removes the newline that libpq messages end with.
    QString text = QString::fromUtf8(res ? PQresultErrorMessage(res) : PQerrorMessage(pg)).trimmed();
    if (text.isEmpty()) text = QString::fromUtf8(PQerrorMessage(pg)).trimmed();
    // A SQLSTATE can only be read from a result, so with no result the state stays empty.
    const char *state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
    return DbError(text, state ? QString::fromLatin1(state) : QString());
}

DbError pgFailure(Connection &conn, PGconn *pg, const PGresult *res) {
    const DbError raw = pgError(pg, res);
    return conn.failure(QSqlError(QString(), raw.message(), QSqlError::StatementError, raw.sqlState()));
}

void bindSqlite(sqlite3_stmt *st, int index, const QVariant &value) {
    // A null or invalid variant binds SQL NULL whatever its type.
    if (!value.isValid() || value.isNull()) {
        sqlite3_bind_null(st, index);
        return;
    }
    // Floating types bind as REAL, and the listed integral types and bool bind as 64-bit integers,
    // so true becomes 1. Every other type goes through Connection::bindable and is bound as UTF-8
    // text.
    switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_bind_double(st, index, value.toDouble());
        return;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::Bool:
        sqlite3_bind_int64(st, index, value.toLongLong());
        return;
    default: {
        const QByteArray u = Connection::bindable(value).toString().toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, because u is destroyed when this block
        // ends.
        sqlite3_bind_text(st, index, u.constData(), int(u.size()), SQLITE_TRANSIENT);
        return;
    }
    }
}

QByteArray pgText(const QVariant &value, bool *isNull) {
    *isNull = !value.isValid() || value.isNull();
    if (*isNull) return {};
    switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
        // Seventeen significant digits let the double arrive exactly as it is held, so 0.1 is sent
        // as 0.10000000000000001.
        return QByteArray::number(value.toDouble(), 'g', 17);
    case QMetaType::Bool:
        return value.toBool() ? QByteArrayLiteral("true") : QByteArrayLiteral("false");
    default:
        return Connection::bindable(value).toString().toUtf8();
    }
}

// For example, with params a and b, "SELECT :a, :b, :a::text WHERE x=':a'" becomes "SELECT $1, $2,
// $1::text WHERE x=':a'" and order becomes [a, b].
QByteArray pgPositional(const QString &sql, const QVariantMap &params, QStringList *order,
                        QStringList *unbound) {
    QString out;
    out.reserve(sql.size() + 8);
    QChar quote;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar ch = sql[i];
        // Inside quotes every character is copied unchanged until the same quote character appears
        // again. A doubled quote therefore closes the quote and reopens it, and the state stays
        // correct.
        if (!quote.isNull()) {
            out += ch;
            if (ch == quote) quote = QChar();
            continue;
        }
        if (ch == QLatin1Char('\'') || ch == QLatin1Char('"')) {
            quote = ch;
            out += ch;
            continue;
        }
        // Both colons of a cast are consumed together, so the second colon never starts a
        // placeholder.
        if (ch == QLatin1Char(':') && i + 1 < sql.size() && sql[i + 1] == QLatin1Char(':')) {
            out += QLatin1String("::");
            ++i;
            continue;
        }
        if (ch == QLatin1Char(':') && i + 1 < sql.size() &&
            (sql[i + 1].isLetter() || sql[i + 1] == QLatin1Char('_'))) {
            qsizetype j = i + 1;
            while (j < sql.size() && (sql[j].isLetterOrNumber() || sql[j] == QLatin1Char('_')))
                ++j;
            const QString name = sql.mid(i + 1, j - i - 1);
            if (params.contains(name)) {
                // A repeated name keeps the number it got the first time, so its value is sent
                // only once.
                qsizetype k = order->indexOf(name);
                if (k < 0) {
                    order->append(name);
                    k = order->size() - 1;
                }
                out += QLatin1Char('$') + QString::number(k + 1);
                // The loop's ++i then continues at j, the first character after the name.
                i = j - 1;
                continue;
            }
            // For an unknown name, only the colon is copied here. The name's characters are copied
            // as plain text on the following iterations.
            if (unbound && !unbound->contains(name)) unbound->append(name);
        }
        out += ch;
    }
    return out.toUtf8();
}

// Decodes the chosen cells into QVariants and passes them to run. Engines that do not override
// this method use this path.
int BatchRunner::runCells(const QString &sql, const std::string &cells, const std::vector<int> &columns) {
    QVariantList values;
    values.reserve(qsizetype(columns.size()));
    const char *p = cells.data();
    int c = 0;
    for (int want : columns) {
        for (; c < want; ++c)
            cells::skipCell(p);
        values << cells::storageCell(p);
    }
    return run(sql, values);
}

namespace {

// Keeps one prepared sqlite3_stmt for each SQL text and resets it after every step so it can be
// used again. All cached statements are finalized in finish.
class SqliteRunner final : public BatchRunner {
public:
    SqliteRunner(Connection &c, sqlite3 *db)
        : m_conn(c)
        , m_db(db) {}
    ~SqliteRunner() override { finish(); }
    int run(const QString &sql, const QVariantList &values) override {
        // Values bind to parameter positions 1 to n in list order.
        sqlite3_stmt *st = statement(sql);
        for (int i = 0; i < values.size(); ++i)
            bindSqlite(st, i + 1, values[i]);
        return step(st);
    }
    // Binds straight from the packed cells: text goes as the UTF-8 it is kept in.
    int runCells(const QString &sql, const std::string &cells, const std::vector<int> &columns) override {
        using namespace cells;
        sqlite3_stmt *st = statement(sql);
        const char *p = cells.data();
        int c = 0, index = 0;
        char buf[32];
        for (int want : columns) {
            for (; c < want; ++c)
                skipCell(p);
            const char *q = p;
            // The parameter index counts wanted columns from 1, independently of the cell counter
            // c.
            ++index;
            switch (quint8(*q++)) {
            case TagNull:
                sqlite3_bind_null(st, index);
                break;
            case TagText: {
                const quint64 n = getVarint(q);
                sqlite3_bind_text(st, index, q, int(n), SQLITE_STATIC); // the cells outlive the step
                break;
            }
            case TagDouble: {
                double d;
                // The copy reads the eight bytes at whatever alignment they have in the packed
                // row.
                std::memcpy(&d, q, 8);
                sqlite3_bind_double(st, index, d);
                break;
            }
            case TagWhole:
                // This tag's zigzag varint is bound as REAL rather than INTEGER.
                sqlite3_bind_double(st, index, double(unzigzag(getVarint(q))));
                break;
            case TagInteger:
                sqlite3_bind_int64(st, index, unzigzag(getVarint(q)));
                break;
            case TagDateTime: {
                // The seconds are formatted into buf. SQLITE_TRANSIENT is needed because buf is
                // reused by the next date cell.
                const int n = dateTimeText(qint64(getVarint(q)), buf);
                sqlite3_bind_text(st, index, buf, n, SQLITE_TRANSIENT);
                break;
            }
            // An unrecognised tag binds NULL.
            default:
                sqlite3_bind_null(st, index);
                break;
            }
        }
        return step(st);
    }

private:
    // The fast path compares buffer addresses, not text. A different QString with the same text
    // falls through to the hash lookup. Because m_lastSql holds a shared copy, the buffer stays
    // alive and its address cannot be reused by another string.
    sqlite3_stmt *statement(const QString &sql) {
        // A batch sends one statement many times: skip the lookup while it stays the same text.
        if (m_last && sql.constData() == m_lastSql.constData()) return m_last;
        // The reference inserts a null entry the first time a text is seen, and the prepare below
        // fills it.
        sqlite3_stmt *&st = m_prepared[sql];
        if (!st) {
            const QByteArray u = sql.toUtf8();
            if (sqlite3_prepare_v2(m_db, u.constData(), int(u.size()), &st, nullptr) != SQLITE_OK) {
                // On failure the empty entry is removed, so a later call tries again. m_last keeps
                // pointing at the previous good statement.
                st = nullptr;
                m_prepared.remove(sql);
                throw sqliteFailure(m_conn, m_db);
            }
        }
        m_last = st;
        m_lastSql = sql;
        return st;
    }
    int step(sqlite3_stmt *st) {
        // SQLITE_ROW is accepted as success, so statements that return rows can also run in a
        // batch.
        const int rc = sqlite3_step(st);
        if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
            // The error is read before the reset, and the statement is reset even on failure so it
            // can run again.
            const DbError e = sqliteFailure(m_conn, m_db);
            sqlite3_reset(st);
            throw e;
        }
        // The change count is read before the reset.
        const int changes = sqlite3_changes(m_db);
        sqlite3_reset(st);
        return changes;
    }

public:
    // The hash is cleared, so a second call, such as the one from the destructor, finalizes
    // nothing twice.
    void finish() override {
        for (sqlite3_stmt *st : std::as_const(m_prepared))
            sqlite3_finalize(st);
        m_prepared.clear();
        m_last = nullptr;
        m_lastSql.clear();
    }

private:
    Connection &m_conn;
    sqlite3 *m_db;
    QHash<QString, sqlite3_stmt *> m_prepared;
    sqlite3_stmt *m_last = nullptr;
    QString m_lastSql; // holds the text, so that its address stays that of the statement
};

// Prepares each new SQL text on the server under a generated name and runs it with PQexecPrepared.
// The names are dropped in finish.
class PgRunner final : public BatchRunner {
public:
    PgRunner(Connection &c, PGconn *pg)
        : m_conn(c)
        , m_pg(pg) {}
    ~PgRunner() override { finish(); }
    int run(const QString &sql, const QVariantList &values) override {
        m_conn.postgresSession(); // a transaction begun since the runner was made begins now
        auto it = m_prepared.find(sql);
        if (it == m_prepared.end()) {
            // One counter serves every PgRunner in the process, so a new runner's names do not
            // clash with statements an earlier runner still has prepared.
            static int serial = 0;
            const QByteArray name = "lv_batch_" + QByteArray::number(++serial);
            QByteArray text;
            int n = 0;
            // Each "?" gets the next number, so "INSERT INTO t VALUES (?, ?)" becomes "... ($1,
            // $2)" with n = 2.
            for (const QChar ch : sql) {
                if (ch == QLatin1Char('?'))
                    text += '$' + QByteArray::number(++n);
                else
                    text += QString(ch).toUtf8();
            }
            // No parameter types are given, so the server infers them from the statement.
            PGresult *r = PQprepare(m_pg, name.constData(), text.constData(), n, nullptr);
            if (PQresultStatus(r) != PGRES_COMMAND_OK) {
                const DbError e = pgFailure(m_conn, m_pg, r);
                PQclear(r);
                throw e;
            }
            PQclear(r);
            it = m_prepared.insert(sql, name);
        }
        std::vector<QByteArray> texts(size_t(values.size()));
        std::vector<const char *> ptrs(size_t(values.size()));
        for (int i = 0; i < values.size(); ++i) {
            bool isNull = false;
            texts[size_t(i)] = pgText(values[i], &isNull);
            ptrs[size_t(i)] = isNull ? nullptr : texts[size_t(i)].constData();
        }
        // All parameters go as text, and null pointers mark NULLs.
        PGresult *r =
            PQexecPrepared(m_pg, it->constData(), int(values.size()), ptrs.data(), nullptr, nullptr, 0);
        if (PQresultStatus(r) != PGRES_COMMAND_OK && PQresultStatus(r) != PGRES_TUPLES_OK) {
            const DbError e = pgFailure(m_conn, m_pg, r);
            PQclear(r);
            throw e;
        }
        // PQcmdTuples is empty for commands that report no count, and that parses as 0.
        const int changes = QByteArray(PQcmdTuples(r)).toInt();
        PQclear(r);
        return changes;
    }
    void finish() override {
        // Prepared statements outlive transactions; drop them once the batch is over.
        for (const QByteArray &name : std::as_const(m_prepared)) {
            // Failures of DEALLOCATE are ignored and only the result is freed.
            PGresult *r = PQexec(m_pg, ("DEALLOCATE " + name).constData());
            PQclear(r);
        }
        m_prepared.clear();
    }

private:
    Connection &m_conn;
    PGconn *m_pg;
    QHash<QString, QByteArray> m_prepared;
};

} // namespace

std::unique_ptr<BatchRunner> makeBatchRunner(Connection &connection) {
    // SQLite is tried first. postgresSession is consulted only when there is no SQLite handle.
    if (auto *lite = static_cast<sqlite3 *>(connection.sqliteHandle()))
        return std::make_unique<SqliteRunner>(connection, lite);
    if (auto *pg = static_cast<PGconn *>(connection.postgresSession()))
        return std::make_unique<PgRunner>(connection, pg);
    throw DbError(QStringLiteral("数据库未连接"));
}

} // namespace lumvard::platform::engine

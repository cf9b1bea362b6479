#pragma once
// Database connection on the two engines of the system: the local database file (SQLite) and the
// shared server (PostgreSQL). Errors are returned or raised as DbError; nothing here shows a window.
#include "foundation/Errors.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace lumvard::platform {

struct WritePlan;

enum class Engine { SQLite, PostgreSQL };

struct ConnectionSettings {
    Engine engine = Engine::SQLite;
    QString filePath; // SQLite: the database file; it must exist (a connection never creates one)
    QString host = QStringLiteral("127.0.0.1");
    int port = 5432;
    QString user;
    QString password;
    QString database; // PostgreSQL: empty reaches the server without a database ("postgres")
    int connectTimeoutSeconds = 300;
    // libpq's sslmode: "disable", "prefer" (TLS when the server offers it), "require", "verify-ca"
    // (TLS with the server's certificate checked against ~/.postgresql/root.crt), "verify-full" (and
    // its name). A failed check is reported in plain words (platform/ConnectionErrors).
    QString sslMode = QStringLiteral("prefer");
    // How long one statement may take, waiting for another workstation's locks included, before it
    // fails with nothing written (0: no limit).
    int commandTimeoutSeconds = 300;

    // "host" or "host,port"; "(local)" and an empty text mean this machine.
    void setDataSource(const QString &dataSource);
};

class DbError : public DatabaseError {
public:
    // sqlState: the engine's error code (SQLite's result code, PostgreSQL's SQLSTATE).
    explicit DbError(const QString &message, const QString &sqlState = {})
        : Error(message, sqlState.toInt())
        , DatabaseError(message, sqlState) {}
    const QString &sqlState() const noexcept { return engineCode(); }
    bool isUniqueViolation() const; // a primary key or unique index refused the row
    bool isTimeout() const;         // the statement gave up waiting (command time-out, busy database)
};

// A value a dataset's field cannot take or give in the type asked for. Caught wherever the
// dataset's errors are; reported as the conversion error it is.
class FieldConversionError : public DbError, public ConversionError {
public:
    explicit FieldConversionError(const QString &message)
        : Error(message)
        , DbError(message)
        , ConversionError(message) {}
};

enum class ColumnType { Text, Float, Integer, DateTime, Memo };

struct ColumnInfo {
    QString name; // as the table defines it
    ColumnType type = ColumnType::Text;
    int width = 0; // Text: width in GBK bytes; 0 = unbounded
    bool nullable = true;
    QVariant defaultValue; // typed; null when the column has no default
    bool primaryKey = false;
};

struct TableSchema {
    QString name;
    QList<ColumnInfo> columns;
    int indexOf(const QString &column) const; // ignoring letter case; -1 when absent
    QStringList primaryKey() const;
};

class Connection;

// Tells of every outermost commit on its connection: what this workstation wrote is in the database.
// Windows that list such rows read them again (platform/gui/ReadAgain).
class CommitNotifier : public QObject {
    Q_OBJECT
public:
    quint64 count() const { return m_count; } // commits so far
signals:
    void committed();

private:
    friend class Transaction;
    quint64 m_count = 0;
};

// A unit of work: rolls back unless committed. Nested transactions on one connection become
// savepoints of the outer one, so a dataset's batch can join an operation's transaction.
class Transaction {
public:
    explicit Transaction(Connection &connection); // throws DbError when it cannot begin
    ~Transaction();
    void commit(); // throws DbError
    void rollback();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

private:
    Connection &m_connection;
    int m_level = 0;
    bool m_done = false;
};

class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Closes, then opens with the settings. False with lastError() on failure.
    bool open(const ConnectionSettings &settings);
    void close();
    bool isConnected() const;
    const ConnectionSettings &settings() const { return m_settings; }
    Engine engine() const { return m_settings.engine; }
    QString lastError() const { return m_lastError; }

    QSqlDatabase database() const;  // the Qt connection (open or not)
    QStringList userTables() const; // throws DbError
    // Columns, widths, defaults and key of a table, read from the database once and cached.
    const TableSchema &tableSchema(const QString &table); // throws DbError when the table is unknown
    void forgetSchemas();

    // A value as the engine stores it (date-times as 'yyyy-mm-dd hh:mm:ss' text on SQLite).
    QVariant toStorage(const QVariant &value, ColumnType type) const;
    // SQL for a date-time column converted to 'yyyy-mm-dd hh:mm:ss' text, for date filters.
    QString dateTimeText(const QString &column) const;
    // A stored date-time (QDateTime, or text on SQLite) as a local date-time to the second; invalid
    // when the value is null or not a date.
    static QDateTime dateTimeFromStorage(const QVariant &value);
    // 'yyyy-MM-dd hh:mm:ss', the form in which date-times are written and bound.
    static QString dateTimeToText(const QDateTime &value);

    int transactionDepth() const { return m_depth; }
    CommitNotifier &commits() { return m_commits; }
    // The command time-out of the connection (from the settings; 0: none).
    int commandTimeout() const { return m_settings.commandTimeoutSeconds; }
    void setCommandTimeout(int seconds) { m_settings.commandTimeoutSeconds = qMax(0, seconds); }
    // Puts the time-out (0: the connection's) in force on the engine for the statements that follow:
    // statement_timeout on PostgreSQL, the busy time-out on SQLite.
    void useTimeout(int seconds = 0);
    // Work that may only happen once the changes are in the database for good (a dataset marking its
    // batch as sent): runs when the outermost transaction commits, is dropped when the unit it was
    // registered in rolls back, and runs at once outside a transaction.
    void afterCommit(std::function<void()> work);
    // Test seam: the next `count` outermost commits fail as a refused COMMIT would (all rolled back).
    void failNextCommits(int count) { m_failCommits = count; }
    // Test seam: after `skip` more statements run, the next one fails as a refused statement would
    // (DbError, dooming the transaction it is in); -1 lets every statement run again.
    void failStatementAfter(int skip) { m_failStatementIn = skip; }
    bool statementFaultPending() const { return m_failStatementIn >= 0; }

    // Runs one statement with its parameters (":name"; names not used by the statement are ignored),
    // date-times bound as text. Throws DbError; a failure inside a transaction dooms that transaction.
    // Values for text columns are checked against their GBK widths first (see TextWidths.h). The
    // statement may take `timeoutSeconds` (0: the connection's command time-out).
    QSqlQuery run(const QString &sql, const QVariantMap &params = {}, bool forwardOnly = true,
                  int timeoutSeconds = 0);
    // The same for a statement that returns no rows; the rows it affected. On PostgreSQL a statement with
    // parameters goes through the engine's own interface in one round trip (Qt's driver takes three:
    // prepare, execute, deallocate); an INSERT, UPDATE or DELETE is prepared on the server once per
    // connection (one more round trip the first time), so that the server plans it once, not on every
    // run.
    int execute(const QString &sql, const QVariantMap &params = {}, int timeoutSeconds = 0);
    // The same for a write that returns one value (RETURNING): the first row's first column, null when it
    // returned none (on PostgreSQL as text).
    QVariant executeScalar(const QString &sql, const QVariantMap &params = {}, int timeoutSeconds = 0);
    // Reads the rows of a statement straight from the engine's interface: `row` gets each row's values as
    // UTF-8 text (a null value as a null pointer) and their count. One round trip on the server (Qt's
    // driver takes three and fetches row by row); no dataset or variant in between, for reads of many
    // rows. Throws DbError.
    // `planOnce`: a read of named columns run as often as a write (a payment's business day) is
    // prepared on the server once per connection, like a write.
    void readRows(const QString &sql, const QVariantMap &params,
                  const std::function<void(const char *const *values, int count)> &row,
                  bool planOnce = false);
    // Prepares a statement once for repeated execution (bind positionally with addBindValue or by name).
    QSqlQuery prepare(const QString &sql);
    void execPrepared(QSqlQuery &query); // throws DbError like run()
    // The error of a failed statement as DbError; marks an open transaction as failed.
    DbError failure(const QSqlError &error, const QString &context = {});
    // A value ready for binding: date-times as text, everything else unchanged.
    static QVariant bindable(const QVariant &value);
    // The type of a declared column type name ("varchar(8)", "float", "timestamp", ...).
    static ColumnType columnTypeFromName(const QString &declared, int *width);
    // The engine's own handle under the Qt connection (sqlite3* or PGconn*), for bulk reading and
    // writing; nullptr when closed or of the other engine.
    void *sqliteHandle() const;
    void *postgresHandle() const;
    // The server's handle for a statement about to run on it: an open transaction's BEGIN, held back
    // until its first statement, is sent first.
    void *postgresSession();
    // PostgreSQL: a role's password as the server keeps it (its verifier, in the server's
    // password_encryption), made on this side, so that a statement setting it never carries the
    // password itself. Throws DbError (not connected to PostgreSQL, or libpq refused).
    QString encryptedPassword(const QString &password, const QString &role) const;

private:
    friend class Transaction;
    ConnectionSettings m_settings;
    QString m_name;
    QString m_lastError;
    QHash<QString, TableSchema> m_schemas; // by lower-case table name
    int m_depth = 0;
    // PostgreSQL: the outermost transaction's BEGIN is held back and goes in one round trip with its
    // first statement; a transaction that ran nothing ends without a word to the server.
    bool m_beginPending = false;
    bool m_failed = false; // an inner unit rolled back: the outer one cannot commit
    int m_failCommits = 0;
    int m_failStatementIn = -1;
    int m_timeoutInForce = -1; // seconds; -1: not known (a rollback undoes a SET on PostgreSQL)
    // The statements prepared on the server (PostgreSQL) of this session: positional text → name.
    QHash<QByteArray, QByteArray> m_prepared;
    // What a statement's text alone decides, worked out once per text (the desk runs the same few
    // hundred statements all day): the text columns it writes, and its positional form for libpq.
    struct StatementShape {
        std::shared_ptr<const WritePlan> writes; // null: writes no checked column
        bool positionalMade = false;
        QByteArray positional;
        QStringList order;   // the parameters as $1, $2...
        QStringList unbound; // ":names" no parameter was given for when it was made
    };
    QHash<QString, StatementShape> m_shapes;
    StatementShape &shapeOf(const QString &sql);
    // The shape with its positional form for these parameters.
    const StatementShape &positionalOf(const QString &sql, const QVariantMap &params);
    std::vector<std::pair<int, std::function<void()>>> m_afterCommit; // by transaction level
    CommitNotifier m_commits;
    void execControl(const QString &sql); // BEGIN, COMMIT, SAVEPOINT ...: throws DbError
    void sendPendingBegin();
    // A statement with its transaction's held-back BEGIN before it, in one round trip (libpq's
    // pipeline): the statement's result, or BEGIN's failure.
    void *execAfterBegin(void *pg, const QByteArray &name, const QByteArray &text, int count,
                         const char *const *values);
    // The name of the statement prepared for `text` on the server (PostgreSQL; prepared now when it is a
    // write met for the first time); empty when it runs unprepared.
    QByteArray preparedName(void *pg, const QByteArray &text, int params, bool read = false);
    // Sends a statement with parameters to the server in its positional form, with a held-back BEGIN
    // before it, prepared once per connection as `prepare` says (a write, or this read of named columns);
    // its PGresult, failed or not (the caller checks and clears it).
    enum class Prepare { Never, Writes, ThisRead };
    void *execOnServer(void *pg, const QString &sql, const QVariantMap &params, Prepare prepare);
    // Runs a statement with parameters on the server in one round trip; its PGresult (the caller clears
    // it), or DbError.
    void *runOnServer(void *pg, const QString &sql, const QVariantMap &params, int timeoutSeconds);
    // What every statement passes first: connected, the injected fault, the text widths, the time-out.
    void beforeStatement(const QString &sql, const QVariantMap &params, int timeoutSeconds);
};

} // namespace lumvard::platform

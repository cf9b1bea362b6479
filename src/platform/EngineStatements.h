#pragma once
// Statements on each engine's own interface, below Qt's drivers: values bound the engine's way,
// ":name" placeholders turned into libpq's "$n", errors turned into DbError, and the runners that
// send a batch's statements prepared once each. Used by the dataset only.
#include "platform/Connection.h"

#include <QByteArray>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <libpq-fe.h>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace lumvard::platform::engine {

DbError sqliteFailure(Connection &conn, sqlite3 *db);
// The server's words and code for a failed result (or the connection's when there is none).
DbError pgError(PGconn *pg, const PGresult *res);
// The same as the connection reports a failed statement (Connection::failure).
DbError pgFailure(Connection &conn, PGconn *pg, const PGresult *res);
void bindSqlite(sqlite3_stmt *st, int index, const QVariant &value);
// The text form libpq sends; *isNull for a null value.
QByteArray pgText(const QVariant &value, bool *isNull);
// ":name" placeholders to "$n" for libpq, outside quotes and "::" casts; the names in order of use.
// Names no parameter is given for stay as they are (and go to `unbound`).
QByteArray pgPositional(const QString &sql, const QVariantMap &params, QStringList *order,
                        QStringList *unbound = nullptr);

// Runs the statements of a batch; "?" marks the values.
class BatchRunner {
public:
    virtual ~BatchRunner() = default;
    virtual int run(const QString &sql, const QVariantList &values) = 0; // rows affected; throws DbError
    virtual void finish() = 0;                                           // after the transaction ended
    // The same with the values packed as a cached row (RowCells.h): its cells at `columns`, ascending.
    virtual int runCells(const QString &sql, const std::string &cells, const std::vector<int> &columns);
};

// The runner for the connection's engine; raises DbError when it is not connected.
std::unique_ptr<BatchRunner> makeBatchRunner(Connection &connection);

} // namespace lumvard::platform::engine
